// CopyCriteria: the list's copy constructor does the copying (and keeps any
// code in); this checks that the copy holds what a table needs.
#include "order/criteria_copy.h"

#include "foundation/report.h"
#include "order/criteria_access.h"

namespace tmptbl {
namespace {

// Whether a list holds all of its records: it has its array, or it has no
// slot (a list of 0 slots whose array is missing loses nothing by it).
bool HoldsAllRecords(const CTovOrderCriterias& list) {
  return CriteriaAccess::HoldsRecords(list) || CriteriaAccess::Count(list) == 0;
}

}  // namespace

CTovOrderCriterias* CopyCriteria(const CTovOrderCriterias& source) {
  CTovOrderCriterias* copy = nullptr;
  if (HoldsAllRecords(source)) {
    copy = new CTovOrderCriterias(source);
    if (copy != nullptr && !HoldsAllRecords(*copy)) {
      delete copy;
      copy = nullptr;
    }
  }
  if (copy == nullptr) ReportCode(kNoMemory);
  return copy;
}

}  // namespace tmptbl
