// The uniqueness test: whether rows lo..hi hold two rows equal in every
// column, leaving aside rows with a null (the SQL unique predicate).
//
// The range is sorted by every column as one group (a SortedOperand ending
// as a test), so that equal rows stand together and each run of them ends
// with a mark; a run of two or more rows whose first row has no null is a
// duplicate. On every way out after the range check the table ends as a
// completed test leaves it: marks cleared, the sorting phase closed, its own
// keys back (or, on a table that was not sorting, sortMode 0).
#include <memory>

#include "foundation/guarded.h"
#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/key_prefixes.h"
#include "order/runs.h"
#include "order/sorted_operand.h"
#include "order/table_sort.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

// Whether some column of the stored row is null.
bool HasNullColumn(const CTovTTab* descriptor, const unsigned char* row) {
  for (int k = 0; k < TTabColNum(descriptor); ++k) {
    if (StoredValueIsNull(*TTabColumn(descriptor, k), row) == eTovTrue) return true;
  }
  return false;
}

// Walks the sorted runs of lo..hi, clearing each mark; true when no run of
// two or more rows is free of nulls. The cursor ends on the first row of the
// last run of two or more rows it looked at.
bool RunsAreUnique(TempTableImpl* impl, const SortedOperand& range) {
  RowDirectory* dir = impl->directory;
  for (RunCursor run = range.Runs(RunCursor::Marks::kClear); run.Valid(); run.Next()) {
    if (run.length() == 1) continue;
    RowDirMoveCursor(dir, run.start());
    if (!HasNullColumn(impl->descriptor, dir->current)) return false;
  }
  return true;
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

ETovBoolean CTovTempTable::isuniq(TovLong lo, TovLong hi) {
  TempTableImpl* impl = impl_;
  GuardedOp<ETovBoolean> op(eTovFalse);
  return op.Run(
      [&] {
        if (impl == nullptr || impl->fillState != kFillFilled) return op.Leave(eTovFalse);
        if (lo < 0 || hi >= impl->directory->rowCount || lo > hi) return op.Fail(kBadArgument);
        // Whatever way the body leaves, `range` finishes the table first: a
        // sorting table's own keys are lent out at once and always put back.
        SortedOperand range(*this, SortedOperand::Ending::kTest, lo, hi);
        if (!TableAccess::CanSort(*this)) return op.Fail(kNoMemory);
        std::unique_ptr<CTovOrderCriterias> fullRow(NewFullRowCriteria(impl->descriptor));
        if (fullRow == nullptr) return op.Fail(kNoMemory);
        switch (range.SortRange(*fullRow)) {
          case RunSort::kSorted:
            break;
          case RunSort::kNotOpened:
            return op.Fail(kNoMemory);  // the sort keys are missing
          default:
            return op.Leave(eTovFalse);
        }
        const bool unique = RunsAreUnique(impl, range);
        range.Finish();
        return op.Leave(unique ? eTovTrue : eTovFalse);
      },
      [](int code) { return PassOn(code); });
}
