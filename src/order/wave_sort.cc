// The wave sort over a derived class's virtual operations: the engine's
// utl_WaveOrderM and PrimeOrder (the algorithm is wave_sort_impl.h).
#include "order/wave_sort.h"

#include "order/order_access.h"
#include "order/wave_sort_impl.h"

namespace tmptbl {
namespace {

using Pos = WavePos;

// The derived class's operations on the sort's 64-bit positions, which never
// leave the 32-bit range being sorted.
class VirtualOps {
 public:
  explicit VirtualOps(CTovOrder& engine) : engine_(engine) {}
  bool Swaps(Pos i, Pos j) {
    return OrderAccess::PairOrder(engine_, static_cast<TovLong>(i), static_cast<TovLong>(j)) > 0;
  }
  int Compare(Pos i, Pos j) { return OrderAccess::Compare(engine_, static_cast<TovLong>(i), static_cast<TovLong>(j)); }
  void Exchange(Pos i, Pos j) { OrderAccess::Exchange(engine_, static_cast<TovLong>(i), static_cast<TovLong>(j)); }
  CTovOrder& engine() { return engine_; }

 private:
  CTovOrder& engine_;
};

}  // namespace

WavePos PrimeNetwork(CTovOrder& e, WavePos lo, WavePos hi) {
  VirtualOps ops(e);
  return wave::PrimeNetwork(ops, lo, hi);
}

std::int64_t WaveDepthLimit(WavePos length) {
  const std::int64_t log2 = length < 2 ? 0 : static_cast<std::int64_t>(std::bit_width(static_cast<std::uint64_t>(length))) - 1;
  return 4 * log2 + 8;
}

int WaveSortRange(CTovOrder& engine, TovLong lo, TovLong hi, WaveStats* stats, std::optional<std::int64_t> depthLimit) {
  VirtualOps ops(engine);
  return wave::WaveSort(ops, lo, hi, stats, depthLimit);
}

}  // namespace tmptbl
