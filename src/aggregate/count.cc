// count: the number of non-null values of a column over a range, or with the
// distinct quantifier the number of distinct non-null values (one per run of
// the distinct pass).
//
// The null test reads the stored row in place (a packed value is unpacked
// into the column's prototype); no data value is built. The count is kept in
// the caller's variable from 0 on, so after a failure it holds the count
// reached.
#include <optional>

#include "aggregate/aggregate_entry.h"
#include "aggregate/distinct_pass.h"
#include "foundation/guarded.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

// Counts one row's value into *result, or notes its null; false when the
// null test cannot be made.
bool CountRow(const ColumnDesc& column, const unsigned char* row, TovLong* result, ETovBoolean* nullEliminated) {
  switch (StoredValueIsNull(column, row)) {
    case eTovFalse:
      ++*result;
      return true;
    case eTovTrue:
      *nullEliminated = eTovTrue;
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

ETovBoolean CTovTempTable::count(unsigned int column, TovLong* result, TovLong from, TovLong to,
                                 ETovSetQuant quantifier, ETovBoolean* nullEliminated) {
  TempTableImpl* impl = impl_;
  return RunAggregate(impl, result, nullEliminated, column, from, to,
                      [&](const GuardedOp<ETovBoolean>& op, AggregateRange range) {
                        *result = 0;
                        const ColumnDesc& desc = *TTabColumn(impl->descriptor, static_cast<int>(column));
                        RowDirectory* dir = impl->directory;
                        auto countRow = [&](TovLong i) {
                          return CountRow(desc, RowDirAddress(dir, i), result, nullEliminated);
                        };
                        // Once made, the pass restores the table on every way out.
                        std::optional<DistinctPass> pass;
                        if (quantifier == eTovDistinct) {
                          pass.emplace(*this, column, range);
                          const DistinctPass::Sorted sorted = pass->Sort();
                          if (sorted != DistinctPass::Sorted::kYes) return UnsortedExit(op, sorted);
                        }
                        const bool counted = ForEachTakenRow(pass ? &*pass : nullptr, range, countRow);
                        if (counted && pass) pass->Complete();
                        return op.Leave(counted ? eTovTrue : eTovFalse);
                      });
}
