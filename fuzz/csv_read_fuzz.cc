// libFuzzer entry of the CSV reading target.
#include <cstddef>
#include <cstdint>

#include "csv_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tmptbl_fuzz::RunCsvRead(data, size);
  return 0;
}
