// The search of minval and maxval for the row that holds a column's extreme
// value over a range: the candidate, compared with each later row that is
// not null, is replaced only by a strictly more extreme value, so of equal
// values the lowest-numbered row's is taken.
//
// Two ways give the same row and the same nullEliminated after every row:
// the plain walk (min_max.cc: the null test, then CompareStoredRows of the
// candidate's row against this row), and the scan here, which knows the
// column's class before the first row (aggregate/fast_paths.h says what it
// may call otherwise).
#pragma once

#include "KySqlData.h"
#include "aggregate/aggregate_entry.h"
#include "storage/table_impl.h"

namespace tmptbl {

enum class Extreme { kMin, kMax };

// Whether a row beats the candidate, given the comparison of the candidate
// with it (CompareStoredRows' sign).
constexpr bool Beats(Extreme extreme, int candidateAgainstRow) {
  return extreme == Extreme::kMin ? candidateAgainstRow > 0 : candidateAgainstRow < 0;
}

// What the search gives when no row holds a non-null value.
inline constexpr TovLong kEveryValueNull = -1;
// What it gives for a column of no storage class: no null test can be made.
inline constexpr TovLong kNoNullTest = -2;

// The scan: the row holding the extreme non-null value of column `column`
// over `range`, or kEveryValueNull; sets *nullEliminated for each null met.
// False, with nothing read, for a column whose class it does not know (the
// plain walk answers for it). Host codes pass through, *nullEliminated as
// the rows before left it.
bool ScanForExtreme(const TempTableImpl* impl, Extreme extreme, unsigned column, AggregateRange range,
                    ETovBoolean* nullEliminated, TovLong* best);

}  // namespace tmptbl
