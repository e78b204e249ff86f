// RowFilter: the --where conditions a row must meet to be loaded, all of
// them (AND).
//
// A condition is `COL OP VALUE` with OP one of = (or ==), != (or <>), <, <=,
// >, >=, or `COL is null`, `COL is not null` (the words in any case). COL is
// a column's name or its 1-based number; VALUE is a value of the column's
// type in the form a file gives it, bare or in single or double quotes
// ('' is the empty text), except that an int column also takes a float
// (`age > 30.5`). Values compare as the library compares them: by the
// column's type and, for text, its collation (text_ci case-insensitively);
// as in SQL, a comparison with a NULL is false and only `is null` takes one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "column_type.h"

namespace tbltool {

class RowFilter {
 public:
  explicit RowFilter(std::vector<std::string> conditions);
  ~RowFilter();
  RowFilter(RowFilter&&) noexcept;
  RowFilter& operator=(RowFilter&&) noexcept;

  // Whether there is any condition.
  bool empty() const { return texts_.empty(); }
  // Reads every condition against the file's columns; false with *why
  // (naming the condition) for one that names no column, has no operator,
  // or a value its column's type cannot read. Without memory for a value:
  // the host's code, thrown.
  bool Bind(const std::vector<ColumnSpec>& columns, std::string* why);
  // Whether `row` (one value per column) meets every condition. May throw
  // a host call's int code.
  bool Accepts(const CTovIRow& row) const;

  struct Condition;

 private:
  std::vector<std::string> texts_;
  std::vector<std::unique_ptr<Condition>> bound_;
};

}  // namespace tbltool
