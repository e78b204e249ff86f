// Switches for the library's fast paths, so that a test can run the same
// inputs with each fast path on and off and compare all that a caller can
// read. Each switch holds for the life of its scope.
#pragma once

#include "aggregate/fast_paths.h"
#include "foundation/host_sort_key.h"
#include "order/key_prefixes.h"
#include "order/ranked_sort.h"

namespace tmptbl_test {

// A fast path turned off while it lives, by the switch that turns it on
// and off.
template <void (*kEnable)(bool)>
class FastPathOff {
 public:
  FastPathOff() { kEnable(false); }
  ~FastPathOff() { kEnable(true); }
  FastPathOff(const FastPathOff&) = delete;
  FastPathOff& operator=(const FastPathOff&) = delete;
};

// The host's packed sort key given or taken away: without it packed numbers
// get the prefix of their double, as from a host without TovPackedSortKey.
inline void EnablePackedSortKey(bool on) {
  if (on) {
    tmptbl::RestoreHostPackedSortKey();
  } else {
    tmptbl::OverrideHostPackedSortKey(nullptr);
  }
}

// Key prefixes neither built nor read.
using PrefixesOff = FastPathOff<tmptbl::EnableKeyPrefixes>;
// As from a host without TovPackedSortKey.
using PackedSortKeyOff = FastPathOff<EnablePackedSortKey>;
// The table's own sort of a group it ranked whole: every group goes through
// the engine and the table's virtual operations.
using RankedSortOff = FastPathOff<tmptbl::EnableRankedSort>;
// The ranked sort without applying the ranked order: it replays the
// engine's algorithm over the ranks everywhere.
using RankedOrderNotApplied = FastPathOff<tmptbl::EnableRankedOrderApplied>;

// The aggregates' scans: every aggregate takes the plain walk, the cursor
// moved to each row and the row read through getColumn.
using AggregateFastPathsOff = FastPathOff<tmptbl::EnableAggregateFastPaths>;

}  // namespace tmptbl_test
