// The aggregates' fast paths: the same answers as the plain walk (the cursor
// moved to each row, getColumn, CompareStoredRows), by a walk over the
// stored rows in place that knows the column's class before the first row.
//
// What stays the same, whatever path runs: each result, nullEliminated as it
// stands after every row (also when a code stops the walk), the count reached,
// the rows visited and the order the values are added in, the row a MIN or
// MAX picks (the lowest-numbered of equal extremes, spelled as stored), the
// table's state, the codes and the account calls. What may change is only
// which host calls are made: a null read from its marker calls nobody; a
// packed value is unpacked once for its null test and its comparison; the
// candidate of a MIN or MAX stays unpacked in one of the column's two
// prototypes while rows are read into the other, so that a minimum asks
// isGreater alone. A column of a class outside 1 to 9 takes the plain walk,
// which answers for it.
#pragma once

namespace tmptbl {

// Whether the aggregates take their fast paths (tests turn them off to
// compare; on by default).
bool AggregateFastPaths();
void EnableAggregateFastPaths(bool on);

}  // namespace tmptbl
