// minval and maxval: the smallest or largest value of a column over a range.
//
// Values are compared in place, as stored rows (CompareStoredRows, under the
// column's collation, or the scan of extreme_scan.h that gives the same row),
// and only the chosen row is read into the caller's value. A candidate is
// replaced only by a strictly more extreme value, so of equal values (also
// text that differs only in case under a collation that ignores it) the
// lowest-numbered row's is taken, spelled as stored.
// The table is not changed; the cursor is put back.
#include "aggregate/aggregate_entry.h"
#include "aggregate/extreme_scan.h"
#include "aggregate/fast_paths.h"
#include "foundation/guarded.h"
#include "order/row_compare.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

// The plain walk: the row holding the extreme non-null value of the range,
// kEveryValueNull or kNoNullTest. Sets *nullEliminated for each null met.
TovLong PlainExtremeRow(const TempTableImpl* impl, Extreme extreme, unsigned column, AggregateRange range,
                        ETovBoolean* nullEliminated) {
  const RowDirectory* dir = impl->directory;
  const ColumnDesc& desc = *TTabColumn(impl->descriptor, static_cast<int>(column));
  TovLong best = kEveryValueNull;
  const unsigned char* bestRow = nullptr;
  for (TovLong i = range.lo; i <= range.hi; ++i) {
    const unsigned char* row = RowDirAddress(dir, i);
    const ETovBoolean null = StoredValueIsNull(desc, row);
    if (null == eTovTrue) {
      *nullEliminated = eTovTrue;
    } else if (null != eTovFalse) {
      return kNoNullTest;
    } else if (bestRow == nullptr ||
               Beats(extreme, CompareStoredRows(impl->descriptor, bestRow, row, column, desc.collation))) {
      best = i;
      bestRow = row;
    }
  }
  return best;
}

ETovBoolean ExtremeValue(CTovTempTable& table, Extreme extreme, unsigned column, CTovData* result, TovLong from,
                         TovLong to, ETovBoolean* nullEliminated) {
  TempTableImpl* impl = TableAccess::Impl(table);
  return RunAggregate(impl, result, nullEliminated, column, from, to,
                      [&](const GuardedOp<ETovBoolean>& op, AggregateRange range) {
                        TovLong best = kEveryValueNull;
                        if (!AggregateFastPaths() ||
                            !ScanForExtreme(impl, extreme, column, range, nullEliminated, &best)) {
                          best = PlainExtremeRow(impl, extreme, column, range, nullEliminated);
                        }
                        if (best == kNoNullTest) return op.Leave(eTovFalse);
                        // With every value null, any row of the range gives the null value.
                        RowDirMoveCursor(impl->directory, best != kEveryValueNull ? best : range.lo);
                        return op.Leave(table.getColumn(static_cast<int>(column), result));
                      });
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

ETovBoolean CTovTempTable::minval(unsigned int column, CTovData* result, TovLong from, TovLong to,
                                  ETovBoolean* nullEliminated) {
  return ExtremeValue(*this, Extreme::kMin, column, result, from, to, nullEliminated);
}

ETovBoolean CTovTempTable::maxval(unsigned int column, CTovData* result, TovLong from, TovLong to,
                                  ETovBoolean* nullEliminated) {
  return ExtremeValue(*this, Extreme::kMax, column, result, from, to, nullEliminated);
}
