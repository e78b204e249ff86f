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
#include "aggregate/class_constant.h"
#include "aggregate/distinct_pass.h"
#include "aggregate/fast_paths.h"
#include "foundation/guarded.h"
#include "foundation/report.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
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

// Where the rows of a numeric sum are read: a CTovDouble of its own, whose
// calls name CTovDouble's own operations (qualified, so not dispatched: the
// object's type is known), one virtual call fewer a row each.
class OwnDouble {
 public:
  CTovData& data() { return value_; }
  bool IsNull() const { return value_.CTovDouble::isNull() == eTovTrue; }
  ETovBoolean Assign(const CTovData* source) { return value_.CTovDouble::assign(source); }

 private:
  CTovDouble value_;
};

// Where the rows of an interval sum are read: the working value, a
// duplicate of `result` of whatever type that is (borrowed).
class WorkingValue {
 public:
  explicit WorkingValue(CTovData& value) : value_(value) {}
  CTovData& data() { return value_; }
  bool IsNull() const { return value_.isNull() == eTovTrue; }
  ETovBoolean Assign(const CTovData* source) { return value_.assign(source); }

 private:
  CTovData& value_;
};

// A running sum of kind `Sum` (CTovDouble, CTovYM, CTovDT) over the values
// read into `Row` (OwnDouble or WorkingValue) one row after another.
template <typename Sum, typename Row>
class Accumulation {
 public:
  // A numeric sum starts at 0, which it delivers when no value is taken.
  static constexpr bool kNumeric = std::is_same_v<Sum, CTovDouble>;

  Accumulation(Row row, ETovBoolean* nullEliminated) : row_(row), nullEliminated_(nullEliminated) {
    if constexpr (kNumeric) sum_ = 0.0;
  }

  Row& row() { return row_; }

  // A null value, known from its stored row: what Add does for it.
  void NoteNull() { *nullEliminated_ = eTovTrue; }

  // Takes the value just read into row(); false when the operation is to
  // fail.
  bool Add() {
    if (row_.IsNull()) {
      NoteNull();
      return true;
    }
    const Sum& v = static_cast<const Sum&>(row_.data());
    if (taken_++ == 0) {
      sum_ = v;
      return true;
    }
    AddTo(sum_, v);
    return sum_.Sum::isNull() != eTovTrue;  // sum_ is a Sum itself
  }

  // Hands the sum (or the average) to `result`; false when it refuses.
  bool Deliver(Mean mean, CTovData* result) {
    if (taken_ == 0) return !kNumeric || result->assign(&sum_) == eTovTrue;
    if (mean == Mean::kAverage) sum_ = sum_ / taken_;
    return result->assign(&sum_) == eTovTrue;
  }

 private:
  Row row_;
  ETovBoolean* nullEliminated_;
  Sum sum_;
  TovLong taken_ = 0;
};

// The plain way to take row `row`: the cursor moved onto it, getColumn (for
// an interval column it checks that the value is one), then Add.
template <typename Sum, typename Row>
bool TakeThroughCursor(Accumulation<Sum, Row>& acc, CTovTempTable& table, unsigned column, TovLong row) {
  RowDirMoveCursor(TableAccess::Impl(table)->directory, row);
  if (table.getColumn(static_cast<int>(column), &acc.row().data()) != eTovTrue) return false;
  return acc.Add();
}

// The fast way, for a column of class kClass (1, 2, 3 or 9): the stored row
// read in place as getColumn reads it, a null from its marker without a host
// call, a packed value unpacked once and assigned.
template <std::uint16_t kClass, typename Sum, typename Row>
bool TakeStored(Accumulation<Sum, Row>& acc, const ColumnDesc& column, const unsigned char* row) {
  if constexpr (kClass == kClassPacked) {
    UnpackStoredValue(column, row, column.prototype);
    if (acc.row().Assign(column.prototype) != eTovTrue) return false;
  } else {
    const unsigned char* slot = row + column.offset;
    if (SlotIsNull(kClass, slot)) {
      acc.NoteNull();
      return true;
    }
    if (ReadFixedSlot(kClass, slot, &acc.row().data()) != eTovTrue) return false;
  }
  return acc.Add();
}

// Visits the range's rows (each distinct value's first row, with a pass),
// then delivers into `result`; false when the operation is to fail. The
// cursor is the caller's to restore. The fast path makes getColumn's check
// of the value's type once, before the first row, where the plain way makes
// it at every row: reading into the value does not change its type.
template <typename Sum, typename Row>
bool Accumulate(Accumulation<Sum, Row>& acc, CTovTempTable& table, unsigned column, DistinctPass* pass,
                AggregateRange range, Mean mean, CTovData* result) {
  const TempTableImpl* impl = TableAccess::Impl(table);
  const RowDirectory* dir = impl->directory;
  const ColumnDesc& desc = *TTabColumn(impl->descriptor, static_cast<int>(column));
  bool taken = false;
  if (!AggregateFastPaths()) {
    taken = ForEachTakenRow(pass, dir, range, [&](TovLong row) { return TakeThroughCursor(acc, table, column, row); });
  } else if (!ValueOfClass(acc.row().data(), desc.storageClass)) {
    ReportCode(kBadArgument);
  } else {
    WithClassConstant(desc.storageClass, [&](auto k) {
      constexpr std::uint16_t kClass = decltype(k)::value;
      if constexpr (kClass == kClassDouble || kClass == kClassYearMonth || kClass == kClassDayTime ||
                    kClass == kClassPacked) {
        taken = ForEachTakenRow(pass, dir, range,
                                [&](TovLong row) { return TakeStored<kClass>(acc, desc, RowDirAddress(dir, row)); });
      }
    });
  }
  return taken && acc.Deliver(mean, result);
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
  Accumulation<Interval, WorkingValue> acc(WorkingValue(*value), nullEliminated);
  const bool delivered = Accumulate(acc, table, column, pass, range, mean, result);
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
            Accumulation<CTovDouble, OwnDouble> acc(OwnDouble(), nullEliminated);
            exit = op.Leave(Accumulate(acc, table, column, passPtr, range, mean, result) ? eTovTrue : eTovFalse);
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
