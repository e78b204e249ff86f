// The CSV reading fuzz target's body: any bytes as a CSV file of the
// `tmptbl` command, loaded into a table. A load holds exactly the rows and
// values that an independent decoding of the bytes gives, or stops with a
// message naming a line of the first record that decoding refuses; sorting
// what was loaded writes a file that loads back as the same rows; nothing
// crashes, leaks or reads out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmptbl_fuzz {

void RunCsvRead(const std::uint8_t* data, std::size_t size);

}  // namespace tmptbl_fuzz
