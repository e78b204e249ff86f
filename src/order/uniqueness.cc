// The uniqueness test: whether rows lo..hi hold two rows equal in every
// column, leaving aside rows with a null (the SQL unique predicate).
//
// The range is sorted by every column as one group, so that equal rows stand
// together and each run of them ends with a mark; a run of two or more rows
// whose first row has no null is a duplicate. The table's own sort keys are
// moved out for the test and put back by pointer, so that restoring them
// cannot fail; on every way out after the range check the table ends as a
// completed test leaves it: marks cleared, the sorting phase closed, its keys
// back (or, on a table that was not sorting, sortMode 0).
#include "foundation/guarded.h"
#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/key_prefixes.h"
#include "order/runs.h"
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
bool RunsAreUnique(TempTableImpl* impl, TovLong lo, TovLong hi) {
  RowDirectory* dir = impl->directory;
  for (RunCursor run(dir, lo, hi, RunCursor::Marks::kClear); run.Valid(); run.Next()) {
    if (run.length() == 1) continue;
    RowDirMoveCursor(dir, run.start());
    if (!HasNullColumn(impl->descriptor, dir->current)) return false;
  }
  return true;
}

// The state of one test, and the way the table is left whatever happens.
// Made once the range is known good: from then on every way out finishes the
// table, so a sorting table's own keys are moved out at once (a table
// sorting without keys keeps none) and always put back.
class UniquenessTest {
 public:
  explicit UniquenessTest(TempTableImpl* impl)
      : impl_(impl), wasSorting_(IsSorting(impl)), saved_(wasSorting_ ? impl->criteria : nullptr) {
    if (wasSorting_) impl_->criteria = nullptr;
  }
  UniquenessTest(const UniquenessTest&) = delete;
  UniquenessTest& operator=(const UniquenessTest&) = delete;
  ~UniquenessTest() { Finish(); }

  // The full-row keys, owned here until the test finishes; null (40968
  // reported) without memory.
  const CTovOrderCriterias* MakeFullRow() {
    fullRow_ = NewFullRowCriteria(impl_->descriptor);
    return fullRow_;
  }

  // Leaves the table as a finished test does. Runs once.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    delete fullRow_;
    fullRow_ = nullptr;
    CloseSortingPhase(impl_);
    if (wasSorting_) {
      delete impl_->criteria;
      impl_->criteria = saved_;
      saved_ = nullptr;
      NewKeysGeneration(impl_);  // prefixes of the full-row sort are stale now
    } else {
      impl_->sortMode = 0;
    }
  }

 private:
  TempTableImpl* impl_;
  const bool wasSorting_;
  CTovOrderCriterias* saved_;  // owned while moved out: the table's own keys
  CTovOrderCriterias* fullRow_ = nullptr;  // owned
  bool finished_ = false;
};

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
        // Whatever way the body leaves, `state` finishes the table first.
        UniquenessTest state(impl);
        if (!TableAccess::CanSort(*this)) return op.Fail(kNoMemory);
        const CTovOrderCriterias* fullRow = state.MakeFullRow();
        if (fullRow == nullptr) return op.Fail(kNoMemory);
        switch (SortRangeIntoRuns(*this, *fullRow, lo, hi)) {
          case RunSort::kSorted:
            break;
          case RunSort::kNotOpened:
            return op.Fail(kNoMemory);  // the sort keys are missing
          default:
            return op.Leave(eTovFalse);
        }
        const bool unique = RunsAreUnique(impl, lo, hi);
        state.Finish();
        return op.Leave(unique ? eTovTrue : eTovFalse);
      },
      [](int code) { return PassOn(code); });
}
