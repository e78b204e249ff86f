// The walk of an aggregate over rows lo..hi of a directory, in row order,
// each stored row asked for a few rows before it is read: rows a sort has
// permuted lie at random addresses, and fetched ahead their misses overlap.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "aggregate/aggregate_entry.h"
#include "foundation/tuning.h"
#include "storage/row_directory.h"

namespace tmptbl {

// Calls visit(i, row) for each row number i of `range` in turn with its
// stored row, while visit returns true. False when visit stopped the walk.
// REQUIRES: 0 <= range.lo <= range.hi < dir->rowCount.
template <typename Visit>
bool ForEachRowAhead(const RowDirectory* dir, AggregateRange range, Visit&& visit) {
  for (TovLong i = range.lo; i <= range.hi; ++i) {
    RowDirFetchAhead(dir, std::int64_t{i} + kRowsFetchedAhead);
    if (!visit(i, static_cast<const unsigned char*>(RowDirAddress(dir, i)))) return false;
  }
  return true;
}

}  // namespace tmptbl
