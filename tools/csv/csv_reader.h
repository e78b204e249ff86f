// CsvReader: a CSV file of the command (RFC 4180, UTF-8, a header line of
// `name[:type]` fields) read row by row into host values.
//
// Use: Read(path, handler). The handler hears OnHeader once with the columns
// and their types, then OnRow for each data row with one value per column,
// which the reader reuses from row to row (a row is valid only during the
// call). Reading stops at the first bad input or at a handler's refusal;
// error() then says where (file, physical line, header line 1) and why.
//
// Types: a header field `name:type` gives its column a type (the type after
// the last colon: `ratio:a:int` is column `ratio:a`, an int); a name alone
// leaves the type to the file's first rows (kSampleRows of them, TypeGuess),
// or to text with allText. A --type choice overrides either. While the first
// rows are sampled their fields are kept as text; then the header is handed
// over and they are read as the later rows are, in order, so that the first
// bad input of the file is the one reported.
//
// What the file may hold: fields separated by the delimiter (a comma unless
// chosen), rows ended by LF, CRLF or CR; quoted fields with delimiters,
// doubled quotes and line breaks; a UTF-8 byte order mark first. An empty
// unquoted field is NULL and `""` the empty text (bad input in a column typed
// other than text, NULL in one inferred so). An empty line is a row of one
// NULL field in a file of one column; in a wider file empty lines at the end
// are no rows, and elsewhere bad input. Text after a closing quote, a quote
// in an unquoted field, an unterminated quote, a wrong field count, a value
// its type cannot read, a duplicate column name and a file without a header
// line are bad input.
//
// Speed: the file is read in large blocks through libcsv; past the sample,
// each field goes straight from libcsv's buffer into its column's value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "column_type.h"

namespace tbltool {

// --type COL=TYPE: a column named by its name or its 1-based number.
struct TypeChoice {
  std::string column;
  ColumnType type;
};

struct ReadOptions {
  char delimiter = ',';
  bool header = true;   // false: every line is a row, the columns c1, c2, ...
  bool allText = false;  // a column without a type is text: nothing inferred
  std::vector<TypeChoice> types;
  bool utc = false;  // times and timestamps with an offset are read as UTC
};

// The name that reads standard input.
inline constexpr const char* kStandardInput = "-";

// Where reading stopped, and why.
struct CsvError {
  std::string file;
  std::int64_t line = 0;  // physical line, the header being 1; 0: none
  std::string message;
  bool cannotOpen = false;  // the file could not be opened at all
  bool aboutOption = false; // an option does not fit the file (a usage error)
  int code = 0;             // an int code a host or library call raised

  // `file:line: message`
  std::string Format() const;
};

class CsvHandler {
 public:
  virtual ~CsvHandler() = default;
  // The header's columns. False (with *why set) stops reading.
  virtual bool OnHeader(const std::vector<ColumnSpec>& columns, std::string* why) = 0;
  // One data row starting on physical line `line`. False (with *why set)
  // stops reading; the error names that line. An int code thrown here (or by
  // OnHeader) stops reading too, kept in the error's `code`.
  virtual bool OnRow(const CTovIRow& row, std::int64_t line, std::string* why) = 0;
};

class CsvReader {
 public:
  // Bytes read per block.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  // Rows whose values decide the types a header leaves open.
  static constexpr std::size_t kSampleRows = 20000;

  explicit CsvReader(ReadOptions options = {});
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Called after each block with the bytes read so far, the file's size (0
  // when unknown) and the rows read so far.
  void SetProgress(std::function<void(std::uint64_t bytes, std::uint64_t size, std::uint64_t rows)> progress);

  // Reads the file at `path` (kStandardInput: standard input, named "stdin"
  // in messages). True when the whole file was read and the handler took
  // every row.
  bool Read(const std::string& path, CsvHandler& handler);
  // Reads bytes held in memory, named `name` in messages (for tests and the
  // fuzz target).
  bool ReadBuffer(const std::string& name, const char* data, std::size_t size,
                  CsvHandler& handler);

  const CsvError& error() const { return error_; }
  // Data rows handed to the handler.
  std::uint64_t rows() const { return rows_; }
  // Whether the header gave some column its type (a plain header gives a
  // plain output header).
  bool headerTyped() const { return headerTyped_; }
  // What the file holds that a user should hear of without it being an
  // error (a column of times with different offsets), one line each.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  struct State;
  // Parses what `feed` hands the state, then ends the file.
  bool Parse(const std::string& name, CsvHandler& handler,
             const std::function<bool(State&)>& feed);
  bool ReadStream(std::FILE* file, const std::string& name, std::uint64_t size,
                  CsvHandler& handler);

  ReadOptions options_;
  std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> progress_;
  CsvError error_;
  std::uint64_t rows_ = 0;
  bool headerTyped_ = false;
  std::vector<std::string> notes_;
};

// 20000 as 20,000: the numbers in messages.
std::string GroupedDigits(std::uint64_t n);

}  // namespace tbltool
