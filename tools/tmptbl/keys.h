// What the command's options name: columns (a name or a 1-based number),
// sort keys (COL[:desc][:ci]), search keys (COL=VALUE, COL= for NULL,
// COL="" for the empty text), column lists (COL,COL,...), row ranges
// (FROM:TO), type choices (COL=TYPE) and the field delimiter. Each parser
// gives a usage error as a CommandFailure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "column_type.h"
#include "command_failure.h"
#include "csv_reader.h"
#include "tmptbl/CTovOrderCriterias.h"

namespace tbltool {

// A column named by its name or its 1-based number: its 0-based index.
// A name wins over a number that happens to be a column's name.
int ResolveColumn(const std::vector<ColumnSpec>& columns, const std::string& ref,
                  const std::string& option);

struct SortKey {
  int column = 0;
  bool descending = false;
  bool caseInsensitive = false;
};

SortKey ParseSortKey(const std::vector<ColumnSpec>& columns, const std::string& arg);

// The criteria for `keys`, in order: a text key sorted case-insensitively
// gets that collation, every other key its column's own.
CTovOrderCriterias CriteriaFor(const std::vector<SortKey>& keys);

struct SearchKey {
  int column = 0;
  bool null = false;
  std::string text;  // the value's text form, when not null
};

SearchKey ParseSearchKey(const std::vector<ColumnSpec>& columns, const std::string& arg);

// COL,COL,...: indexes in the order given, repeats kept.
std::vector<int> ParseColumnList(const std::vector<ColumnSpec>& columns,
                                 const std::string& list, const std::string& option);

struct RowRange {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// FROM:TO, rows counted from 0, both ends included; within `rows` rows.
RowRange ParseRowRange(const std::string& arg, std::int64_t rows);

// --type COL=TYPE (the type's name in any case); the column is found when
// the file's header is read.
TypeChoice ParseTypeChoice(const std::string& arg);

// --delimiter C: one byte other than a quote or a line break; `\t` and
// `tab` name the tab.
char ParseDelimiter(const std::string& arg);

}  // namespace tbltool
