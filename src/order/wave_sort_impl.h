// The wave sort itself, written once as templates over the operations it
// makes, so that the engine's own run over a derived class's virtual
// operations (wave_sort.cc) and the table's run over its tie ranks
// (ranked_sort.cc) make the very same decisions and cannot drift apart.
//
// Ops gives, on the sort's 64-bit positions:
//   bool Swaps(Pos i, Pos j)     PairOrder(i, j) > 0 (the pair exchanged then)
//   int  Compare(Pos i, Pos j)   compare(i, j)
//   void Exchange(Pos i, Pos j)  exchange(i, j)
//   CTovOrder& engine()          whose stacks hold the waiting ranges
//
// Invariant of a cycle over [L, H]: the left run [P..a] followed by the right
// run [b..Q] is in order, P <= a < b <= Q; every item in [L, P-1] sorts no
// later than the one at P, every item in [Q+1, H] no earlier than the one at
// Q; i = a + 1 and j = b - 1 name the next pair, and the positions strictly
// between a and b are not yet examined. The bounds that keep the calls inside
// [L, H] under any answers of the derived class (the insertion and scan
// limits, the repeated-swap stop of the close step) are never reached under a
// consistent order, so they change no call.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "order/order_access.h"
#include "order/wave_sort.h"

namespace tmptbl {
namespace wave {

using Pos = WavePos;

// A range in work or waiting, with the partition levels that led to it.
struct Range {
  Pos lo;
  Pos hi;
  std::int64_t depth;
};

// The ordered core of a cycle over [L, H] (see the invariant above).
struct Core {
  Pos L, H;
  Pos P, a, b, Q;
  Pos i, j;
};

// The two parts a cycle leaves to sort: [L, leftHi] and [rightLo, H].
struct Parts {
  Pos leftHi;
  Pos rightLo;
};

// The engine's stacks of waiting ranges (order_access.h).
inline void Push(CTovOrder& e, const Range& r) {
  TovLong& top = OrderAccess::Top(e);
  ++top;
  OrderAccess::LowEnds(e)[top] = static_cast<TovLong>(r.lo);
  OrderAccess::HighEnds(e)[top] = static_cast<TovLong>(r.hi);
  OrderAccess::Depths(e)[top] = static_cast<TovLong>(r.depth);
}

// The topmost waiting range; false when none waits.
inline bool Pop(CTovOrder& e, Range* r) {
  TovLong& top = OrderAccess::Top(e);
  if (top < 0) return false;
  *r = Range{OrderAccess::LowEnds(e)[top], OrderAccess::HighEnds(e)[top], OrderAccess::Depths(e)[top]};
  --top;
  return true;
}

// Empties the stack now and again on every way out, so that ranges deferred
// when an exception passed through are never taken up by a later sort.
class StackReset {
 public:
  explicit StackReset(CTovOrder& e) : top_(OrderAccess::Top(e)) { top_ = -1; }
  ~StackReset() { top_ = -1; }
  StackReset(const StackReset&) = delete;
  StackReset& operator=(const StackReset&) = delete;

