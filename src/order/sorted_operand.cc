// A sorted operand: the sorts into runs and the endings (see the header).
#include "order/sorted_operand.h"

#include "order/key_prefixes.h"
#include "order/order_access.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"

namespace tmptbl {

SortedOperand::SortedOperand(CTovTempTable& table, Ending ending)
    : SortedOperand(table, ending, 0, TableAccess::Impl(table)->directory->rowCount - 1) {}

SortedOperand::SortedOperand(CTovTempTable& table, Ending ending, TovLong lo, TovLong hi)
    : table_(table),
      impl_(TableAccess::Impl(table)),
      ending_(ending),
      lo_(lo),
      hi_(hi),
      wasSorting_(IsSorting(impl_)),
      entryMode_(impl_->sortMode) {
  // A test lends only a sorting table's keys: a table sorting without keys
  // keeps none, one not sorting keeps the test's.
  lending_ = ending == Ending::kAggregate || (ending == Ending::kTest && wasSorting_);
  if (lending_) {
    lent_ = impl_->criteria;
    impl_->criteria = nullptr;
  }
}

SortedOperand::~SortedOperand() {
  if (!finished_) GiveUp();
}

bool SortedOperand::Open(const CTovOrderCriterias& criteria) {
  const bool opened = table_.initSort(criteria, eTovSortGroupsSearchable) == eTovTrue;
  // A refusal may still have changed the table (initSort sets the mode and
  // clears the marks before a derived class's setbounds can refuse): giving
  // up then cleans it as after an opened sort.
  opened_ = opened || impl_->sortMode != entryMode_;
  return opened;
}

bool SortedOperand::Sort() {
  sorted_ = SortGroupwise(table_, lo_, hi_) == eTovTrue;
  return sorted_;
}

RunSort SortedOperand::SortRange(const CTovOrderCriterias& criteria, TovLong* firstDuplicate) {
  if (IsSorting(impl_)) {
    if (table_.setCriteria(criteria) != eTovTrue) return RunSort::kNotOpened;
    ReservePrefixes(impl_);  // initSort takes it otherwise; either way before the sort
  } else if (table_.initSort(criteria, eTovSortGroupsSearchable) != eTovTrue) {
    return RunSort::kNotOpened;
  }
  RowDirectory* dir = impl_->directory;
  for (TovLong p = lo_; p < hi_; ++p) RowEntryClearMark(RowDirRef(dir, p));
  // Virtual: a class derived from the table may mark groups its own way.
  if (OrderAccess::SetBounds(table_, lo_, hi_) == 0) return RunSort::kNotMarked;
  sorted_ = SortGroupwise(table_, lo_, hi_, firstDuplicate) == eTovTrue;
  return sorted_ ? RunSort::kSorted : RunSort::kNotSorted;
}

void SortedOperand::Finish() {
  if (finished_) return;
  finished_ = true;
  switch (ending_) {
    case Ending::kOperator:
      table_.termSort();
      break;
    case Ending::kTest:
      GiveUp();  // a test ends alike either way
      break;
    case Ending::kAggregate:
      if (wasSorting_) {
        ClearRangeMarks();
        ReturnKeys();
      } else {
        CloseSortingPhase(impl_);  // clears every mark
        impl_->sortMode = 0;
        delete lent_;  // the aggregate's keys stay
        lent_ = nullptr;
      }
      break;
  }
}

void SortedOperand::GiveUp() {
  switch (ending_) {
    case Ending::kOperator:
      if (!opened_) return;
      RowDirClearMarks(impl_->directory);
      impl_->sortMode = sorted_ ? kSearchableBit : 0;
      break;
    case Ending::kTest:
      CloseSortingPhase(impl_);
      if (lending_) {
        ReturnKeys();
      } else {
        impl_->sortMode = 0;
      }
      break;
    case Ending::kAggregate:
      ReturnKeys();
      impl_->sortMode = entryMode_;
      if (wasSorting_) {
        ClearRangeMarks();
      } else {
        // initSort may have marked the last row; a table that is not
        // sorting keeps no marks.
        RowDirClearMarks(impl_->directory);
      }
      break;
  }
}

void SortedOperand::ClearRangeMarks() {
  RowDirectory* dir = impl_->directory;
  for (TovLong p = lo_; p <= hi_; ++p) RowEntryClearMark(RowDirRef(dir, p));
}

void SortedOperand::ReturnKeys() {
  delete impl_->criteria;
  impl_->criteria = lent_;
  lent_ = nullptr;
  lending_ = false;
  NewKeysGeneration(impl_);  // prefixes built under the operation's keys are stale
}

}  // namespace tmptbl
