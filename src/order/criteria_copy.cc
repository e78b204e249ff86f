// CopyCriteria: the list's copy constructor does the copying (and keeps any
// code in); this checks that the copy holds what a table needs.
#include "order/criteria_copy.h"

#include "foundation/report.h"
#include "order/criteria_access.h"

namespace tmptbl {

CTovOrderCriterias* CopyCriteria(const CTovOrderCriterias& source) {
  CTovOrderCriterias* copy = nullptr;
  if (CriteriaAccess::HoldsRecords(source)) {
    copy = new CTovOrderCriterias(source);
    if (copy != nullptr && !CriteriaAccess::HoldsRecords(*copy)) {
      delete copy;
      copy = nullptr;
    }
  }
  if (copy == nullptr) ReportCode(kNoMemory);
  return copy;
}

}  // namespace tmptbl
