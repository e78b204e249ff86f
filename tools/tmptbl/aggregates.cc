// The aggregates through the library's calls. An int column's sum is asked
// of the library as a double. It is exact when the range's row count times
// the column's largest magnitude stays below 2^53 (no partial sum can then
// be rounded); otherwise it is checked against the exact sum of the same
// values (each distinct value once with --distinct), taken in 128-bit
// integers: printed when the two agree, refused when the double is rounded.
#include "aggregates.h"

#include <algorithm>
#include <cmath>

#include "KySqlDataText.h"
#include "commands.h"
#include "keys.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

// Sums of up to 33,553,920 values of 64 bits stay within 89 bits.
__extension__ typedef __int128 ExactSum;

AggregateFn ParseFn(const std::string& name) {
  if (name == "min") return AggregateFn::kMin;
  if (name == "max") return AggregateFn::kMax;
  if (name == "sum") return AggregateFn::kSum;
  if (name == "avg") return AggregateFn::kAvg;
  if (name == "count") return AggregateFn::kCount;
  throw UsageError("--fn " + name + ": expected min, max, sum, avg or count");
}

bool IsInterval(ColumnType type) { return type == ColumnType::kYm || type == ColumnType::kDt; }

// MakeSpec turns sum and avg away for the remaining types, so Zero is only asked for a number or
// an interval.
bool Addable(ColumnType type) {
  return type == ColumnType::kInt || type == ColumnType::kFloat || IsInterval(type);
}

// The type the value of `fn` over a column of `type` is written as.
ColumnType ResultType(AggregateFn fn, ColumnType type) {
  if (fn == AggregateFn::kCount) return ColumnType::kInt;
  // The mean of ints can have a fraction, so it is written as a float; the mean of intervals stays
  // an interval of the same type.
  if (fn == AggregateFn::kAvg && !IsInterval(type)) return ColumnType::kFloat;
  return type;
}

// A sum or average starts from zero: what a range of NULLs leaves it at.
ValuePtr Zero(ColumnType type) {
  ValuePtr value = NewValue(type);
  if (value == nullptr) throw kTovNoMemory;
  const std::string zero = type == ColumnType::kYm   ? "0-00"
                           : type == ColumnType::kDt ? "0 00:00:00"
                                                     : "0";
  if (TovValueFromText(value.get(), zero.data(), zero.size()) != eTovTrue) throw kTovNoMemory;
  return value;
}

// The slot min and max write their result to. EmptyAggregate hands it out unfilled, as the answer
// for a table without rows.
ValuePtr NullOf(ColumnType type) {
  ValuePtr value = NewValue(type);
  if (value == nullptr) throw kTovNoMemory;
  return value;
}

const char* FnName(AggregateFn fn) {
  switch (fn) {
    case AggregateFn::kMin: return "min";
    case AggregateFn::kMax: return "max";
    case AggregateFn::kSum: return "sum";
    case AggregateFn::kAvg: return "avg";
    case AggregateFn::kCount: return "count";
  }
  return "?";
}

AggregateSpec MakeSpec(const std::vector<ColumnSpec>& table, AggregateFn fn,
                       const std::string& column, bool distinct) {
  const std::string fnName = FnName(fn);
  if (column == "*") {
    if (fn != AggregateFn::kCount) {
      throw UsageError("--column * counts the rows: it goes with --fn count, not " + fnName);
    }
    // Column -1 marks a count of rows. It names no real column, so later code tests for it before
    // using the index, and `distinct` is dropped because rows are counted whatever they hold.
    return AggregateSpec{fn, -1, false, "count(*)", ColumnSpec{"*", ColumnType::kInt},
                         ColumnType::kInt};
  }
  const int index = ResolveColumn(table, column, "--column");
  const ColumnSpec& source = table[static_cast<std::size_t>(index)];
  if ((fn == AggregateFn::kSum || fn == AggregateFn::kAvg) && !Addable(source.type)) {
    throw UsageError("--fn " + fnName + " adds numbers and intervals; column '" + source.name +
                     "' is " + ColumnTypeName(source.type));
  }
  // DISTINCT changes nothing for min and max, and is not named there.
  const bool named = distinct && fn != AggregateFn::kMin && fn != AggregateFn::kMax;
  return AggregateSpec{fn, index, distinct,
                       fnName + "(" + (named ? "DISTINCT " : "") + source.name + ")", source,
                       ResultType(fn, source.type)};
}

