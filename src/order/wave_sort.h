// The in-place sort behind CTovOrder::utl_WaveOrderM, and the sorting network
// behind PrimeOrder.
//
// Call order, for a range [lo, hi] of six positions or more: cycles of
//   W1 frame    the two outer pairs at each end start a left and a right run;
//   W2 wave     pairs are taken in from both ends while the runs stay ordered;
//   W3 close    the last two or three positions join the core: finished;
//   W4 partition  (when a run collapses in W2) a quicksort split of the rest;
//   W5 split    parts of up to five positions are sorted by the network, the
//               larger of two parts that need a cycle waits on the stack.
// Sorted, reverse and all-equal input is finished by one cycle's wave.
//
// Bounded work: each range carries its partition level. A range reached past
// WaveDepthLimit levels (never on sorted, reverse, equal or random input) is
// finished by a heapsort built from compare and exchange, so crafted input
// costs O(n log n) calls rather than O(n^2).
//
// Every virtual call lands on a position of [lo, hi], whatever the derived
// class answers; with an order that is not consistent the result is some
// permutation of the range, reached in bounded time.
#pragma once

#include <cstdint>
#include <optional>

#include "tmptbl/CTovOrder.h"

namespace tmptbl {

// Positions inside the sort code: 64-bit, so that one past either end of any
// 32-bit range, and the length of any range, are plain numbers.
using WavePos = std::int64_t;

// What one sort did; for tests that check the work bound. Costs nothing when
// not asked for.
struct WaveStats {
  std::int64_t cycles = 0;      // ranges run through W1..W5
  std::int64_t deepest = 0;     // deepest partition level at which a range started
  std::int64_t fallbacks = 0;   // ranges finished by the heapsort
  std::int64_t depthLimit = 0;  // the level past which a range falls back
};

// The body of utl_WaveOrderM: sorts [lo, hi]; 1 when sorted, 0 without
// stacks (nothing called) or for lo > hi. The stack is emptied on entry and
// on every way out, also when an exception passes. Fills `stats` when given.
// `depthLimit`, when given, replaces WaveDepthLimit's, so that tests can
// send ranges to the heapsort: -1 sends the whole range, 0 every range after
// the first cycle.
int WaveSortRange(CTovOrder& engine, TovLong lo, TovLong hi, WaveStats* stats,
                  std::optional<std::int64_t> depthLimit = std::nullopt);

// PrimeOrder: returns hi - lo and, when the range holds two to five
// positions, sorts it with PairOrder alone.
WavePos PrimeNetwork(CTovOrder& engine, WavePos lo, WavePos hi);

// The partition level past which a range of `length` positions, sorted from
// the start, is finished by the fallback: 4 floor(log2 length) + 8, above the
// deepest level (about 3 log2 length) that a random sequence reaches.
std::int64_t WaveDepthLimit(WavePos length);

}  // namespace tmptbl