 private:
  TovLong& top_;  // borrowed: the engine's stack top
};

// Orders lo, lo+1, hi-1, hi: the outer pairs, then each end's pair, then the
// inner pair again when only one end's pair was swapped.
template <typename Ops>
void OrderCorners(Ops& e, Pos lo, Pos hi) {
  e.Swaps(lo, hi);
  e.Swaps(lo + 1, hi - 1);
  const bool low = e.Swaps(lo, lo + 1);
  const bool high = e.Swaps(hi - 1, hi);
  if (low != high) e.Swaps(lo + 1, hi - 1);
}

// ---------------------------------------------------------------------------
// W1 and W2: the frame and the wave.

// W1: the corners start the runs [L, L+1] and [H-1, H].
template <typename Ops>
Core Frame(Ops& e, Pos L, Pos H) {
  OrderCorners(e, L, H);
  return Core{L, H, L, L + 1, H - 1, H, L + 2, H - 2};
}

// W2 step 2: the pair's lower item sorted below the left run's last, which
// now stands at i. True when the left run, one position long, collapsed: the
// partition takes over with P = i.
template <typename Ops>
bool TakeBelowLeft(Ops& e, Core& c) {
  if (e.Swaps(c.j, c.b)) {  // both runs restart at the pair
    c.P = c.i;
    c.Q = c.j;
    return false;
  }
  if (!e.Swaps(c.i, c.j)) {
    c.P = c.i;
    return false;
  }
  if (c.P == c.a) {
    c.P = c.i;
    return true;
  }
  if (e.Swaps(c.a - 1, c.a)) c.P = e.Swaps(c.a, c.i) ? c.i : c.a;
  return false;
}

// W2 step 3, the mirror: the pair's lower item extends the left run; the
// upper one is checked against the right run. True when the right run, one
// position long, collapsed: the partition takes over with Q = j.
template <typename Ops>
bool TakeAboveLeft(Ops& e, Core& c) {
  if (!e.Swaps(c.j, c.b)) return false;
  const Pos q0 = c.Q;
  c.Q = c.j;
  if (!e.Swaps(c.i, c.j)) return false;
  if (q0 == c.b) return true;
  if (!e.Swaps(c.b, c.b + 1)) {
    c.Q = q0;
  } else {
    c.Q = e.Swaps(c.j, c.b) ? c.j : c.b;
  }
  return false;
}

// W2: takes the pair (i, j) into the core while more than three positions
// are unexamined. True when a run collapsed and the partition takes over.
template <typename Ops>
bool Wave(Ops& e, Core& c) {
  while (c.b - c.a > 4) {
    e.Swaps(c.i, c.j);
    const bool collapsed = e.Swaps(c.a, c.i) ? TakeBelowLeft(e, c) : TakeAboveLeft(e, c);
    if (collapsed) return true;
    c.a = c.i;
    c.b = c.j;
    ++c.i;
    --c.j;
  }
  return false;
}

// ---------------------------------------------------------------------------
// W3: the close.

enum class Mode { kLeft, kRight, kMiddle, kFinish };

// Left mode step 2: the item just swapped down to a joins the left run, which
// now ends at i. Before the run's first it moves to the old P and the run
// moves up; otherwise it sinks into the run, no lower than P.
template <typename Ops>
void PlaceBelowLeft(Ops& e, Core& c) {
  const Pos x = c.a;
  if (x == c.P) {
    c.P = c.i;
    return;
  }
  if (e.Compare(c.P, x) > 0) {
    ++c.P;
    for (Pos k = x; k >= c.P; --k) e.Exchange(k - 1, k);
    return;
  }
  for (Pos k = x; k > c.P && e.Swaps(k - 1, k); --k) {
  }
}

// Right mode step 2, the mirror: the item just swapped up to b joins the
// right run, which now starts at j.
template <typename Ops>
void PlaceAboveRight(Ops& e, Core& c) {
  const Pos y = c.b;
  if (y == c.Q) {
    c.Q = c.j;
    return;
  }
  if (e.Compare(y, c.Q) > 0) {
    --c.Q;
    for (Pos k = y; k <= c.Q; ++k) e.Exchange(k, k + 1);
    return;
  }
  for (Pos k = y; k < c.Q && e.Swaps(k, k + 1); ++k) {
  }
}

// Left mode: takes items from i into the left run while they sort below its
// last.
template <typename Ops>
Mode CloseLeft(Ops& e, Core& c) {
  if (!e.Swaps(c.a, c.i)) return Mode::kRight;
  do {
    PlaceBelowLeft(e, c);
    c.a = c.i;
    ++c.i;
    if (c.i > c.j) return Mode::kFinish;
  } while (e.Swaps(c.a, c.i));
  return Mode::kRight;
}

// Right mode: takes items from j into the right run while they sort above
// its first.
template <typename Ops>
Mode CloseRight(Ops& e, Core& c) {
  if (!e.Swaps(c.j, c.b)) return Mode::kMiddle;
  do {
    PlaceAboveRight(e, c);
    c.b = c.j;
    --c.j;
    if (c.i > c.j) return Mode::kFinish;
  } while (e.Swaps(c.j, c.b));
  return Mode::kMiddle;
}

// The pair that middle mode last swapped. A second swap of it, with nothing
// taken into the core in between (i and j move exactly when something is),
// means the order answered "after" both ways: the close ends there.
struct LastSwap {
  Pos i = -1;
  Pos j = -1;
};

// Middle mode: the unexamined positions (two or three) sort between the runs.
template <typename Ops>
Mode CloseMiddle(Ops& e, Core& c, LastSwap& last) {
  if (c.i >= c.j) return Mode::kFinish;
  if (e.Swaps(c.i, c.j)) {
    if (last.i == c.i && last.j == c.j) return Mode::kFinish;
    last = LastSwap{c.i, c.j};
    return Mode::kLeft;
  }
  if (c.j - c.i == 1) return Mode::kFinish;
  if (e.Swaps(c.i + 1, c.j)) {  // three remain: i, i+1, j
    c.a = c.i + 1;
    c.i += 2;
    return Mode::kRight;
  }
  if (!e.Swaps(c.i, c.i + 1)) return Mode::kFinish;
  c.b = c.i + 1;
  c.j = c.i;
  c.a = c.i - 1;
  return Mode::kLeft;
}

// W3: the last unexamined positions join the core; [P, Q] is then in place.
template <typename Ops>
Parts Close(Ops& e, Core& c) {
  LastSwap last;
  Mode mode = Mode::kLeft;
  while (mode != Mode::kFinish) {
    switch (mode) {
      case Mode::kLeft:
        mode = CloseLeft(e, c);
        break;
      case Mode::kRight:
        mode = CloseRight(e, c);
        break;
      case Mode::kMiddle:
        mode = CloseMiddle(e, c, last);
        break;
      case Mode::kFinish:
        break;
    }
  }
  return Parts{c.P - 1, c.Q + 1};
}

// ---------------------------------------------------------------------------
// W4: the partition.

// Splits [i+1, j-1] around the pivot (j when i = P, else i). The items at i
// and j stop the scans under a consistent order; the scans also stop there
// whatever compare answers.
template <typename Ops>
Parts Partition(Ops& e, const Core& c) {
  const Pos pivot = c.i == c.P ? c.j : c.i;
  Pos u = c.i + 1;
  Pos v = c.j - 1;
  while (u < v) {
    while (e.Compare(u, pivot) < 0 && u < c.j) ++u;
    while (e.Compare(pivot, v) < 0 && v > c.i) --v;
    if (u > v) break;
    e.Exchange(u, v);
    ++u;
    --v;
  }
  if (u == v) {
    const int r = e.Compare(pivot, u);
    if (r <= 0) --v;
    if (r >= 0) ++u;
  }
  if (u > pivot) {
    e.Exchange(v, pivot);
    --v;
  } else {
    e.Exchange(u, pivot);
    ++u;
  }
  return Parts{v, u};
}

// ---------------------------------------------------------------------------
// W5 and the stack.

// PrimeOrder's network: returns hi - lo and, when the range holds two to
// five positions, sorts it with PairOrder alone.
template <typename Ops>
Pos PrimeNetwork(Ops& e, Pos lo, Pos hi) {
  const Pos n = hi - lo;
  if (n < 1 || n > 4) return n;
  if (n == 1) {
    e.Swaps(lo, hi);
  } else if (n == 2) {
    e.Swaps(lo, hi);
    if (!e.Swaps(hi - 1, hi)) e.Swaps(lo, hi - 1);
  } else {
    OrderCorners(e, lo, hi);
    // Five positions: the middle one is placed among the ordered four.
    if (n == 4) {
      if (e.Swaps(lo + 2, hi - 1)) {
        e.Swaps(hi - 1, hi);
      } else if (e.Swaps(lo + 1, lo + 2)) {
        e.Swaps(lo, lo + 1);
      }
    }
  }
  return n;
}

// W5: parts of up to five positions are sorted outright; of two parts that
// need a cycle the larger waits (the left one when equal). False when
// neither needs a cycle; otherwise `next` is the part to go on with.
template <typename Ops>
bool Split(Ops& e, const Range& r, Parts parts, Range* next) {
  const Pos dL = PrimeNetwork(e, r.lo, parts.leftHi);
  const Pos dH = PrimeNetwork(e, parts.rightLo, r.hi);
  const Range left{r.lo, parts.leftHi, r.depth + 1};
  const Range right{parts.rightLo, r.hi, r.depth + 1};
  if (dL >= dH) {
    if (dL <= 4) return false;
    if (dH > 4) Push(e.engine(), left);
    *next = dH > 4 ? right : left;
  } else {
    if (dH <= 4) return false;
    if (dL > 4) Push(e.engine(), right);
    *next = dL > 4 ? left : right;
  }
  return true;
}

// One cycle, W1 to W4, over a range of six positions or more.
template <typename Ops>
Parts RunCycle(Ops& e, const Range& r) {
  Core c = Frame(e, r.lo, r.hi);
  if (Wave(e, c)) return Partition(e, c);
  return Close(e, c);
}

// ---------------------------------------------------------------------------
// The fallback past the depth limit: a heapsort from compare and exchange.

// Sinks the item at `root` of the heap of `count` positions from `base`,
// largest on top.
template <typename Ops>
void SiftDown(Ops& e, Pos base, Pos root, Pos count) {
  for (Pos child = 2 * root + 1; child < count; child = 2 * root + 1) {
    if (child + 1 < count && e.Compare(base + child, base + child + 1) < 0) ++child;
    if (e.Compare(base + root, base + child) >= 0) return;
    e.Exchange(base + root, base + child);
    root = child;
  }
}

template <typename Ops>
void HeapSort(Ops& e, Pos lo, Pos hi) {
  const Pos count = hi - lo + 1;
  for (Pos root = count / 2 - 1; root >= 0; --root) SiftDown(e, lo, root, count);
  for (Pos end = count - 1; end > 0; --end) {
    e.Exchange(lo, lo + end);
    SiftDown(e, lo, 0, end);
  }
}

template <typename Ops>
int WaveSort(Ops& engine, TovLong lo, TovLong hi, WaveStats* stats, std::optional<std::int64_t> depthLimit) {
  if (!OrderAccess::HasStacks(engine.engine())) return 0;
  StackReset reset(engine.engine());
  if (PrimeNetwork(engine, lo, hi) <= 4) return lo <= hi ? 1 : 0;
  const std::int64_t limit = depthLimit ? *depthLimit : WaveDepthLimit(Pos{hi} - lo + 1);
  if (stats != nullptr) stats->depthLimit = limit;
  Range range{lo, hi, 0};
  for (;;) {
    if (range.depth > limit) {
      HeapSort(engine, range.lo, range.hi);
      if (stats != nullptr) ++stats->fallbacks;
    } else {
      if (stats != nullptr) {
        ++stats->cycles;
        if (range.depth > stats->deepest) stats->deepest = range.depth;
      }
      if (Split(engine, range, RunCycle(engine, range), &range)) continue;
    }
    if (!Pop(engine.engine(), &range)) return 1;
  }
}

}  // namespace wave
}  // namespace tmptbl
