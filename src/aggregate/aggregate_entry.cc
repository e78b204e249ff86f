// The entry checks shared by minval, maxval, count, sumval and avgval.
#include "aggregate/aggregate_entry.h"

#include "foundation/report.h"
#include "storage/descriptor.h"

namespace tmptbl {
namespace {

// With rowCount 0 no row number passes, so a filled table without rows would end in the
// bad-argument report, not in the silent refusal.
bool InTable(const RowDirectory* dir, TovLong row) { return row >= 0 && row < dir->rowCount; }

}  // namespace

bool AcceptAggregate(const TempTableImpl* impl, const void* result, ETovBoolean* nullEliminated,
                     unsigned column, TovLong from, TovLong to, AggregateRange* range) {
  if (result == nullptr || nullEliminated == nullptr) {
    ReportCode(kBadArgument);
    return false;
  }
  *nullEliminated = eTovFalse;
  if (impl == nullptr || impl->fillState != kFillFilled) return false;
  const RowDirectory* dir = impl->directory;
  // Each bound is tested against both ends of the table because they may come in either order:
  // from 7, to 2 passes with 8 rows and becomes lo 2, hi 7.
  if (column >= static_cast<unsigned>(TTabColNum(impl->descriptor)) || !InTable(dir, from) ||
      !InTable(dir, to)) {
    ReportCode(kBadArgument);
    return false;
  }
  *range = from <= to ? AggregateRange{from, to} : AggregateRange{to, from};
  return true;
}

}  // namespace tmptbl
