// sumval and avgval: the sum, or the sum divided by the number of values
// taken, of a column over a range, over every non-null value or each distinct
// one (the distinct pass).
//
// Numeric columns (stored as doubles or packed) add up in a CTovDouble;
// year-month and day-time intervals in their own CTovYM or CTovDT
// arithmetic. Every other column is refused with false, after the distinct
// pass has sorted the range when the quantifier asked for it.
//
// The sum is kept apart from `result`, which is assigned once at the end, so
// that a failure never leaves a partial sum there: a visited row that
// getColumn refuses, a sum the host's arithmetic makes null although both
// operands were not (an interval out of range), or a final assignment that
// `result` refuses (a sum its type cannot hold) each make the operation
// false, with `result` untouched and no code; with DISTINCT the table's keys
// and sortMode are then as at entry. With no value taken a numeric
// `result` gets 0 and an interval `result` stays as it was.
#include <memory>
#include <optional>
#include <type_traits>

#include "aggregate/aggregate_entry.h"
#include "aggregate/distinct_pass.h"
#include "foundation/guarded.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

enum class Mean { kSum, kAverage };

// The host's addition for each kind of sum.
void AddTo(CTovDouble& sum, const CTovDouble& v) { sum += v; }
template <typename Interval>
void AddTo(Interval& sum, const Interval& v) {
  sum = sum + v;
}

// A running sum of kind `Sum` (CTovDouble, CTovYM, CTovDT) over the rows it
// is given, each read into `value`, which getColumn fills with a `Sum` (for
// an interval column it checks that `value` is one).
template <typename Sum>
class Accumulation {
 public:
  // A numeric sum starts at 0, which it delivers when no value is taken.
  static constexpr bool kNumeric = std::is_same_v<Sum, CTovDouble>;

  Accumulation(CTovTempTable& table, unsigned column, CTovData* value, ETovBoolean* nullEliminated)
      : table_(table), column_(static_cast<int>(column)), value_(value), nullEliminated_(nullEliminated) {
    if constexpr (kNumeric) sum_ = 0.0;
  }

  // Takes row `row`'s value; false when the operation is to fail.
  bool Take(TovLong row) {
    RowDirMoveCursor(TableAccess::Impl(table_)->directory, row);
    if (table_.getColumn(column_, value_) != eTovTrue) return false;
    if (value_->isNull() == eTovTrue) {
      *nullEliminated_ = eTovTrue;
      return true;
    }
    const Sum& v = static_cast<const Sum&>(*value_);
    if (taken_++ == 0) {
      sum_ = v;
      return true;
    }
    AddTo(sum_, v);
    return sum_.isNull() != eTovTrue;
  }

  // Hands the sum (or the average) to `result`; false when it refuses.
  bool Deliver(Mean mean, CTovData* result) {
    if (taken_ == 0) return !kNumeric || result->assign(&sum_) == eTovTrue;
    if (mean == Mean::kAverage) sum_ = sum_ / taken_;
    return result->assign(&sum_) == eTovTrue;
  }

 private:
  CTovTempTable& table_;
  const int column_;
  CTovData* value_;  // borrowed
  ETovBoolean* nullEliminated_;
  Sum sum_;
  TovLong taken_ = 0;
};

// Visits the range's rows (each distinct value's first row, with a pass),
// then delivers into `result`; false when the operation is to fail. The
// cursor is the caller's to restore.
template <typename Sum>
bool Accumulate(Accumulation<Sum>& acc, DistinctPass* pass, AggregateRange range, Mean mean, CTovData* result) {
  if (!ForEachTakenRow(pass, range, [&](TovLong row) { return acc.Take(row); })) return false;
  return acc.Deliver(mean, result);
}

// The kind of sum a storage class takes.
enum class SumKind { kNumeric, kYearMonth, kDayTime, kNone };
SumKind SumKindOf(std::uint16_t storageClass) {
  switch (storageClass) {
    case kClassDouble:
    case kClassPacked:
      return SumKind::kNumeric;
    case kClassYearMonth:
      return SumKind::kYearMonth;
    case kClassDayTime:
      return SumKind::kDayTime;
    default:
      return SumKind::kNone;
  }
}

using ValuePtr = std::unique_ptr<CTovData>;

// The interval path: the row values are read into a duplicate of `result`
// (so that getColumn checks `result`'s kind), owned here.
template <typename Interval>
GuardedExit<ETovBoolean> SumIntervals(const GuardedOp<ETovBoolean>& op, CTovTempTable& table, unsigned column,
                                      CTovData* result, DistinctPass* pass, AggregateRange range, Mean mean,
                                      ETovBoolean* nullEliminated) {
  ValuePtr value(result->duplicate());
  if (!value) return op.Fail(kNoMemory);
  Accumulation<Interval> acc(table, column, value.get(), nullEliminated);
  const bool delivered = Accumulate(acc, pass, range, mean, result);
  return op.Leave(delivered ? eTovTrue : eTovFalse);
}

ETovBoolean SumOrAverage(CTovTempTable& table, Mean mean, unsigned column, CTovData* result, TovLong from,
                         TovLong to, ETovSetQuant quantifier, ETovBoolean* nullEliminated) {
  TempTableImpl* impl = TableAccess::Impl(table);
  return RunAggregate(
      impl, result, nullEliminated, column, from, to,
      [&](const GuardedOp<ETovBoolean>& op, AggregateRange range) -> GuardedExit<ETovBoolean> {
        // Once made, the pass restores the table on every way out.
        std::optional<DistinctPass> pass;
        if (quantifier == eTovDistinct) {
          pass.emplace(table, column, range);
          const DistinctPass::Sorted sorted = pass->Sort();
          if (sorted != DistinctPass::Sorted::kYes) return UnsortedExit(op, sorted);
        }
        DistinctPass* passPtr = pass ? &*pass : nullptr;
        GuardedExit<ETovBoolean> exit{eTovFalse, true};
        const SumKind kind = SumKindOf(TTabColumn(impl->descriptor, static_cast<int>(column))->storageClass);
        switch (kind) {
          case SumKind::kNumeric: {
            CTovDouble value;
            Accumulation<CTovDouble> acc(table, column, &value, nullEliminated);
            exit = op.Leave(Accumulate(acc, passPtr, range, mean, result) ? eTovTrue : eTovFalse);
            break;
          }
          case SumKind::kYearMonth:
            exit = SumIntervals<CTovYM>(op, table, column, result, passPtr, range, mean, nullEliminated);
            break;
          case SumKind::kDayTime:
            exit = SumIntervals<CTovDT>(op, table, column, result, passPtr, range, mean, nullEliminated);
            break;
          case SumKind::kNone:
            exit = op.Leave(eTovFalse);  // the range stays sorted, its marks cleared
            break;
        }
        // A sum that failed leaves the table as at entry; a column that
        // cannot be summed is still sorted, as a completed pass leaves it.
        if (pass && (exit.value == eTovTrue || kind == SumKind::kNone)) pass->Complete();
        return exit;
      });
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

ETovBoolean CTovTempTable::sumval(unsigned int column, CTovData* result, TovLong from, TovLong to,
                                  ETovSetQuant quantifier, ETovBoolean* nullEliminated) {
  return SumOrAverage(*this, Mean::kSum, column, result, from, to, quantifier, nullEliminated);
}

ETovBoolean CTovTempTable::avgval(unsigned int column, CTovData* result, TovLong from, TovLong to,
                                  ETovSetQuant quantifier, ETovBoolean* nullEliminated) {
  return SumOrAverage(*this, Mean::kAverage, column, result, from, to, quantifier, nullEliminated);
}