// The exact sum of an int column over from..to (each distinct value once).
ExactSum ExactIntSum(CTovTempTable& table, unsigned column, TovLong from, TovLong to,
                     bool distinct) {
  // Filled only for a distinct sum, which then holds 8 bytes for each non-null row of the range; a
  // plain sum needs no such memory.
  std::vector<std::int64_t> values;
  ExactSum sum = 0;
  CTovInteger value;
  // Both ends are included. The loop moves the table's current row, so a caller cannot count on
  // its position afterwards.
  for (TovLong row = from; row <= to; ++row) {
    if (table.Absolute(row) != eTovTrue || table.getColumn(static_cast<int>(column), &value) != eTovTrue) {
      throw Refused("read a row");
    }
    // NULLs add nothing, so this total covers the same values as the library's sum that it is
    // compared with.
    if (value.isNull() == eTovTrue) continue;
    if (distinct) {
      values.push_back(value.getValue());
    } else {
      sum += value.getValue();
    }
  }
  if (distinct) {
    std::sort(values.begin(), values.end());
    // std::unique drops only neighbours that are equal, so the sort must come first: 5, 3, 5
    // becomes 3, 5, 5, then 3, 5, and the sum is 8.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (std::int64_t v : values) sum += v;
  }
  return sum;
}

// Whether a double is exactly the integer `exact`.
bool Equals(double d, ExactSum exact) {
  constexpr double kBeyondAnySum = 0x1p100;
  // The order matters: infinities, NaN and anything from 2^100 up are turned away before the cast
  // below, which is undefined for a double that does not fit 128 bits. The floor test stops 2.5
  // from being cut to 2 and passing as equal.
  if (!std::isfinite(d) || std::fabs(d) >= kBeyondAnySum || d != std::floor(d)) return false;
  return static_cast<ExactSum>(d) == exact;
}

// Raises its own errors instead of returning a status. `nullEliminated` is filled by the library's
// call; the exact pass only checks the sum.
std::int64_t IntSum(CTovTempTable& table, const AggregateSpec& spec, TovLong from, TovLong to,
                    ETovBoolean* nullEliminated) {
  const auto column = static_cast<unsigned>(spec.column);
  CTovDouble sum;
  if (table.sumval(column, &sum, from, to, spec.distinct ? eTovDistinct : eTovAll, nullEliminated) !=
      eTovTrue) {
    throw Refused("take the sum of column '" + spec.source.name + "'");
  }
  constexpr double kExactLimit = 0x1p53;
  const double rows = static_cast<double>(to) - from + 1;
  // The product is taken in doubles, so it cannot overflow an integer. 1,000 rows of at most
  // 1,000,000 give 10^9, far below 2^53, and return at once; 33,553,920 rows of at most 10^9 give
  // about 3.4 * 10^16 and take the exact pass. Without largestKnown the bound means nothing, so
  // that case takes the exact pass too.
  if (spec.largestKnown && rows * static_cast<double>(spec.largestInt) < kExactLimit) {
    return static_cast<std::int64_t>(sum.getValue());
  }
  const ExactSum exact = ExactIntSum(table, column, from, to, spec.distinct);
  // For the values 2^53 and 1 the exact sum is 9007199254740993, which no double holds, so the
  // command fails here.
  if (!Equals(sum.getValue(), exact)) {
    // Never print a rounded sum as if it were the exact one.
    throw CommandFailure{kExitFailed,
                         "the sum of column '" + spec.source.name +
                             "' is not exact: the library adds numbers as doubles, which hold "
                             "every integer only up to 2^53, and its sum is rounded",
                         false};
  }
  // A sum can be exact as a double and still not fit: 2^62 twice is 2^63, one more than INT64_MAX.
  // The cast below relies on this test.
  if (exact > INT64_MAX || exact < INT64_MIN) {
    throw CommandFailure{kExitFailed,
                         "the sum of column '" + spec.source.name +
                             "' is beyond the 64-bit range of an int",
                         false};
  }
  return static_cast<std::int64_t>(exact);
}

}  // namespace

