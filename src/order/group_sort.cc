// CTovOrder::utl_WaveOrderH: sorts a range group by group, the derived class
// naming the groups (getbounds), and in the reporting mode walks each sorted
// group and reports its runs of equal items (setbounds) in ascending order.
//
// Invariant: groups are handled in ascending order and each pair of
// neighbours in a group is compared exactly once, so the result is the start
// of the first run of two or more equal items in the range.
#include <cstdint>

#include "order/order_access.h"
#include "order/ranked_sort.h"
#include "tmptbl/CTovOrder.h"

namespace {

using tmptbl::OrderAccess;

// Walks the sorted group [s, e]: every run goes to setbounds as soon as its
// end is known. Lowers *firstRun to the start of a run of two or more. False
// when setbounds refused.
bool ReportRuns(CTovOrder& engine, TovLong s, TovLong e, std::int64_t* firstRun) {
  TovLong runStart = s;
  for (TovLong p = s; p < e; ++p) {
    if (OrderAccess::Compare(engine, p, p + 1) == 0) continue;
    if (p > runStart && runStart < *firstRun) *firstRun = runStart;
    if (OrderAccess::SetBounds(engine, runStart, p) == 0) return false;
    runStart = p + 1;
  }
  if (e > runStart && runStart < *firstRun) *firstRun = runStart;
  return OrderAccess::SetBounds(engine, runStart, e) != 0;
}

}  // namespace

// The result is kept in 64 bits: hi + 1 of a range ending at the largest
// position wraps only on the way out, as a 32-bit sum would.
TovLong CTovOrder::utl_WaveOrderH(int mode, TovLong lo, TovLong hi) {
  std::int64_t result = std::int64_t{hi} + 1;
  if (lo > hi || mode == eTovWaveNothing) return static_cast<TovLong>(result);
  TovLong s = lo;
  for (;;) {
    const TovLong first = s;
    TovLong e = hi;
    if (OrderAccess::GetBounds(*this, &s, &e) == 0) return static_cast<TovLong>(result);
    // A group that ends before the first position not yet handled, or
    // before its own start, would walk back: the derived class is at fault,
    // and the call ends as if no group remained.
    if (e < first || e < s) return static_cast<TovLong>(result);
    // A table that ranked the group whole orders it itself, with the same
    // outcome and no virtual call; any other group takes the engine's way.
    if (!tmptbl::SortGroupByRanks(*this, s, e, mode != eTovWaveSort, &result)) {
      utl_WaveOrderM(s, e);
      if (mode != eTovWaveSort && !ReportRuns(*this, s, e, &result)) return kWaveRefused;
    }
    if (e >= hi) return static_cast<TovLong>(result);
    s = e + 1;
  }
}
