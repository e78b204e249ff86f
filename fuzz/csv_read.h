// The CSV reading fuzz target's body: any bytes as a CSV file of the
// `tmptbl` command, loaded into a table. A load either succeeds or stops
// with a message naming a line; nothing crashes, leaks or reads out of
// bounds; a loaded table holds no more rows than the file has lines.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmptbl_fuzz {

void RunCsvRead(const std::uint8_t* data, std::size_t size);

}  // namespace tmptbl_fuzz
