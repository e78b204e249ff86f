// Test helpers: building tables from plain values and reading them back.
//
// A Cell is one value of a test row: null, an integer, a text, a double, or
// any host value the test made itself. Columns are given by a prototype value
// (its type makes the column's). Tables are owned by unique_ptr; destroy them
// before the HostTestScope that checks for leaks ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataText.h"
#include "storage/descriptor.h"
#include "storage/table_impl.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

using TablePtr = std::unique_ptr<CTovTempTable>;
using ValuePtr = std::unique_ptr<CTovData>;

// Values that tests keep alive while rows borrow them.
class ValuePool {
 public:
  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    T* value = new T(std::forward<Args>(args)...);
    values_.emplace_back(value);
    return value;
  }
  CTovData* Int(std::int64_t v) { return Make<CTovInteger>(v); }
  CTovData* NullInt() { return Make<CTovInteger>(); }
  CTovData* Text(const std::u16string& s, TovULong collation = kTovCollationBinary) {
    return Make<CTovChar>(s.c_str(), collation);
  }
  CTovData* NullText() { return Make<CTovChar>(); }

 private:
  std::vector<ValuePtr> values_;
};

// Inserts `rows` (each a list of borrowed values) into a created table that
// is not inserting, and commits; false when a step fails.
inline bool FillTable(CTovTempTable& table, const std::vector<std::vector<CTovData*>>& rows) {
  if (table.StartInsert() != eTovTrue) return false;
  for (const auto& row : rows) {
    CTovIRow values(static_cast<int>(row.size()));
    for (std::size_t k = 0; k < row.size(); ++k) values.set(static_cast<int>(k), row[k]);
    if (table.Insert(values) != eTovTrue) return false;
  }
  return table.CommitInsert() == eTovTrue;
}

// A created table with one column per prototype, holding no row; null when a
// step fails.
inline TablePtr MakeEmptyTable(const std::vector<CTovData*>& prototypes) {
  TablePtr table(new CTovTempTable());
  if (!table) return nullptr;
  CTovRow columns(static_cast<int>(prototypes.size()));
  for (std::size_t k = 0; k < prototypes.size(); ++k) columns[static_cast<int>(k)].setData(prototypes[k]);
  if (table->Create(CTovUcStr(u"t"), columns) != eTovTrue) return nullptr;
  return table;
}

// A table with one column per prototype, filled with `rows` (each a list of
// values, borrowed). Asserts nothing: returns null when a step fails.
inline TablePtr MakeTable(const std::vector<CTovData*>& prototypes,
                          const std::vector<std::vector<CTovData*>>& rows) {
  TablePtr table = MakeEmptyTable(prototypes);
  if (!table || !FillTable(*table, rows)) return nullptr;
  return table;
}

// A table like MakeTable's in which the columns listed in `rawDoubles` are
// stored as raw doubles (class 1), which no column type gets from Create:
// their prototypes must have an 8-byte slot (a date), and their values are
// any numbers. Null when a step fails.
inline TablePtr MakeTableWithRawDoubles(const std::vector<CTovData*>& prototypes,
                                        const std::vector<int>& rawDoubles,
                                        const std::vector<std::vector<CTovData*>>& rows) {
  TablePtr table = MakeEmptyTable(prototypes);
  if (!table) return nullptr;
  tmptbl::TTabState* state = tmptbl::TableAccess::Impl(*table)->descriptor->state();
  for (int k : rawDoubles) {
    if (state->columns[k].storageClass != tmptbl::kClassDate) return nullptr;
    state->columns[k].storageClass = tmptbl::kClassDouble;
  }
  if (!FillTable(*table, rows)) return nullptr;
  return table;
}

// Integer rows; std::nullopt is null.
using IntRow = std::vector<std::optional<std::int64_t>>;
using IntRows = std::vector<IntRow>;

// A table of `columns` integer columns holding `rows`.
inline TablePtr MakeIntTable(int columns, const IntRows& rows) {
  ValuePool pool;
  std::vector<CTovData*> prototypes;
  for (int k = 0; k < columns; ++k) prototypes.push_back(pool.NullInt());
  std::vector<std::vector<CTovData*>> values;
  for (const IntRow& row : rows) {
    std::vector<CTovData*> v;
    for (const auto& cell : row) v.push_back(cell ? pool.Int(*cell) : pool.NullInt());
    values.push_back(v);
  }
  return MakeTable(prototypes, values);
}

// The table's column count (0 without implementation or descriptor).
inline int ColumnCount(const CTovTempTable& table) {
  const tmptbl::TempTableImpl* impl = tmptbl::TableAccess::Impl(table);
  return impl != nullptr ? tmptbl::TTabColNum(impl->descriptor) : 0;
}

// The integer columns of the current row.
inline IntRow ReadIntRow(CTovTempTable& table) {
  IntRow row;
  for (int k = 0; k < ColumnCount(table); ++k) {
    CTovInteger v;
    if (table.getColumn(k, &v) != eTovTrue || v.isNull() == eTovTrue) {
      row.push_back(std::nullopt);
    } else {
      row.push_back(v.getValue());
    }
  }
  return row;
}

// Every row of an integer table, from row 0, through the cursor.
inline IntRows ReadIntRows(CTovTempTable& table) {
  IntRows rows;
  for (bool ok = table.First() == eTovTrue; ok; ok = table.Next() == eTovTrue) {
    rows.push_back(ReadIntRow(table));
  }
  return rows;
}

// The text of a column of the current row; nullopt for null or failure.
inline std::optional<std::u16string> ReadText(CTovTempTable& table, int column) {
  CTovChar v;
  if (table.getColumn(column, &v) != eTovTrue || v.isNull() == eTovTrue) return std::nullopt;
  return std::u16string(v.Text().c_str());
}

// A value as a caller can tell it apart: its text form (a double's sign, a
// text's spelling, a time's zone all show), or "null".
inline std::string ValueText(const CTovData& value) {
  if (value.isNull() == eTovTrue) return "null";
  char buffer[4096];
  const std::size_t n = TovValueToText(&value, buffer, sizeof buffer);
  return std::string(buffer, n < sizeof buffer ? n : sizeof buffer);
}

}  // namespace tmptbl_test
