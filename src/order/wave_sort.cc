// The wave sort: W1 to W5 over a derived class's positions (see wave_sort.h).
//
// Invariant of a cycle over [L, H]: the left run [P..a] followed by the right
// run [b..Q] is in order, P <= a < b <= Q; every item in [L, P-1] sorts no
// later than the one at P, every item in [Q+1, H] no earlier than the one at
// Q; i = a + 1 and j = b - 1 name the next pair, and the positions strictly
// between a and b are not yet examined. The bounds that keep the calls inside
// [L, H] under any answers of the derived class (the insertion and scan
// limits, the repeated-swap stop of the close step) are never reached under a
// consistent order, so they change no call.
#include "order/wave_sort.h"

#include <bit>
#include <cstdint>

#include "order/order_access.h"

namespace tmptbl {
namespace {

using Pos = WavePos;

// The derived class's operations on the sort's 64-bit positions, which never
// leave the 32-bit range being sorted.
bool Swaps(CTovOrder& e, Pos i, Pos j) {
  return OrderAccess::PairOrder(e, static_cast<TovLong>(i), static_cast<TovLong>(j)) > 0;
}
int Compare(CTovOrder& e, Pos i, Pos j) {
  return OrderAccess::Compare(e, static_cast<TovLong>(i), static_cast<TovLong>(j));
}
void Exchange(CTovOrder& e, Pos i, Pos j) {
  OrderAccess::Exchange(e, static_cast<TovLong>(i), static_cast<TovLong>(j));
}

// A range in work or waiting, with the partition levels that led to it.
struct Range {
  Pos lo;
  Pos hi;
  long depth;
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

// Orders lo, lo+1, hi-1, hi: the outer pairs, then each end's pair, then the
// inner pair again when only one end's pair was swapped.
void OrderCorners(CTovOrder& e, Pos lo, Pos hi) {
  Swaps(e, lo, hi);
  Swaps(e, lo + 1, hi - 1);
  const bool low = Swaps(e, lo, lo + 1);
  const bool high = Swaps(e, hi - 1, hi);
  if (low != high) Swaps(e, lo + 1, hi - 1);
}

// ---------------------------------------------------------------------------
// W1 and W2: the frame and the wave.

// W1: the corners start the runs [L, L+1] and [H-1, H].
Core Frame(CTovOrder& e, Pos L, Pos H) {
  OrderCorners(e, L, H);
  return Core{L, H, L, L + 1, H - 1, H, L + 2, H - 2};
}

// W2 step 2: the pair's lower item sorted below the left run's last, which
// now stands at i. True when the left run, one position long, collapsed: the
// partition takes over with P = i.
bool TakeBelowLeft(CTovOrder& e, Core& c) {
  if (Swaps(e, c.j, c.b)) {  // both runs restart at the pair
    c.P = c.i;
    c.Q = c.j;
    return false;
  }
  if (!Swaps(e, c.i, c.j)) {
    c.P = c.i;
    return false;
  }
  if (c.P == c.a) {
    c.P = c.i;
    return true;
  }
  if (Swaps(e, c.a - 1, c.a)) c.P = Swaps(e, c.a, c.i) ? c.i : c.a;
  return false;
}

// W2 step 3, the mirror: the pair's lower item extends the left run; the
// upper one is checked against the right run. True when the right run, one
// position long, collapsed: the partition takes over with Q = j.
bool TakeAboveLeft(CTovOrder& e, Core& c) {
  if (!Swaps(e, c.j, c.b)) return false;
  const Pos q0 = c.Q;
  c.Q = c.j;
  if (!Swaps(e, c.i, c.j)) return false;
  if (q0 == c.b) return true;
  if (!Swaps(e, c.b, c.b + 1)) {
    c.Q = q0;
  } else {
    c.Q = Swaps(e, c.j, c.b) ? c.j : c.b;
  }
  return false;
}

// W2: takes the pair (i, j) into the core while more than three positions
// are unexamined. True when a run collapsed and the partition takes over.
bool Wave(CTovOrder& e, Core& c) {
  while (c.b - c.a > 4) {
    Swaps(e, c.i, c.j);
    const bool collapsed = Swaps(e, c.a, c.i) ? TakeBelowLeft(e, c) : TakeAboveLeft(e, c);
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
void PlaceBelowLeft(CTovOrder& e, Core& c) {
  const Pos x = c.a;
  if (x == c.P) {
    c.P = c.i;
    return;
  }
  if (Compare(e, c.P, x) > 0) {
    ++c.P;
    for (Pos k = x; k >= c.P; --k) Exchange(e, k - 1, k);
    return;
  }
  for (Pos k = x; k > c.P && Swaps(e, k - 1, k); --k) {
  }
}

// Right mode step 2, the mirror: the item just swapped up to b joins the
// right run, which now starts at j.
void PlaceAboveRight(CTovOrder& e, Core& c) {
  const Pos y = c.b;
  if (y == c.Q) {
    c.Q = c.j;
    return;
  }
  if (Compare(e, y, c.Q) > 0) {
    --c.Q;
    for (Pos k = y; k <= c.Q; ++k) Exchange(e, k, k + 1);
    return;
  }
  for (Pos k = y; k < c.Q && Swaps(e, k, k + 1); ++k) {
  }
}

// Left mode: takes items from i into the left run while they sort below its
// last.
Mode CloseLeft(CTovOrder& e, Core& c) {
  if (!Swaps(e, c.a, c.i)) return Mode::kRight;
  do {
    PlaceBelowLeft(e, c);
    c.a = c.i;
    ++c.i;
    if (c.i > c.j) return Mode::kFinish;
  } while (Swaps(e, c.a, c.i));
  return Mode::kRight;
}

// Right mode: takes items from j into the right run while they sort above
// its first.
Mode CloseRight(CTovOrder& e, Core& c) {
  if (!Swaps(e, c.j, c.b)) return Mode::kMiddle;
  do {
    PlaceAboveRight(e, c);
    c.b = c.j;
    --c.j;
    if (c.i > c.j) return Mode::kFinish;
  } while (Swaps(e, c.j, c.b));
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
Mode CloseMiddle(CTovOrder& e, Core& c, LastSwap& last) {
  if (c.i >= c.j) return Mode::kFinish;
  if (Swaps(e, c.i, c.j)) {
    if (last.i == c.i && last.j == c.j) return Mode::kFinish;
    last = LastSwap{c.i, c.j};
    return Mode::kLeft;
  }
  if (c.j - c.i == 1) return Mode::kFinish;
  if (Swaps(e, c.i + 1, c.j)) {  // three remain: i, i+1, j
    c.a = c.i + 1;
    c.i += 2;
    return Mode::kRight;
  }
  if (!Swaps(e, c.i, c.i + 1)) return Mode::kFinish;
  c.b = c.i + 1;
  c.j = c.i;
  c.a = c.i - 1;
  return Mode::kLeft;
}

// W3: the last unexamined positions join the core; [P, Q] is then in place.
Parts Close(CTovOrder& e, Core& c) {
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
Parts Partition(CTovOrder& e, const Core& c) {
  const Pos pivot = c.i == c.P ? c.j : c.i;
  Pos u = c.i + 1;
  Pos v = c.j - 1;
  while (u < v) {
    while (Compare(e, u, pivot) < 0 && u < c.j) ++u;
    while (Compare(e, pivot, v) < 0 && v > c.i) --v;
    if (u > v) break;
    Exchange(e, u, v);
    ++u;
    --v;
  }
  if (u == v) {
    const int r = Compare(e, pivot, u);
    if (r <= 0) --v;
    if (r >= 0) ++u;
  }
  if (u > pivot) {
    Exchange(e, v, pivot);
    --v;
  } else {
    Exchange(e, u, pivot);
    ++u;
  }
  return Parts{v, u};
}

// ---------------------------------------------------------------------------
// W5 and the stack.

void Push(CTovOrder& e, const Range& r) {
  TovLong& top = OrderAccess::Top(e);
  ++top;
  OrderAccess::LowEnds(e)[top] = static_cast<TovLong>(r.lo);
  OrderAccess::HighEnds(e)[top] = static_cast<TovLong>(r.hi);
  OrderAccess::Depths(e)[top] = static_cast<TovLong>(r.depth);
}

// The topmost waiting range; false when none waits.
bool Pop(CTovOrder& e, Range* r) {
  TovLong& top = OrderAccess::Top(e);
  if (top < 0) return false;
  *r = Range{OrderAccess::LowEnds(e)[top], OrderAccess::HighEnds(e)[top],
             OrderAccess::Depths(e)[top]};
  --top;
  return true;
}

// W5: parts of up to five positions are sorted outright; of two parts that
// need a cycle the larger waits (the left one when equal). False when
// neither needs a cycle; otherwise `next` is the part to go on with.
bool Split(CTovOrder& e, const Range& r, Parts parts, Range* next) {
  const Pos dL = PrimeNetwork(e, r.lo, parts.leftHi);
  const Pos dH = PrimeNetwork(e, parts.rightLo, r.hi);
  const Range left{r.lo, parts.leftHi, r.depth + 1};
  const Range right{parts.rightLo, r.hi, r.depth + 1};
  if (dL >= dH) {
    if (dL <= 4) return false;
    if (dH > 4) Push(e, left);
    *next = dH > 4 ? right : left;
  } else {
    if (dH <= 4) return false;
    if (dL > 4) Push(e, right);
    *next = dL > 4 ? left : right;
  }
  return true;
}

// One cycle, W1 to W4, over a range of six positions or more.
Parts RunCycle(CTovOrder& e, const Range& r) {
  Core c = Frame(e, r.lo, r.hi);
  if (Wave(e, c)) return Partition(e, c);
  return Close(e, c);
}

// ---------------------------------------------------------------------------
// The fallback past the depth limit: a heapsort from compare and exchange.

// Sinks the item at `root` of the heap of `count` positions from `base`,
// largest on top.
void SiftDown(CTovOrder& e, Pos base, Pos root, Pos count) {
  for (Pos child = 2 * root + 1; child < count; child = 2 * root + 1) {
    if (child + 1 < count && Compare(e, base + child, base + child + 1) < 0) ++child;
    if (Compare(e, base + root, base + child) >= 0) return;
    Exchange(e, base + root, base + child);
    root = child;
  }
}

void HeapSort(CTovOrder& e, Pos lo, Pos hi) {
  const Pos count = hi - lo + 1;
  for (Pos root = count / 2 - 1; root >= 0; --root) SiftDown(e, lo, root, count);
  for (Pos end = count - 1; end > 0; --end) {
    Exchange(e, lo, lo + end);
    SiftDown(e, lo, 0, end);
  }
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

}  // namespace

WavePos PrimeNetwork(CTovOrder& e, WavePos lo, WavePos hi) {
  const Pos n = hi - lo;
  if (n < 1 || n > 4) return n;
  if (n == 1) {
    Swaps(e, lo, hi);
  } else if (n == 2) {
    Swaps(e, lo, hi);
    if (!Swaps(e, hi - 1, hi)) Swaps(e, lo, hi - 1);
  } else {
    OrderCorners(e, lo, hi);
    // Five positions: the middle one is placed among the ordered four.
    if (n == 4) {
      if (Swaps(e, lo + 2, hi - 1)) {
        Swaps(e, hi - 1, hi);
      } else if (Swaps(e, lo + 1, lo + 2)) {
        Swaps(e, lo, lo + 1);
      }
    }
  }
  return n;
}

long WaveDepthLimit(WavePos length) {
  const long log2 = length < 2 ? 0 : static_cast<long>(std::bit_width(static_cast<std::uint64_t>(length))) - 1;
  return 4 * log2 + 8;
}

int WaveSortRange(CTovOrder& engine, TovLong lo, TovLong hi, WaveStats* stats, std::optional<long> depthLimit) {
  if (!OrderAccess::HasStacks(engine)) return 0;
  StackReset reset(engine);
  if (PrimeNetwork(engine, lo, hi) <= 4) return lo <= hi ? 1 : 0;
  const long limit = depthLimit ? *depthLimit : WaveDepthLimit(Pos{hi} - lo + 1);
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
    if (!Pop(engine, &range)) return 1;
  }
}

}  // namespace tmptbl
