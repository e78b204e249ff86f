// The distinct pass: the sort of the range by one column into runs, and the
// state the table is left in (see the header).
#include "aggregate/distinct_pass.h"

#include <memory>

#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/key_prefixes.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"

namespace tmptbl {

DistinctPass::DistinctPass(CTovTempTable& table, unsigned column, AggregateRange range)
    : table_(table),
      impl_(TableAccess::Impl(table)),
      column_(column),
      range_(range),
      wasSorting_(IsSorting(impl_)),
      entryMode_(impl_->sortMode),
      own_(impl_->criteria) {
  impl_->criteria = nullptr;
}

DistinctPass::~DistinctPass() {
  if (done_) return;
  delete impl_->criteria;
  impl_->criteria = own_;
  NewKeysGeneration(impl_);  // prefixes built under the column's keys are stale
  impl_->sortMode = entryMode_;
  if (wasSorting_) {
    ClearRangeMarks();
  } else {
    // initSort may have marked the last row; a table that is not sorting
    // keeps no marks.
    RowDirClearMarks(impl_->directory);
  }
}

DistinctPass::Sorted DistinctPass::Sort() {
  if (!TableAccess::CanSort(table_)) {
    ReportCode(kNoMemory);
    return Sorted::kReported;
  }
  std::unique_ptr<CTovOrderCriterias> byColumn(NewColumnCriteria(impl_->descriptor, static_cast<int>(column_)));
  if (!byColumn) return Sorted::kReported;
  // The table keeps a copy: the list itself goes with this scope.
  switch (SortRangeIntoRuns(table_, *byColumn, range_.lo, range_.hi)) {
    case RunSort::kSorted:
      return Sorted::kYes;
    case RunSort::kNotOpened:
      return Sorted::kReported;  // the copy of the list found no memory
    default:
      return Sorted::kRefused;
  }
}

void DistinctPass::Complete() {
  done_ = true;
  if (wasSorting_) {
    ClearRangeMarks();
    delete impl_->criteria;
    impl_->criteria = own_;
    NewKeysGeneration(impl_);
  } else {
    CloseSortingPhase(impl_);  // clears every mark
    impl_->sortMode = 0;
    delete own_;
  }
  own_ = nullptr;
}

void DistinctPass::ClearRangeMarks() {
  RowDirectory* dir = impl_->directory;
  for (TovLong p = range_.lo; p <= range_.hi; ++p) RowEntryClearMark(RowDirRef(dir, p));
}

}  // namespace tmptbl
