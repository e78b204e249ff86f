// Helpers for the tests of table sorting: criteria lists from plain key
// lists, the marks and row references of a table's directory, the raw
// directory slots past its last row, and tables with raw double columns.
//
// Every helper reads or writes through the directory's own accessors, except
// EntriesPastEnd, which reads the unused slots of the last page on purpose:
// a sort must leave them as the allocator left them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "KySqlData.h"
#include "order/criteria_access.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/tables.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

// One sort key as a test writes it.
struct Key {
  std::uint32_t column;
  ETovOrderSpec direction = eTovAscending;
  TovULong collation = CTovOrderCriterias::kColumnCollation;
  bool operator==(const Key&) const = default;
};
using Keys = std::vector<Key>;

using CriteriaPtr = std::unique_ptr<CTovOrderCriterias>;

// A list holding `keys`; null when the host gave no memory.
inline CriteriaPtr MakeCriteria(const Keys& keys) {
  CriteriaPtr list(new CTovOrderCriterias(static_cast<unsigned>(keys.size())));
  if (!list) return nullptr;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (list->setCriteria(static_cast<unsigned>(k), keys[k].column, keys[k].direction,
                          keys[k].collation) != eTovTrue) {
      return nullptr;
    }
  }
  return list;
}

// The records of a list, read without its checks (empty without an array).
inline Keys KeysOf(const CTovOrderCriterias& list) {
  using tmptbl::CriteriaAccess;
  Keys keys;
  const auto* records = CriteriaAccess::Records(list);
  if (records == nullptr) return keys;
  for (unsigned k = 0; k < CriteriaAccess::Count(list); ++k) {
    keys.push_back(Key{records[k].column, static_cast<ETovOrderSpec>(records[k].direction),
                       records[k].collation});
  }
  return keys;
}

inline tmptbl::TempTableImpl* Impl(const CTovTempTable& table) { return tmptbl::TableAccess::Impl(table); }
inline tmptbl::RowDirectory* Dir(const CTovTempTable& table) { return Impl(table)->directory; }

// The positions whose mark is set, ascending.
inline std::vector<TovLong> MarkedRows(const CTovTempTable& table) {
  std::vector<TovLong> marked;
  const tmptbl::RowDirectory* dir = Dir(table);
  for (TovLong p = 0; p < dir->rowCount; ++p) {
    if (tmptbl::RowEntryMarked(tmptbl::RowDirRef(dir, p))) marked.push_back(p);
  }
  return marked;
}

// Sets exactly the marks of `positions`.
inline void SetMarks(CTovTempTable& table, const std::vector<TovLong>& positions) {
  tmptbl::RowDirectory* dir = Dir(table);
  tmptbl::RowDirClearMarks(dir);
  for (TovLong p : positions) tmptbl::RowEntrySetMark(tmptbl::RowDirRef(dir, p));
}

// The stored row of every position, in position order.
inline std::vector<const unsigned char*> RowAddresses(const CTovTempTable& table) {
  std::vector<const unsigned char*> rows;
  const tmptbl::RowDirectory* dir = Dir(table);
  for (TovLong p = 0; p < dir->rowCount; ++p) rows.push_back(tmptbl::RowDirAddress(dir, p));
  return rows;
}

// Whether `after` holds the rows of `before`, each once.
inline bool SamePermutation(std::vector<const unsigned char*> before,
                            std::vector<const unsigned char*> after) {
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  return before == after;
}

// The raw slots of the last page past the last row: never part of the
// table, so no operation may read or write them.
inline std::vector<tmptbl::RowEntry> EntriesPastEnd(const tmptbl::RowDirectory* dir) {
  const tmptbl::RowEntry* page = dir->pages[dir->lastPage];
  return std::vector<tmptbl::RowEntry>(page + dir->lastPageUsed, page + tmptbl::kRefsPerPage);
}

// Inserts `rows` (each a list of borrowed values) and commits; false when a
// step fails.
inline bool FillTable(CTovTempTable& table, const std::vector<std::vector<CTovData*>>& rows) {
  if (table.StartInsert() != eTovTrue) return false;
  for (const auto& row : rows) {
    CTovIRow values(static_cast<int>(row.size()));
    for (std::size_t k = 0; k < row.size(); ++k) values.set(static_cast<int>(k), row[k]);
    if (table.Insert(values) != eTovTrue) return false;
  }
  return table.CommitInsert() == eTovTrue;
}

// A table like MakeTable's in which the columns listed in `rawDoubles` are
// stored as raw doubles (class 1), which no column type gets from Create:
// their prototypes must have an 8-byte slot (a date), and their values are
// any numbers. Null when a step fails.
inline TablePtr MakeTableWithRawDoubles(const std::vector<CTovData*>& prototypes,
                                        const std::vector<int>& rawDoubles,
                                        const std::vector<std::vector<CTovData*>>& rows) {
  TablePtr table = MakeTable(prototypes, {});  // created, empty
  if (!table) return nullptr;
  tmptbl::TTabState* state = Impl(*table)->descriptor->state();
  for (int k : rawDoubles) {
    if (state->columns[k].storageClass != tmptbl::kClassDate) return nullptr;
    state->columns[k].storageClass = tmptbl::kClassDouble;
  }
  if (!FillTable(*table, rows)) return nullptr;
  return table;
}

}  // namespace tmptbl_test
