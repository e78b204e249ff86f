// NewFullRowCriteria.
#include "order/full_row_criteria.h"

#include "foundation/report.h"
#include "order/criteria_access.h"

namespace tmptbl {

CTovOrderCriterias* NewFullRowCriteria(const CTovTTab* descriptor) {
  const int n = TTabColNum(descriptor);
  auto* criteria = new CTovOrderCriterias(static_cast<unsigned>(n));
  // A list of 0 slots still takes an array, so a null array means failure even when n is 0.
  if (criteria == nullptr || !CriteriaAccess::HoldsRecords(*criteria)) {
    delete criteria;
    ReportCode(kNoMemory);
    return nullptr;
  }
  for (int k = 0; k < n; ++k) {
    // The result needs no check: the array exists and k stays below the count of n slots.
    criteria->setCriteria(static_cast<unsigned>(k), static_cast<unsigned>(k), eTovAscending,
                          TTabColumn(descriptor, k)->collation);
  }
  return criteria;
}

}  // namespace tmptbl
