// Helpers for the key search and uniqueness tests: a table sorted as the
// library's operations sort one, and the state those operations leave behind
// (cursor, sort keys, sortMode) read straight from the table's record; the
// marks are read through the table fixture's helpers.
//
// Everything here touches the host: call it inside a HostTestScope, and let
// the lists and tables it hands out go before the scope ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "KySqlData.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

// Opens a sorting phase with `keys` and sorts every row into runs (each run
// end marked), as the library's operations do before walking the runs.
inline bool SortIntoRuns(CTovTempTable& table, const Keys& keys) {
  CriteriaPtr list = MakeCriteria(keys);
  if (table.initSort(*list, eTovSortGroupsSearchable) != eTovTrue) return false;
  const TovLong rows = table.getRowQty();
  return table.utl_WaveOrderH(4, 0, rows - 1) != 0x7FFFFFFF;
}

// Sorts every row by `keys` and closes the phase: searchable, no marks.
inline bool SortForSearch(CTovTempTable& table, const Keys& keys) {
  return SortIntoRuns(table, keys) && table.termSort() == eTovTrue;
}

// A row of values (a key, or a row to insert); the values are borrowed.
inline std::unique_ptr<CTovIRow> ValueRow(const std::vector<CTovData*>& values) {
  std::unique_ptr<CTovIRow> row(new CTovIRow(static_cast<int>(values.size())));
  for (std::size_t k = 0; k < values.size(); ++k) row->set(static_cast<int>(k), values[k]);
  return row;
}

// The cursor as the directory holds it: row number and current row.
struct Cursor {
  std::int32_t row;
  const unsigned char* current;
  bool operator==(const Cursor&) const = default;
};

inline Cursor CursorOf(const CTovTempTable& table) {
  const tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(table)->directory;
  return {dir->cursor, dir->current};
}

// The keys of a list; nullopt for no list.
inline std::optional<Keys> KeysOf(const CTovOrderCriterias* list) {
  if (list == nullptr) return std::nullopt;
  return KeysOf(*list);
}

// The table's own sort keys by value.
inline std::optional<Keys> TableKeys(const CTovTempTable& table) {
  return KeysOf(tmptbl::TableAccess::Impl(table)->criteria);
}

inline std::uint16_t SortModeOf(const CTovTempTable& table) {
  return tmptbl::TableAccess::Impl(table)->sortMode;
}

}  // namespace tmptbl_test
