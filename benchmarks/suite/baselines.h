// The C++ baselines: what a program would write by hand over decoded rows.
// Sorts are std::sort over row indices with a comparator on the decoded
// values (nulls first, as every engine of the suite sorts them); distinct
// and set operations are std::unordered_set (and std::unordered_map for the
// ALL forms) over (k, s).
#pragma once

#include <string>
#include <vector>

#include "dataset.h"
#include "measured.h"

namespace bench {

// The sort orders the suite times.
enum class SortOrder {
  kFirstColumn,       // an integer column, nulls first
  kPairBinary,        // (k, s), s in code-unit order
  kPairNoCase,        // (k, s), s with ASCII case folded
  kText,              // s alone, code-unit order
  kAllColumnsMixed,   // (a, b, c, d) of the mixed table
};

// The sort, then a walk reading every column of every row in sorted order.
Measured StdSortQuery(const Table& table, SortOrder order);
// A walk in insertion order, or in the order given (sorted outside the
// clock).
Measured StdScanQuery(const Table& table, const SortOrder* sortedBy);
// std::lower_bound over the (k, s) pairs sorted outside the clock, for each
// row of `keys`, reading the row found.
Measured StdSearchQuery(const Table& table, const Table& keys);
// Whether every (k, s) row is distinct: Outcome rows 1 when it is.
Measured StdAllDistinctQuery(const Table& table);
// The table's rows appended to a std::vector of decoded rows.
Measured StdInsertQuery(const Table& table);
// Projection of the mixed table onto (a, b), in the order of all columns.
Measured StdProjectionQuery(const Table& table);

enum class SetOperation { kDistinct, kUnion, kUnionAll, kExcept, kExceptAll, kIntersect, kIntersectAll };
// The operation's result rows (kDistinct reads `left` alone).
Measured StdSetQuery(SetOperation operation, const Table& left, const Table& right);

// kFive: MIN, MAX, SUM, AVG and COUNT of one query, one result row.
enum class Aggregate { kMin, kMax, kSum, kAvg, kCount, kCountDistinct, kFive };
// The aggregate over the table's column `column`; MIN and MAX of a text
// column in code-unit order.
Measured StdAggregateQuery(Aggregate aggregate, const Table& table, const std::string& column);

}  // namespace bench
