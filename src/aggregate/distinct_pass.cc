// The distinct pass: the sort of the range by one column into runs (the
// state the table is left in is its SortedOperand's; see the header).
#include "aggregate/distinct_pass.h"

#include <memory>

#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/key_prefixes.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"

namespace tmptbl {

DistinctPass::Sorted DistinctPass::Sort() {
  if (!TableAccess::CanSort(table_)) {
    ReportCode(kNoMemory);
    return Sorted::kReported;
  }
  std::unique_ptr<CTovOrderCriterias> byColumn(
      NewColumnCriteria(TableAccess::Impl(table_)->descriptor, static_cast<int>(column_)));
  if (!byColumn) return Sorted::kReported;
  // The table keeps a copy: the list itself goes with this scope.
  switch (range_.SortRange(*byColumn)) {
    case RunSort::kSorted:
      return Sorted::kYes;
    case RunSort::kNotOpened:
      return Sorted::kReported;  // the copy of the list found no memory
    default:
      return Sorted::kRefused;
  }
}

}  // namespace tmptbl
