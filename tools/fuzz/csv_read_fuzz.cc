// Fuzz target: any bytes as a CSV file of the command, loaded into a table.
// A load either succeeds or stops with a message naming a line; nothing
// crashes, leaks or reads out of bounds (build with TMPTBL_BUILD_FUZZERS
// under clang, with the sanitizers).
#include <cstddef>
#include <cstdint>
#include <string>

#include "table_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tbltool::LoadedTable table;
  const tbltool::LoadResult result = tbltool::LoadTableFromBuffer("fuzz.csv", bytes, &table);
  if (result.status == tbltool::LoadStatus::kLoaded && table.table->getRowQty() < 0) __builtin_trap();
  if (result.status == tbltool::LoadStatus::kBadInput && result.error.line <= 0) __builtin_trap();
  return 0;
}
