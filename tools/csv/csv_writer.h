// CsvWriter: tables and rows written as the command's CSV, in the forms its
// reader takes back: a header of `name:type` fields (or of the names alone,
// for a plain header), NULL as an empty field, the empty text as "", text
// quoted (by libcsv) when it holds a comma, a quote or a line break, lines
// ended by LF.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "KySqlData.h"
#include "column_type.h"
#include "tmptbl/CTovTempTable.h"

namespace tbltool {

class CsvWriter {
 public:
  // Writes to `out` (not owned) in blocks of a megabyte; what is left when
  // the writer goes without a Flush is dropped, so that a failing command
  // writes no partial output below that.
  // `typedHeader`: the header spells `name:type`; else the names alone.
  explicit CsvWriter(std::FILE* out, bool typedHeader = true);
  ~CsvWriter();
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  void Header(const std::vector<ColumnSpec>& columns);
  // One field (the first of a line, or after a comma); a null value is empty.
  void Field(const CTovData& value, ColumnType type);
  // A field written as it stands (true, 42), no quoting.
  void Raw(std::string_view text);
  void EndLine();
  // The table's row at its cursor, through getColumn into `scratch` (one
  // value per column, of its type). False when the table refuses a column.
  bool CurrentRow(CTovTempTable& table, const std::vector<ColumnSpec>& columns,
                  const std::vector<ValuePtr>& scratch);
  // Every row of the table, from First on.
  bool AllRows(CTovTempTable& table, const std::vector<ColumnSpec>& columns);
  // Writes what is buffered; false when the output refused it, and error()
  // then says why (the system's reason).
  bool Flush();
  const std::string& error() const { return error_; }

 private:
  void Separator();
  // Appends `text`, between quotes (its quotes doubled) when `quoted`.
  void Append(const std::string& text, bool quoted);

  std::FILE* out_;
  const bool typedHeader_;
  std::string buffer_;
  std::string error_;
  std::string form_;    // a value's text form, reused
  std::string quoted_;  // the quoted form, reused
  bool lineStarted_ = false;
  bool failed_ = false;
};

}  // namespace tbltool
