// Sorting a table into runs: the two entries that open (or keep) a sorting
// phase and run the group-wise sort that marks the run ends.
#include "order/runs.h"

#include "order/key_prefixes.h"
#include "order/order_access.h"
#include "order/table_sort.h"
#include "storage/table_impl.h"

namespace tmptbl {

RunSort SortIntoRuns(CTovTempTable& table, const CTovOrderCriterias& criteria) {
  if (table.initSort(criteria, eTovSortGroupsSearchable) != eTovTrue) return RunSort::kNotOpened;
  if (SortGroupwise(table, 0, table.getRowQty() - 1) != eTovTrue) return RunSort::kNotSorted;
  return RunSort::kSorted;
}

RunSort SortRangeIntoRuns(CTovTempTable& table, const CTovOrderCriterias& criteria, TovLong lo, TovLong hi,
                          TovLong* firstDuplicate) {
  TempTableImpl* impl = TableAccess::Impl(table);
  if (IsSorting(impl)) {
    if (table.setCriteria(criteria) != eTovTrue) return RunSort::kNotOpened;
    ReservePrefixes(impl);  // initSort takes it otherwise; either way before the sort
  } else if (table.initSort(criteria, eTovSortGroupsSearchable) != eTovTrue) {
    return RunSort::kNotOpened;
  }
  RowDirectory* dir = impl->directory;
  for (TovLong p = lo; p < hi; ++p) RowEntryClearMark(RowDirRef(dir, p));
  // Virtual: a class derived from the table may mark groups its own way.
  if (OrderAccess::SetBounds(table, lo, hi) == 0) return RunSort::kNotMarked;
  if (SortGroupwise(table, lo, hi, firstDuplicate) != eTovTrue) return RunSort::kNotSorted;
  return RunSort::kSorted;
}

}  // namespace tmptbl
