// OrderAccess: the sort code's way in to a CTovOrder's private parts, its
// virtual operations and its stacks of deferred ranges.
//
// The stacks, each one block from the host allocator, taken by the
// constructor:
//
//   low block  (248 bytes): TovLong low end [0..30], TovLong depth [0..30]
//   high block (124 bytes): TovLong high end [0..30]
//
// Entry k is the deferred range [low end k, high end k], reached after depth
// k partition levels (the bound on work per range). The stack top indexes the
// topmost entry; -1 when the stack is empty, which it is whenever no sort
// runs.
#pragma once

#include <cstddef>

#include "tmptbl/CTovOrder.h"

namespace tmptbl {

// Entries of each stack: ranges wait only when both parts of a split need a
// cycle, and the smaller goes on, so fewer than 31 wait for any range of
// 32-bit positions.
inline constexpr int kStackEntries = 31;
inline constexpr std::size_t kLowBlockBytes = 2 * kStackEntries * sizeof(TovLong);
inline constexpr std::size_t kHighBlockBytes = kStackEntries * sizeof(TovLong);

struct OrderAccess {
  // The derived class's operations. REQUIRES: positions the caller may touch.
  static int Compare(CTovOrder& engine, TovLong i, TovLong j) { return engine.compare(i, j); }
  static void Exchange(CTovOrder& engine, TovLong i, TovLong j) { engine.exchange(i, j); }
  static int PairOrder(CTovOrder& engine, TovLong i, TovLong j) { return engine.PairOrder(i, j); }
  static int SetBounds(CTovOrder& engine, TovLong lo, TovLong hi) {
    return engine.setbounds(lo, hi);
  }
  static int GetBounds(CTovOrder& engine, TovLong* lo, TovLong* hi) {
    return engine.getbounds(lo, hi);
  }

  // The stacks; null when missing. REQUIRES for the views: HasStacks.
  static bool HasStacks(const CTovOrder& engine) { return engine.HasStacks(); }
  static TovLong* LowEnds(CTovOrder& engine) { return engine.lowBounds_; }
  static TovLong* Depths(CTovOrder& engine) { return engine.lowBounds_ + kStackEntries; }
  static TovLong* HighEnds(CTovOrder& engine) { return engine.highBounds_; }
  static TovLong& Top(CTovOrder& engine) { return engine.stackTop_; }
};

}  // namespace tmptbl
