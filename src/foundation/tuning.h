// The tuning constants of the speed code, in one place, each with its reason.
// None of them changes what a caller can see: each only decides how much
// work is done ahead, or from what size a faster way pays. They are measured
// with the benchmarks (benchmarks/), not by tests; change one, measure again.
#pragma once

#include <cstdint>

namespace tmptbl {

// --- Fetching ahead ---------------------------------------------------------
// Sorted rows lie at random addresses; walks ask for a row's cache lines a
// few steps before they read it, so that the misses overlap.

// Rows a forward walk fetches ahead of the row it reads (the cursor's Next,
// run walks, the run report, the ranking's walk over its sorted positions,
// the key search's walk back): far enough for the memory to answer before
// the walk gets there, near enough that the lines are still in the cache
// when it does.
inline constexpr std::int64_t kRowsFetchedAhead = 16;

// Rows fetched either side of a prefix tie in the key search: more than an
// ordinary run of equal keys holds, few enough that a long run of ties costs
// little.
inline constexpr std::int32_t kTiedRowsFetched = 8;

// Positions left to the key search's bisection when it fetches all their
// prefixes and directory entries at once: its last steps would otherwise
// read them one after another.
inline constexpr std::int32_t kFinalStretch = 64;

// Prefixes and directory entries are 8 bytes: 8 to a 64-byte cache line.
inline constexpr std::int32_t kEntriesPerLine = 8;

// --- Key prefixes and tie ranks ---------------------------------------------

// Groups smaller than this are sorted the full way: building prefixes would
// cost more than it saves.
inline constexpr std::int32_t kPrefixMinRows = 16;

// Groups smaller than this are not ranked: their sort is short anyway.
inline constexpr std::int64_t kRankMinRows = 64;

// Positions sampled to tell whether a group has ties worth ranking: any tie
// in a sample this large means a large share of tied rows in the group.
inline constexpr std::int64_t kTieSample = 2048;

// Runs of tied positions that the ranking's merge sort orders by insertion
// before merging them.
inline constexpr std::int64_t kInsertionRun = 8;

}  // namespace tmptbl
