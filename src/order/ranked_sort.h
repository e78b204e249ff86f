// The table's own sort of a group it has ranked whole: the group-wise sort
// of an object that is exactly a CTovTempTable (no derived class that could
// watch compare, exchange, PairOrder, setbounds or getbounds) over a group
// whose every position has its rank (RankGroup, order/tie_ranks.h) needs
// none of those virtual calls, and no row read:
//
//  - Where no caller can tell which of two equal rows stands where (no two
//    positions share a rank; or every run of equal ranks holds rows equal
//    in every byte the row format writes, and no other table holds a handle
//    on the rows' arena, so none can reach a row to tell it from its twin),
//    the ranked order is applied as it is: the one sorted order there is.
//  - Everywhere else the engine's own algorithm (order/wave_sort_impl.h, the
//    very templates utl_WaveOrderM runs) is replayed over the ranks, inline,
//    with the engine's stacks: its every decision is the one it would make
//    through the table's calls, so every position ends holding the physical
//    row it would hold.
// Then the permutation moves the directory entries (each position keeping
// its mark), the prefixes and the ranks, the cursor's row follows its
// place as exchange has it, and in the reporting mode each run end is
// marked as the table's setbounds marks it.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "tmptbl/CTovOrder.h"

namespace tmptbl {

// Sorts the group s..e of `engine` as above, when `engine` is exactly a
// table with its stacks and its prefixes ranked that group whole; with
// `reportRuns` also marks every run end and lowers *firstRun to the start of
// the first run of two or more rows. False, nothing done, otherwise: the
// engine sorts the group its own way.
bool SortGroupByRanks(CTovOrder& engine, TovLong s, TovLong e, bool reportRuns, std::int64_t* firstRun);

// Whether the table's own sort may be used at all (tests turn it off to
// compare; on by default), and, of it, the direct application of the ranked
// order where no caller can tell (off: the replay everywhere).
void EnableRankedSort(bool on);
void EnableRankedOrderApplied(bool on);

// For tests: how many groups the calling thread's sorts ordered each way.
struct RankedSortCounts {
  std::int64_t inOrder = 0;   // already in order: nothing moved
  std::int64_t reversed = 0;  // in reverse order: reversed
  std::int64_t applied = 0;   // the ranked order applied
  std::int64_t replayed = 0;  // the engine's algorithm replayed over the ranks
};
RankedSortCounts& RankedSortCountsOfThisThread();

}  // namespace tmptbl
