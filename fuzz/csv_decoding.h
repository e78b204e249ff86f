// The command's CSV format decoded on its own, for the CSV fuzz target to
// hold the reader to: records and their fields, the physical lines each
// record spans, and the first malformed quoting. Written from the format's
// description, not from the reader, and sharing no code with it.
//
// The format: a UTF-8 byte order mark first is skipped. Records end at LF,
// CRLF or a lone CR (each one physical line break); an empty line is a
// record of one NULL field (what it is in a table, the table's rules say),
// and a break at the end of the file ends the last record without starting
// another. Fields are separated by commas and taken
// as they stand, spaces included. A field opening with a quote is quoted: a
// doubled quote in it is one quote, commas and line breaks are its text, and
// the closing quote is followed by a comma, a line break or the end. Any
// other quote, and a quote never closed, is malformed. An empty unquoted
// field is NULL; `""` is the empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tmptbl_fuzz {

struct CsvField {
  bool null = false;  // an empty unquoted field
  bool quoted = false;
  std::string text;
};

struct CsvRecord {
  std::vector<CsvField> fields;
  std::int64_t firstLine = 1;  // the physical line the record starts on
  std::int64_t lastLine = 1;   // and the one it ends on (or is malformed on)
  bool emptyLine = false;      // an empty line: one NULL field
};

struct CsvDecoding {
  std::vector<CsvRecord> records;  // the header first; a malformed one last
  bool malformed = false;          // the last record is malformed there
};

CsvDecoding DecodeCsv(std::string_view bytes);

}  // namespace tmptbl_fuzz
