// The run merge: the walk of A, the advance of B, and their comparison.
#include "order/run_merge.h"

#include "order/key_prefixes.h"
#include "order/row_compare.h"
#include "storage/row_directory.h"

namespace tmptbl {

// The cursors read a_ and b_, so those members must stay declared before them. An empty operand
// gives a last row of -1, and its cursor starts out invalid.
RunMerge::RunMerge(CTovTempTable& a, CTovTempTable& b, const CTovOrderCriterias& criteria)
    : a_(TableAccess::Impl(a)),
      b_(TableAccess::Impl(b)),
      criteria_(criteria),
      runA_(a_->directory, 0, a_->directory->rowCount - 1, RunCursor::Marks::kClear),
      runB_(b_->directory, 0, b_->directory->rowCount - 1, RunCursor::Marks::kKeep),
      prefixes_(PrefixesComparable(a_, b_)) {
  if (runA_.Valid()) StandOnRunA();
}

void RunMerge::Next() {
  runA_.Next();
  if (runA_.Valid()) StandOnRunA();
}

RunMerge::Seek RunMerge::SeekB() {
  while (runB_.Valid()) {
    const int c = Compare();
    if (c == 0) return Seek::kMatch;
    // B stays put here and meets A's next run: with A = 2, 5 and B = 1, 5, the seek for 2 passes 1
    // and stops at 5, which then matches A's 5.
    if (c < 0) return Seek::kAhead;
    runB_.Next();
  }
  return Seek::kDone;
}

const unsigned char* RunMerge::rowA() const { return RowDirAddress(a_->directory, runA_.start()); }

// The cursor has already stored this end, so clearing its mark does not disturb NextB().
void RunMerge::ClearMarkOfB() { RowEntryClearMark(RowDirRef(b_->directory, runB_.end())); }

int RunMerge::Compare() {
  // Must come before the prefix test, which may return early; the row comparison below reads B's
  // row through this cursor.
  RowDirMoveCursor(b_->directory, runB_.start());
  if (prefixes_ && PrefixesCurrent(a_) && PrefixesCurrent(b_) && PrefixAt(a_, runA_.start()) &&
      PrefixAt(b_, runB_.start())) {
    const int order = ComparePrefixWords(a_->prefixes->keys[runA_.start()], b_->prefixes->keys[runB_.start()]);
    // Equal prefixes prove nothing about the full keys, so a tie falls through to the rows.
    if (order != 0) return order;
  }
  return CompareRowsUnder(a_->descriptor, criteria_, rowA(), b_->directory->current, KeyDirection::kIgnored);
}

void RunMerge::StandOnRunA() { RowDirMoveCursor(a_->directory, runA_.start()); }

}  // namespace tmptbl
