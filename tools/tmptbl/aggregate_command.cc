// agg: one of the library's aggregates over a column, printed as one line
// `value,null_eliminated`. min and max give the column's own value (an empty
// field when every value is NULL); count an integer; sum of an int column an
// integer, of a float column a float, avg a float; interval columns sum and
// average as intervals. A range without a non-null value sums to 0, the
// library's rule, and a table without rows is answered the same way without
// asking the library (which takes no table that holds no rows).
#include <cmath>
#include <string>

#include "KySqlDataText.h"
#include "commands.h"
#include "keys.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

enum class AggregateFn { kMin, kMax, kSum, kAvg, kCount };

AggregateFn ParseFn(const std::string& name) {
  if (name == "min") return AggregateFn::kMin;
  if (name == "max") return AggregateFn::kMax;
  if (name == "sum") return AggregateFn::kSum;
  if (name == "avg") return AggregateFn::kAvg;
  if (name == "count") return AggregateFn::kCount;
  throw UsageError("--fn " + name + ": expected min, max, sum, avg or count");
}

bool IsInterval(ColumnType type) { return type == ColumnType::kYm || type == ColumnType::kDt; }

bool Addable(ColumnType type) {
  return type == ColumnType::kInt || type == ColumnType::kFloat || IsInterval(type);
}

// The type the value of `fn` over a column of `type` is written as.
ColumnType ResultType(AggregateFn fn, ColumnType type) {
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

// The library adds numbers as doubles, which hold every integer only up to
// 2^53. Whether an int column's sum over rows from..to stays within that at
// every step: the count of values times the largest magnitude bounds every
// partial sum.
bool IntSumIsExact(CTovTempTable& table, int column, TovLong from, TovLong to) {
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  double largest = 0;
  double values = 0;
  for (TovLong row = from; row <= to; ++row) {
    CTovInteger value;
    if (table.Absolute(row) != eTovTrue || table.getColumn(column, &value) != eTovTrue) return false;
    if (value.isNull() == eTovTrue) continue;
    const double magnitude = std::fabs(static_cast<double>(value.getValue()));
    if (magnitude > largest) largest = magnitude;
    ++values;
  }
  return values * largest < kExactLimit;
}

}  // namespace

int Aggregate(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
              RunStats& stats) {
  LoadedTable& t = tables[0];
  const AggregateFn fn = ParseFn(call.fn);
  const int index = ResolveColumn(t.columns, call.column, "--column");
  const ColumnSpec& column = t.columns[static_cast<std::size_t>(index)];
  if ((fn == AggregateFn::kSum || fn == AggregateFn::kAvg) && !Addable(column.type)) {
    throw UsageError("--fn " + call.fn + " adds numbers and intervals; column '" + column.name +
                     "' is " + ColumnTypeName(column.type));
  }
  const TovLong rows = t.table->getRowQty();
  RowRange range{0, rows - 1};
  if (!call.rows.empty()) range = ParseRowRange(call.rows, rows);
  const ETovSetQuant quantifier = call.distinct ? eTovDistinct : eTovAll;
  const ColumnType resultType = ResultType(fn, column.type);
  ValuePtr result;
  if (fn == AggregateFn::kMin || fn == AggregateFn::kMax) {
    result = NewValue(resultType);
    if (result == nullptr) throw kTovNoMemory;
  } else if (fn != AggregateFn::kCount) {
    result = Zero(resultType);
  }
  TovLong counted = 0;
  ETovBoolean nullEliminated = eTovFalse;
  stats.StartOperation();
  if (rows > 0) {
    const auto col = static_cast<unsigned>(index);
    const auto from = static_cast<TovLong>(range.from);
    const auto to = static_cast<TovLong>(range.to);
    CTovTempTable& table = *t.table;
    ETovBoolean done = eTovFalse;
    switch (fn) {
      case AggregateFn::kMin:
        done = table.minval(col, result.get(), from, to, &nullEliminated);
        break;
      case AggregateFn::kMax:
        done = table.maxval(col, result.get(), from, to, &nullEliminated);
        break;
      case AggregateFn::kCount:
        done = table.count(col, &counted, from, to, quantifier, &nullEliminated);
        break;
      case AggregateFn::kSum:
        if (column.type == ColumnType::kInt && !IntSumIsExact(table, index, from, to)) {
          // Never print a rounded sum as if it were the exact one.
          throw Refused("sum column '" + column.name + "' exactly: the library adds numbers as doubles, " +
                        "which hold every integer only up to 2^53");
        }
        done = table.sumval(col, result.get(), from, to, quantifier, &nullEliminated);
        break;
      case AggregateFn::kAvg:
        done = table.avgval(col, result.get(), from, to, quantifier, &nullEliminated);
        break;
    }
    if (done != eTovTrue) {
      // The one refusal a well-formed call meets: a sum that no int holds.
      const bool intSum = fn == AggregateFn::kSum && column.type == ColumnType::kInt;
      throw Refused("take the " + call.fn + " of column '" + column.name + "'" +
                    (intSum ? " (a sum beyond the 64-bit range of an int is refused)" : ""));
    }
  }
  stats.EndOperation(1);
  if (fn == AggregateFn::kCount) {
    out.Raw(std::to_string(counted));
  } else {
    out.Field(*result, resultType);
  }
  out.Raw(nullEliminated == eTovTrue ? "true" : "false");
  out.EndLine();
  return kExitOk;
}

}  // namespace tbltool
