// count: the number of non-null values of a column over a range, or with the
// distinct quantifier the number of distinct non-null values (one per run of
// the distinct pass).
//
// The null test reads the stored row in place (a packed value is unpacked
// into the column's prototype); no data value is built. Counting every value
// of a column with a null marker (classes 1 to 8) reads the markers alone,
// in one loop made for the column's class (the fast path; the plain way
// tests row after row through StoredValueIsNull, to the same count). The
// count is kept in the caller's variable from 0 on, so after a failure it
// holds the count reached.
#include <cstdint>
#include <optional>

#include "aggregate/aggregate_entry.h"
#include "aggregate/class_constant.h"
#include "aggregate/distinct_pass.h"
#include "aggregate/fast_paths.h"
#include "aggregate/range_walk.h"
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

// Counts the range's values of a column of class kClass, which keeps its
// null marker in the slot: no host call, so nothing can stop the loop and
// the count is written once at the end.
template <std::uint16_t kClass>
void CountByMarkers(const RowDirectory* dir, const ColumnDesc& column, AggregateRange range, TovLong* result,
                    ETovBoolean* nullEliminated) {
  TovLong values = 0;
  bool nullMet = false;
  ForEachRowAhead(dir, range, [&](TovLong, const unsigned char* row) {
    const bool null = SlotIsNull(kClass, row + column.offset);
    values += null ? 0 : 1;
    nullMet |= null;
    return true;
  });
  *result += values;
  if (nullMet) *nullEliminated = eTovTrue;
}

// The fast path of a count of every value: true when it counted, false
// (nothing read) for a class whose null test takes the host.
bool CountMarkers(const RowDirectory* dir, const ColumnDesc& column, AggregateRange range, TovLong* result,
                  ETovBoolean* nullEliminated) {
  bool counted = false;
  WithClassConstant(column.storageClass, [&](auto k) {
    constexpr std::uint16_t kClass = decltype(k)::value;
    if constexpr (HasNullMarker(kClass)) {
      CountByMarkers<kClass>(dir, column, range, result, nullEliminated);
      counted = true;
    }
  });
  return counted;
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
                        if (quantifier != eTovDistinct && AggregateFastPaths() &&
                            CountMarkers(dir, desc, range, result, nullEliminated)) {
                          return op.Leave(eTovTrue);
                        }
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
                        const bool counted = ForEachTakenRow(pass ? &*pass : nullptr, dir, range, countRow);
                        if (counted && pass) pass->Complete();
                        return op.Leave(counted ? eTovTrue : eTovFalse);
                      });
}
