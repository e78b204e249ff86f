// libFuzzer entry of the table program target (see table_program.h).
#include <cstddef>
#include <cstdint>

#include "table_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tmptbl_fuzz::RunTableProgram(data, size);
  return 0;
}