std::vector<AggregateSpec> ParseAggregates(const std::vector<ColumnSpec>& table,
                                           const std::vector<std::uint64_t>& largestInt,
                                           const std::vector<std::string>& fns,
                                           const std::vector<std::string>& columns,
                                           bool distinct) {
  // The longer list sets how many results there are. min and max with the one column price give
  // min(price) and max(price); two functions with three columns are refused.
  const std::size_t pairs = std::max(fns.size(), columns.size());
  if (fns.empty() || columns.empty() ||
      (fns.size() != columns.size() && fns.size() != 1 && columns.size() != 1)) {
    throw UsageError("--fn given " + std::to_string(fns.size()) + " times and --column " +
                     std::to_string(columns.size()) +
                     " times: give them in pairs, or one of either for all of the other");
  }
  std::vector<AggregateSpec> specs;
  for (std::size_t k = 0; k < pairs; ++k) {
    // A list of one is reused for every pair; otherwise both lists are read at the same position.
    const std::string& fn = fns[fns.size() == 1 ? 0 : k];
    const std::string& column = columns[columns.size() == 1 ? 0 : k];
    specs.push_back(MakeSpec(table, ParseFn(fn), column, distinct));
    AggregateSpec& spec = specs.back();
    // Column -1 must not index the list. A spec without an entry in largestInt keeps its
    // largestKnown as MakeSpec left it.
    if (spec.column >= 0 && static_cast<std::size_t>(spec.column) < largestInt.size()) {
      spec.largestInt = largestInt[static_cast<std::size_t>(spec.column)];
      spec.largestKnown = true;
    }
  }
  return specs;
}

AggregateValue ComputeAggregate(CTovTempTable& table, const AggregateSpec& spec, TovLong from,
                                TovLong to) {
  AggregateValue result;
  const ETovSetQuant quantifier = spec.distinct ? eTovDistinct : eTovAll;
  const auto column = static_cast<unsigned>(spec.column);
  ETovBoolean nullEliminated = eTovFalse;
  ETovBoolean done = eTovTrue;
  switch (spec.fn) {
    case AggregateFn::kCount:
      result.isInteger = true;
      if (spec.column < 0) {
        // Both ends count, so rows 3 to 7 are 5. Returning here keeps the -1, by now cast to
        // unsigned, away from the library.
        result.integer = static_cast<std::int64_t>(to) - from + 1;
        return result;
      } else {
        TovLong counted = 0;
        done = table.count(column, &counted, from, to, quantifier, &nullEliminated);
        result.integer = counted;
      }
      break;
    case AggregateFn::kMin:
      result.value = NullOf(spec.resultType);
      done = table.minval(column, result.value.get(), from, to, &nullEliminated);
      break;
    case AggregateFn::kMax:
      result.value = NullOf(spec.resultType);
      done = table.maxval(column, result.value.get(), from, to, &nullEliminated);
      break;
    case AggregateFn::kSum:
      if (spec.source.type == ColumnType::kInt) {
        result.isInteger = true;
        // `done` stays eTovTrue on this path because IntSum throws when the library refuses, so
        // the test after the switch concerns the other calls.
        result.integer = IntSum(table, spec, from, to, &nullEliminated);
      } else {
        result.value = Zero(spec.resultType);
        done = table.sumval(column, result.value.get(), from, to, quantifier, &nullEliminated);
      }
      break;
    case AggregateFn::kAvg:
      result.value = Zero(spec.resultType);
      done = table.avgval(column, result.value.get(), from, to, quantifier, &nullEliminated);
      break;
  }
  // One test serves every call above; a refused call throws, and its half-filled result is never
  // returned.
  if (done != eTovTrue) {
    throw Refused("take the " + std::string(FnName(spec.fn)) + " of column '" + spec.source.name + "'");
  }
  result.nullEliminated = nullEliminated == eTovTrue;
  return result;
}

AggregateValue EmptyAggregate(const AggregateSpec& spec) {
  AggregateValue result;
  // Integer results are chosen as in ComputeAggregate, count and the sum of an int column, so an
  // empty table is written in the same form as a filled one.
  if (spec.fn == AggregateFn::kCount ||
      (spec.fn == AggregateFn::kSum && spec.source.type == ColumnType::kInt)) {
    result.isInteger = true;
  } else if (spec.fn == AggregateFn::kMin || spec.fn == AggregateFn::kMax) {
    result.value = NullOf(spec.resultType);
  } else {
    result.value = Zero(spec.resultType);
  }
  return result;
}

void WriteAggregate(CsvWriter& out, const AggregateSpec& spec, const AggregateValue& value) {
  // isInteger tells which member holds the result. For integer results `value` is never set, so it
  // must not be dereferenced before this test.
  if (value.isInteger) {
    out.Raw(std::to_string(value.integer));
  } else {
    out.Field(*value.value, spec.resultType);
  }
}

}  // namespace tbltool
