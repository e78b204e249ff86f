// CsvReader: a CSV file of the command (RFC 4180, UTF-8, a header line of
// `name:type` fields) read row by row into host values.
//
// Use: Read(path, handler). The handler hears OnHeader once with the columns,
// then OnRow for each data row with one value per column, which the reader
// reuses from row to row (a row is valid only during the call). Reading
// stops at the first bad input or at a handler's refusal; error() then says
// where (file, physical line, header line 1) and why.
//
// What the file may hold: fields separated by commas, rows ended by LF, CRLF
// or CR; quoted fields with commas, doubled quotes and line breaks; a UTF-8
// byte order mark first. An empty unquoted field is NULL and `""` the empty
// text (bad input in any other column type); an empty line is a row of one
// NULL field. Text after a closing quote, a quote in an unquoted field, an
// unterminated quote, a wrong field count and a value its type cannot read
// are bad input; a file without a header line is too.
//
// Speed: the file is read in large blocks through libcsv; each field goes
// straight from libcsv's buffer into its column's value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "column_type.h"

namespace tbltool {

// Where reading stopped, and why.
struct CsvError {
  std::string file;
  std::int64_t line = 0;  // physical line, the header being 1; 0: none
  std::string message;
  bool cannotOpen = false;  // the file could not be opened at all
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

  CsvReader();
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Called after each block with the bytes read so far, the file's size and
  // the rows read so far.
  void SetProgress(std::function<void(std::uint64_t bytes, std::uint64_t size, std::uint64_t rows)> progress);

  // Reads the file at `path` (its name in messages: `path`). True when the
  // whole file was read and the handler took every row.
  bool Read(const std::string& path, CsvHandler& handler);
  // Reads bytes held in memory, named `name` in messages (for tests and the
  // fuzz target).
  bool ReadBuffer(const std::string& name, const char* data, std::size_t size,
                  CsvHandler& handler);

  const CsvError& error() const { return error_; }
  // Data rows handed to the handler.
  std::uint64_t rows() const { return rows_; }

 private:
  struct State;
  // Parses what `feed` hands the state, then ends the file.
  bool Parse(const std::string& name, CsvHandler& handler,
             const std::function<bool(State&)>& feed);

  std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> progress_;
  CsvError error_;
  std::uint64_t rows_ = 0;
};

}  // namespace tbltool
