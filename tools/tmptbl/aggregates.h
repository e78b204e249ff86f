// The aggregates of agg: which the options ask for (--fn and --column pairs)
// and the library's value of each over a range of rows (minval, maxval,
// count, sumval, avgval), or a range's row count for count(*).
//
// Values: min and max in the column's own type (NULL when every value is);
// count an int; sum of an int column an int, of a float column a float; avg
// a float; interval columns sum and average as intervals. A range without a
// non-null value sums to 0, the library's rule. The library adds numbers as
// doubles; an int sum is printed exact, and refused (exit 1) only when the
// double the library gives is not the exact sum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "column_type.h"
#include "csv_writer.h"
#include "tmptbl/CTovTempTable.h"

namespace tbltool {

enum class AggregateFn { kMin, kMax, kSum, kAvg, kCount };

struct AggregateSpec {
  AggregateFn fn;
  int column;       // -1: count(*), the rows
  bool distinct;    // each distinct value once (sum, avg, count)
  std::string name;     // the output column's: sum(price), count(DISTINCT c)
  ColumnSpec source;    // the column aggregated (for count(*): none)
  ColumnType resultType;
  // An int column's largest magnitude, when known (LoadedTable::largestInt):
  // a range whose row count times it stays below 2^53 sums exactly in
  // doubles, and its sum needs no second reading.
  std::uint64_t largestInt = 0;
  bool largestKnown = false;
};

// The aggregates that `fns` and `columns` ask for: pairs in order, or one
// of either applied to each of the other (--fn sum --fn avg --column x).
// `count` takes the column `*` for the rows. Usage errors as CommandFailure.
// `largestInt` is the table's LoadedTable::largestInt (empty: unknown).
std::vector<AggregateSpec> ParseAggregates(const std::vector<ColumnSpec>& table,
                                           const std::vector<std::uint64_t>& largestInt,
                                           const std::vector<std::string>& fns,
                                           const std::vector<std::string>& columns,
                                           bool distinct);

// One aggregate over rows from..to (from <= to, within the table, which
// holds rows).
struct AggregateValue {
  ValuePtr value;           // min, max, sum, avg (a null value: no value)
  std::int64_t integer = 0; // count, and an int column's sum
  bool isInteger = false;
  bool nullEliminated = false;
};

AggregateValue ComputeAggregate(CTovTempTable& table, const AggregateSpec& spec, TovLong from,
                                TovLong to);
// The aggregate of no rows: what the library gives for a range of NULLs.
AggregateValue EmptyAggregate(const AggregateSpec& spec);

void WriteAggregate(CsvWriter& out, const AggregateSpec& spec, const AggregateValue& value);

}  // namespace tbltool
