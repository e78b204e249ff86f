// Test helpers: a table's record and row directory as the tests read them.
//
//   Impl, Dir         the table's implementation record and its directory.
//   MarkedRows        the positions whose mark is set (none without a
//                     directory).
//   SetMarks          sets exactly the marks given; SetMark adds one.
//   RowAddresses      the stored row of every position (none without a
//                     directory), and SamePermutation of two such lists.
//   EntriesPastEnd    the raw slots of the last page past the last row.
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
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

inline tmptbl::TempTableImpl* Impl(const CTovTempTable& table) { return tmptbl::TableAccess::Impl(table); }
// Null without implementation or directory.
inline tmptbl::RowDirectory* Dir(const CTovTempTable& table) {
  return Impl(table) != nullptr ? Impl(table)->directory : nullptr;
}

// The positions whose mark is set, ascending.
inline std::vector<TovLong> MarkedRows(const CTovTempTable& table) {
  std::vector<TovLong> marked;
  const tmptbl::RowDirectory* dir = Dir(table);
  for (TovLong p = 0; dir != nullptr && p < dir->rowCount; ++p) {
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

// Sets the mark of `p`, keeping the others.
inline void SetMark(CTovTempTable& table, TovLong p) { tmptbl::RowEntrySetMark(tmptbl::RowDirRef(Dir(table), p)); }

// The stored row of every position, in position order.
inline std::vector<const unsigned char*> RowAddresses(const CTovTempTable& table) {
  std::vector<const unsigned char*> rows;
  const tmptbl::RowDirectory* dir = Dir(table);
  for (TovLong p = 0; dir != nullptr && p < dir->rowCount; ++p) rows.push_back(tmptbl::RowDirAddress(dir, p));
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

}  // namespace tmptbl_test
