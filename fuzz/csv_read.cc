// Loading fuzzed bytes as a CSV file, and what any load must satisfy.
#include "csv_read.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "table_loader.h"

namespace tmptbl_fuzz {

void RunCsvRead(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tbltool::LoadedTable table;
  const tbltool::LoadResult result = tbltool::LoadTableFromBuffer("fuzz.csv", bytes, &table);
  // Every row but the header's ends at a line break (CR, LF or both), or
  // at the end.
  const auto lines = static_cast<TovLong>(std::count(bytes.begin(), bytes.end(), '\n') +
                                          std::count(bytes.begin(), bytes.end(), '\r')) + 1;
  if (result.status == tbltool::LoadStatus::kLoaded) {
    const TovLong rows = table.table->getRowQty();
    if (rows < 0 || rows > lines) {
      std::fprintf(stderr, "csv read: %lld rows from %lld lines\n", static_cast<long long>(rows),
                   static_cast<long long>(lines));
      std::abort();
    }
  }
  if (result.status == tbltool::LoadStatus::kBadInput && result.error.line <= 0) {
    std::fprintf(stderr, "csv read: refused without naming a line\n");
    std::abort();
  }
}

}  // namespace tmptbl_fuzz
