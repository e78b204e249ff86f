// Switches for the library's fast paths, so that a test can run the same
// inputs with each fast path on and off and compare all that a caller can
// read. Each switch holds for the life of its scope.
#pragma once

#include "aggregate/fast_paths.h"
#include "foundation/host_sort_key.h"
#include "order/key_prefixes.h"
#include "order/ranked_sort.h"

namespace tmptbl_test {

// Key prefixes neither built nor read while it lives.
struct PrefixesOff {
  PrefixesOff() { tmptbl::EnableKeyPrefixes(false); }
  ~PrefixesOff() { tmptbl::EnableKeyPrefixes(true); }
  PrefixesOff(const PrefixesOff&) = delete;
  PrefixesOff& operator=(const PrefixesOff&) = delete;
};

// The host's packed sort key taken away while it lives: packed numbers get
// the prefix of their double, as from a host without TovPackedSortKey.
struct PackedSortKeyOff {
  PackedSortKeyOff() { tmptbl::OverrideHostPackedSortKey(nullptr); }
  ~PackedSortKeyOff() { tmptbl::RestoreHostPackedSortKey(); }
  PackedSortKeyOff(const PackedSortKeyOff&) = delete;
  PackedSortKeyOff& operator=(const PackedSortKeyOff&) = delete;
};

// The table's own sort of a group it ranked whole turned off: every group
// goes through the engine and the table's virtual operations.
struct RankedSortOff {
  RankedSortOff() { tmptbl::EnableRankedSort(false); }
  ~RankedSortOff() { tmptbl::EnableRankedSort(true); }
  RankedSortOff(const RankedSortOff&) = delete;
  RankedSortOff& operator=(const RankedSortOff&) = delete;
};

// The ranked sort without applying the ranked order: it replays the
// engine's algorithm over the ranks everywhere.
struct RankedOrderNotApplied {
  RankedOrderNotApplied() { tmptbl::EnableRankedOrderApplied(false); }
  ~RankedOrderNotApplied() { tmptbl::EnableRankedOrderApplied(true); }
  RankedOrderNotApplied(const RankedOrderNotApplied&) = delete;
  RankedOrderNotApplied& operator=(const RankedOrderNotApplied&) = delete;
};

// The aggregates' fast paths turned off: every aggregate takes the plain
// walk, the cursor moved to each row and the row read through getColumn.
struct AggregateFastPathsOff {
  AggregateFastPathsOff() { tmptbl::EnableAggregateFastPaths(false); }
  ~AggregateFastPathsOff() { tmptbl::EnableAggregateFastPaths(true); }
  AggregateFastPathsOff(const AggregateFastPathsOff&) = delete;
  AggregateFastPathsOff& operator=(const AggregateFastPathsOff&) = delete;
};

}  // namespace tmptbl_test
