// The distinct pass: how count, sumval and avgval visit each distinct value
// of one column over rows lo..hi once. The range is sorted by the column
// (ascending, the column's collation) as one group with the table's own sort
// machinery, so that equal values stand together and each run of them ends
// with a mark; the walk then hands on the first row of every run. Nulls
// compare equal and first, so they form the first run.
//
// The pass is a SortedOperand ending as an aggregate: the table's own sort
// keys are moved out while the pass works and put back by pointer, so
// restoring them cannot fail and costs nothing; a list the table holds is
// never read, whatever it holds. End states:
//   completed, on a table that was sorting: its own keys, its sortMode and
//     the marks outside the range back, no mark inside the range;
//   completed, on a table that was not sorting: the one-column keys stay
//     installed (its own are deleted), sortMode 0, no marks;
//   failed (a code, or the aggregate's work failing): the table's own keys
//     and sortMode as at entry, no mark inside the range (none at all on a
//     table that was not sorting).
// In every case the rows of the range are a permutation of what they were,
// sorted once the sort completed; rows outside the range do not move.
#pragma once

#include "KySqlData.h"
#include "aggregate/aggregate_entry.h"
#include "aggregate/range_walk.h"
#include "foundation/guarded.h"
#include "order/runs.h"
#include "order/sorted_operand.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

class DistinctPass {
 public:
  // How Sort ended.
  enum class Sorted {
    kYes,
    kReported,  // a code was reported (40968): no memory, or no sort stacks
    kRefused,   // a class derived from the table refused a group mark
  };

  // Takes the table's own sort keys out at once. REQUIRES: `table` filled,
  // `column` one of its columns, 0 <= lo <= hi < its row count.
  DistinctPass(CTovTempTable& table, unsigned column, AggregateRange range)
      : table_(table), column_(column), range_(table, SortedOperand::Ending::kAggregate, range.lo, range.hi) {}

  // Sorts the range into runs of equal values of the column.
  Sorted Sort();

  // Calls visit(row) with the first row number of each run in turn, clearing
  // the run marks as it goes, while visit returns true. REQUIRES: Sort gave
  // kYes. False when visit stopped the walk.
  template <typename Visit>
  bool ForEachRun(Visit&& visit) {
    for (RunCursor run = range_.Runs(RunCursor::Marks::kClear); run.Valid(); run.Next()) {
      if (!visit(run.start())) return false;
    }
    return true;
  }

  // Leaves the table as a completed pass does (walked or not: the range's
  // marks are cleared either way). Without it, the table is left as a failed
  // pass leaves it.
  void Complete() { range_.Finish(); }

 private:
  CTovTempTable& table_;
  const unsigned column_;
  SortedOperand range_;  // the sort of the range, and the state it leaves
};

// Visits the rows an aggregate takes from `range` of `dir`: with a pass,
// the first row of each run of equal values; without one, every row, fetched
// ahead. False as soon as `visit` gives false.
template <typename Visit>
bool ForEachTakenRow(DistinctPass* pass, const RowDirectory* dir, AggregateRange range, Visit&& visit) {
  if (pass != nullptr) return pass->ForEachRun(visit);
  return ForEachRowAhead(dir, range, [&](TovLong i, const unsigned char*) { return visit(i); });
}

// The aggregate's way out when the pass did not sort: without asking the
// account again after a reported code, else a plain false.
inline GuardedExit<ETovBoolean> UnsortedExit(const GuardedOp<ETovBoolean>& op, DistinctPass::Sorted sorted) {
  return sorted == DistinctPass::Sorted::kReported ? op.Reported() : op.Leave(eTovFalse);
}

}  // namespace tmptbl
