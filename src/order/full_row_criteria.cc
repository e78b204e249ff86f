// NewFullRowCriteria and NewColumnCriteria: ascending keys over a run of a
// descriptor's columns, each with its column's collation.
#include "order/full_row_criteria.h"

#include <cassert>

#include "foundation/report.h"
#include "order/criteria_access.h"

namespace tmptbl {
namespace {

// A list of `count` ascending keys on columns first .. first + count - 1.
CTovOrderCriterias* NewAscendingCriteria(const CTovTTab* descriptor, int first, int count) {
  auto* criteria = new CTovOrderCriterias(static_cast<unsigned>(count));
  if (criteria == nullptr || !CriteriaAccess::HoldsRecords(*criteria)) {
    delete criteria;
    ReportCode(kNoMemory);
    return nullptr;
  }
  for (int k = 0; k < count; ++k) {
    criteria->setCriteria(static_cast<unsigned>(k), static_cast<unsigned>(first + k), eTovAscending,
                          TTabColumn(descriptor, first + k)->collation);
  }
  return criteria;
}

}  // namespace

CTovOrderCriterias* NewFullRowCriteria(const CTovTTab* descriptor) {
  return NewAscendingCriteria(descriptor, 0, TTabColNum(descriptor));
}

CTovOrderCriterias* NewColumnCriteria(const CTovTTab* descriptor, int column) {
  assert(TTabColumn(descriptor, column) != nullptr);
  return NewAscendingCriteria(descriptor, column, 1);
}

}  // namespace tmptbl
