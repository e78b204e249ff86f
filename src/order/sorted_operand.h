// A sorted operand: a table that an operation sorts into runs of equal rows
// under keys of its own (the full-row keys of a relational operator, the
// one column of a distinct aggregate), then walks, and the state the table
// is left in on every way out, a code unwinding included.
//
// Sorting: the whole table (Open, then Sort: initSort(keys, 4) and the
// group-wise sort of every row), or a range as one group (SortRange: a table
// already sorting takes the keys by setCriteria and keeps its phase, any
// other opens one with initSort; the marks inside the range are cleared and
// its last row marked by the table's setbounds, so that earlier group ends
// do not split it). After either, exactly the run ends of the range carry a
// mark; Runs() walks them.
//
// Endings: what the table is left as when the operation is done (Finish) or
// gives up (the destructor, without Finish).
//   kOperator  (relational operators, Projection)
//     done:     the phase closed (termSort: sortMode 4, no marks); the
//               operator's keys stay installed. LeaveOpen instead leaves the
//               phase open, as Projection does.
//     given up: no marks; sortMode 4 once the group-wise sort returned, 0
//               before (a half-sorted table must never look searchable);
//               the operator's keys stay installed.
//   kTest  (isuniq): a sorting table's own keys are lent out
//     done and given up alike: the phase closed, no marks; a table that was
//               sorting gets its own keys back, any other ends with
//               sortMode 0 and the test's keys installed.
//   kAggregate  (the distinct pass): the table's own keys are lent out
//     done:     a table that was sorting gets its own keys, sortMode and the
//               marks outside the range back, none inside; any other ends
//               with the aggregate's keys, sortMode 0 and no marks.
//     given up: the table's own keys and sortMode as at entry, no mark
//               inside the range (none at all on a table that was not
//               sorting).
// Lent keys are moved out by pointer and put back by pointer, so restoring
// them cannot fail; a list the table holds is never read while it is lent.
#pragma once

#include "KySqlData.h"
#include "order/runs.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

// How a sort into runs ended.
enum class RunSort {
  kSorted,     // every run end of the range is marked
  kNotOpened,  // initSort or setCriteria refused (40968 reported where the
               // criteria copy or the engine's stacks were missing)
  kNotMarked,  // the table's setbounds refused the range's mark
  kNotSorted,  // the group-wise sort did not run: the engine has no stacks
               // (40968 reported) or setbounds refused a run
};

class SortedOperand {
 public:
  enum class Ending { kOperator, kTest, kAggregate };

  // The whole table (filled), or rows lo..hi of it (0 <= lo <= hi <
  // rowCount). Lends the table's keys out at once where the ending says.
  SortedOperand(CTovTempTable& table, Ending ending);
  SortedOperand(CTovTempTable& table, Ending ending, TovLong lo, TovLong hi);
  SortedOperand(const SortedOperand&) = delete;
  SortedOperand& operator=(const SortedOperand&) = delete;
  // Gives up, unless Finish or LeaveOpen ran.
  ~SortedOperand();

  // The whole table: initSort(criteria, 4); false when it refused.
  bool Open(const CTovOrderCriterias& criteria);
  // The whole table: the group-wise sort of every row, marking every run
  // end; false when it did not run (40968 reported for an engine without
  // stacks). REQUIRES: Open gave true.
  bool Sort();
  // The range: its sort into runs under `criteria`, as one group.
  // *firstDuplicate (if given) gets the first row of the first run of two or
  // more rows (hi + 1 when there is none).
  RunSort SortRange(const CTovOrderCriterias& criteria, TovLong* firstDuplicate = nullptr);

  // The runs of the range, in order. REQUIRES: sorted.
  RunCursor Runs(RunCursor::Marks marks) const { return RunCursor(impl_->directory, lo_, hi_, marks); }

  // Done: the table as its ending leaves a finished operation. Runs once.
  void Finish();
  // Done, the sorting phase left as it stands (kOperator only).
  void LeaveOpen() { finished_ = true; }

  CTovTempTable& table() const { return table_; }

 private:
  void GiveUp();
  void ClearRangeMarks();
  // Puts the lent keys back in place of the ones installed since.
  void ReturnKeys();

  CTovTempTable& table_;
  TempTableImpl* impl_;
  const Ending ending_;
  const TovLong lo_, hi_;
  const bool wasSorting_;
  const std::uint16_t entryMode_;
  CTovOrderCriterias* lent_ = nullptr;  // owned while lent: the table's own keys
  bool lending_ = false;
  bool opened_ = false;
  bool sorted_ = false;
  bool finished_ = false;
};

}  // namespace tmptbl
