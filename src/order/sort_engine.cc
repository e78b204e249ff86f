// CTovOrder: the engine object (its two stacks of deferred ranges), its
// entry utl_WaveOrderM and the defaults of its virtual operations.
//
// Invariant: each object owns its stacks (either may be missing when the
// constructor could not take it; such an engine sorts nothing), and the stack
// is empty (top -1) whenever no sort runs.
#include "tmptbl/CTovOrder.h"

#include "foundation/guarded.h"
#include "order/order_access.h"
#include "order/wave_sort.h"

namespace {

// Takes the two stacks inside a guarded operation. A stack the allocator
// does not give stays null, quietly; when an int code arrives both are
// given back and the code is kept in: an engine never lets one out.
void TakeStacks(TovLong** lowEnds, TovLong** highEnds) {
  tmptbl::GuardedOp<bool> op(false);
  op.Run(
      [&] {
        *lowEnds = static_cast<TovLong*>(TovMemoryMalloc(tmptbl::kLowBlockBytes));
        *highEnds = static_cast<TovLong*>(TovMemoryMalloc(tmptbl::kHighBlockBytes));
        return op.Leave(true);
      },
      [&](int) {
        TovMemoryFree(*lowEnds);
        TovMemoryFree(*highEnds);
        *lowEnds = nullptr;
        *highEnds = nullptr;
        return tmptbl::Swallow();
      });
}

}  // namespace

CTovOrder::CTovOrder() : stackTop_(-1), lowBounds_(nullptr), highBounds_(nullptr) {
  TakeStacks(&lowBounds_, &highBounds_);
}

// Nothing of the source's stacks is worth copying: they are empty between
// sorts. The copy takes fresh ones.
CTovOrder::CTovOrder(const CTovOrder& /*other*/)
    : stackTop_(-1), lowBounds_(nullptr), highBounds_(nullptr) {
  TakeStacks(&lowBounds_, &highBounds_);
}

// Each engine keeps its own stacks; the source's top is -1 between sorts.
CTovOrder& CTovOrder::operator=(const CTovOrder& other) {
  if (this != &other) stackTop_ = -1;
  return *this;
}

CTovOrder::~CTovOrder() {
  stackTop_ = -1;
  TovMemoryFree(lowBounds_);
  lowBounds_ = nullptr;
  TovMemoryFree(highBounds_);
  highBounds_ = nullptr;
}

int CTovOrder::utl_WaveOrderM(TovLong lo, TovLong hi) {
  return tmptbl::WaveSortRange(*this, lo, hi, nullptr);
}

// The engine's own network (on 64-bit positions, as the sort uses it).
// REQUIRES: hi - lo fits a TovLong.
TovLong CTovOrder::PrimeOrder(TovLong lo, TovLong hi) {
  return static_cast<TovLong>(tmptbl::PrimeNetwork(*this, lo, hi));
}

void CTovOrder::exchange(TovLong /*i*/, TovLong /*j*/) {}

int CTovOrder::PairOrder(TovLong /*i*/, TovLong /*j*/) { return 0; }

int CTovOrder::setbounds(TovLong /*lo*/, TovLong /*hi*/) { return 0; }

int CTovOrder::getbounds(TovLong* /*lo*/, TovLong* /*hi*/) { return 0; }
