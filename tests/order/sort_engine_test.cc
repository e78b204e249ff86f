// The sort engine: the exact call counts its design fixes, agreement with
// std::sort over every input shape and many sizes, codes passing through, and
// an engine built without memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/order_access.h"
#include "order/order_harness.h"
#include "order/sort_inputs.h"
#include "order/wave_sort.h"
#include "support/codes.h"

namespace {

using tmptbl_test::Item;
using tmptbl_test::KeyOrder;
using tmptbl_test::Shape;

// Each key equals its position, so Ascending(n) also serves as the expected result of sorting
// Descending(n).
std::vector<std::int32_t> Ascending(std::int32_t n) {
  std::vector<std::int32_t> keys(static_cast<std::size_t>(n));
  for (std::int32_t p = 0; p < n; ++p) keys[static_cast<std::size_t>(p)] = p;
  return keys;
}

std::vector<std::int32_t> Descending(std::int32_t n) {
  std::vector<std::int32_t> keys = Ascending(n);
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// Every sequence of n keys drawn from 0..n-1: among them every weak ordering
// of n items.
std::vector<std::vector<std::int32_t>> AllSequences(std::int32_t n) {
  // Counts like an odometer in base n, with position 0 as the fastest digit. For n = 2 the order
  // is {0,0}, {1,0}, {0,1}, {1,1}, and the result holds n to the power n sequences, 3125 for n =
  // 5.
  std::vector<std::vector<std::int32_t>> all;
  std::vector<std::int32_t> keys(static_cast<std::size_t>(n), 0);
  for (;;) {
    all.push_back(keys);
    std::size_t p = 0;
    while (p < keys.size() && ++keys[p] == n) keys[p++] = 0;
    // The carry loop leaves p at the first digit that did not wrap. When every digit wrapped, p
    // reaches the size and the keys are back at all zeros, so the list is complete.
    if (p == keys.size()) return all;
  }
}

TEST(SortEngine, EmptyAndSinglePositionCallNothing) {
  HostTestScope host;
  KeyOrder order(Ascending(4));
  // An empty range, with the upper bound below the lower, returns 0, while a single position
  // returns 1 as already sorted. Neither asks the derived class anything.
  EXPECT_EQ(order.utl_WaveOrderM(2, 1), 0);
  EXPECT_EQ(order.utl_WaveOrderM(3, 0), 0);
  EXPECT_EQ(order.utl_WaveOrderM(2, 2), 1);
  EXPECT_EQ(order.Calls(), 0);
}

TEST(SortEngine, UpToFivePositionsAreSortedByPairOrderAlone) {
  HostTestScope host;
  for (std::int32_t n = 2; n <= 5; ++n) {
    for (const auto& keys : AllSequences(n)) {
      SCOPED_TRACE(testing::PrintToString(keys));
      KeyOrder order(keys);
      ASSERT_EQ(order.utl_WaveOrderM(0, n - 1), 1);
      EXPECT_TRUE(tmptbl_test::SortedPermutationOf(order.items, keys));
      EXPECT_EQ(order.compares, 0);
      EXPECT_EQ(order.exchanges, 0);
      // Two positions need exactly one PairOrder call, which both decides and swaps. Counts for
      // the longer lengths are pinned in the next test, on presorted input only.
      if (n == 2) {
        EXPECT_EQ(order.pairs, 1);
      }
    }
  }
}

TEST(SortEngine, NetworkCountsOnPresortedInput) {
  HostTestScope host;
  struct Case {
    std::int32_t n;
    long pairs;
  } cases[] = {{2, 1}, {3, 3}, {4, 4}, {5, 6}};
  for (const Case& c : cases) {
    // The three inputs must cost the same number of pairs: five positions take 6 calls whether
    // ascending, descending or all equal.
    for (const auto& keys : {Ascending(c.n), Descending(c.n),
                             std::vector<std::int32_t>(static_cast<std::size_t>(c.n), 3)}) {
      SCOPED_TRACE(testing::PrintToString(keys));
      KeyOrder order(keys);
      EXPECT_EQ(order.utl_WaveOrderM(0, c.n - 1), 1);
      EXPECT_EQ(order.pairs, c.pairs);
      EXPECT_EQ(order.compares + order.exchanges, 0);
      EXPECT_TRUE(tmptbl_test::SortedPermutationOf(order.items, keys));
    }
  }
}

// From six positions on the wave runs: ascending and equal input take
// floor(3(N-1)/2) PairOrder calls, descending three more.
TEST(SortEngine, PresortedInputIsOneWave) {
  HostTestScope host;
  std::vector<std::int32_t> sizes;
  for (std::int32_t n = 6; n <= 300; ++n) sizes.push_back(n);
  for (std::int32_t n : {1000, 4097, 65536, 100001}) sizes.push_back(n);
  for (std::int32_t n : sizes) {
    // The integer division rounds down: n = 6 gives 15 / 2 = 7 calls, and descending input of that
    // length gives 10.
    const long presorted = 3L * (n - 1) / 2;
    struct Case {
      const char* name;
      std::vector<std::int32_t> keys;
      long pairs;
    } cases[] = {
        {"ascending", Ascending(n), presorted},
        {"equal", std::vector<std::int32_t>(static_cast<std::size_t>(n), 5), presorted},
        {"descending", Descending(n), presorted + 3},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " n=" << n);
      KeyOrder order(c.keys);
      ASSERT_EQ(order.utl_WaveOrderM(0, n - 1), 1);
      EXPECT_EQ(order.pairs, c.pairs);
      EXPECT_EQ(order.compares, 0);
      EXPECT_EQ(order.exchanges, 0);
      // A top of -1 is the empty stack, so the whole range is settled without one entry being
      // pushed.
      EXPECT_EQ(order.deepestTop, -1);
      EXPECT_TRUE(tmptbl_test::SortedPermutationOf(order.items, c.keys));
    }
  }
}

TEST(SortEngine, EqualKeysInAscendingInputKeepTheirOrder) {
  HostTestScope host;
  const std::vector<std::int32_t> keys = {1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 5, 5, 6};
  KeyOrder order(keys);
  ASSERT_EQ(order.utl_WaveOrderM(0, static_cast<TovLong>(keys.size()) - 1), 1);
  // An item's id is its starting position, so the three 2s at positions 2 to 4 must still carry
  // ids 2, 3 and 4. This is checked for input that is already ascending; it promises no stability
  // for other input.
  for (std::size_t p = 0; p < keys.size(); ++p) EXPECT_EQ(order.items[p].id, static_cast<int>(p));
  EXPECT_EQ(order.compares + order.exchanges, 0);
}

// Overrides compare and exchange only: the default PairOrder never swaps.
class NoPairOrder : public CTovOrder {
 public:
  explicit NoPairOrder(std::vector<std::int32_t> k) : keys(std::move(k)) {}
  std::vector<std::int32_t> keys;
  long compares = 0;
  long exchanges = 0;

 private:
  int compare(TovLong i, TovLong j) override {
    ++compares;
    // The test feeds keys from 0 to 7, so the difference stays within -7 to 7 and cannot overflow.
    // Keys of a wide range would need a real three-way comparison.
    return keys[static_cast<std::size_t>(i)] - keys[static_cast<std::size_t>(j)];
  }
  void exchange(TovLong i, TovLong j) override {
    ++exchanges;
    std::swap(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]);
  }
};

TEST(SortEngine, DefaultPairOrderLeavesTheSequence) {
  HostTestScope host;
  std::mt19937 rng(17);
  const auto keys = tmptbl_test::MakeKeys(Shape::kFewDistinct, 200, rng);
  NoPairOrder order(keys);
  // The 1 says that the engine ran over the range, not that the range is sorted: the keys are
  // unchanged afterwards.
  EXPECT_EQ(order.utl_WaveOrderM(0, 199), 1);
  EXPECT_EQ(order.keys, keys);
  EXPECT_EQ(order.compares, 0);
  EXPECT_EQ(order.exchanges, 0);
}

// Sorts keys placed at [offset, offset + n) of a longer sequence and checks
// the result against std::sort; fills `stats`. `depthLimit` as WaveSortRange
// takes it.
void SortInside(const std::vector<std::int32_t>& keys, std::int32_t offset, tmptbl::WaveStats* stats,
                std::optional<std::int64_t> depthLimit = std::nullopt) {
  const auto n = static_cast<std::int32_t>(keys.size());
  std::vector<std::int32_t> all(static_cast<std::size_t>(offset), -1);
  all.insert(all.end(), keys.begin(), keys.end());
  all.insert(all.end(), static_cast<std::size_t>(offset), -1);
  KeyOrder order(all);
  order.Allow(offset, offset + n - 1);
  const int sorted = tmptbl::WaveSortRange(order, offset, offset + n - 1, stats, depthLimit);
  EXPECT_EQ(sorted, n > 0 ? 1 : 0);
  EXPECT_EQ(order.stray, 0);
  EXPECT_LE(order.deepestTop, tmptbl::kStackEntries - 1);
  EXPECT_EQ(order.StackTop(), -1);
  std::vector<Item> inside(order.items.begin() + offset, order.items.begin() + offset + n);
  for (Item& item : inside) item.id -= offset;
  EXPECT_TRUE(tmptbl_test::SortedPermutationOf(inside, keys));
}

TEST(SortEngine, AgreesWithStdSortOnEveryShape) {
  HostTestScope host;
  std::vector<std::int32_t> sizes;
  for (std::int32_t n = 0; n <= 300; ++n) sizes.push_back(n);
  for (std::int32_t n : {511, 1000, 1024, 4099, 10007, 65536, 200003}) sizes.push_back(n);
  for (Shape shape : tmptbl_test::kAllShapes) {
    for (std::int32_t n : sizes) {
      const unsigned seed = 1000u + static_cast<unsigned>(n);
      SCOPED_TRACE(testing::Message() << tmptbl_test::ShapeName(shape) << " n=" << n
                                      << " seed=" << seed);
      std::mt19937 rng(seed);
      const auto keys = tmptbl_test::MakeKeys(shape, n, rng);
      tmptbl::WaveStats stats;
      // The offset, 0 to 3, is drawn after the keys from the same generator, so the seed and shape
      // in the trace are enough to reproduce a case.
      SortInside(keys, static_cast<std::int32_t>(rng() % 4), &stats);
      EXPECT_EQ(stats.fallbacks, 0) << "deepest " << stats.deepest << " of " << stats.depthLimit;
      // SortInside reports through EXPECT and returns normally, so the loop has to stop itself at
      // the first failing case.
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(SortEngine, RandomInputStaysFarFromTheDepthLimit) {
  HostTestScope host;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    // Lengths run from 6 to 5005, starting where the wave takes over from the fixed networks.
    const auto n = static_cast<std::int32_t>(6 + rng() % 5000);
    SCOPED_TRACE(testing::Message() << "n=" << n << " seed=" << seed);
    const auto keys = tmptbl_test::MakeKeys(seed % 2 ? Shape::kRandom : Shape::kFewDistinct, n, rng);
    tmptbl::WaveStats stats;
    SortInside(keys, 0, &stats);
    EXPECT_EQ(stats.fallbacks, 0);
    EXPECT_LT(stats.deepest, stats.depthLimit);
  }
}

// The heapsort that finishes ranges past the depth limit, forced at every
// depth from the whole range on: random keys with many duplicates still come
// out as std::sort puts them, inside their range.
TEST(SortEngine, TheForcedHeapsortFallbackSortsRandomKeys) {
  HostTestScope host;
  for (long limit : {-1L, 0L, 1L, 3L}) {
    for (std::int32_t n : {6, 7, 8, 31, 64, 257, 1000, 4099}) {
      for (Shape shape : {Shape::kRandom, Shape::kFewDistinct}) {
        const unsigned seed = 7000u + static_cast<unsigned>(n);
        SCOPED_TRACE(testing::Message() << tmptbl_test::ShapeName(shape) << " n=" << n << " limit=" << limit
                                        << " seed=" << seed);
        std::mt19937 rng(seed);
        const auto keys = tmptbl_test::MakeKeys(shape, n, rng);
        tmptbl::WaveStats stats;
        SortInside(keys, 1 + static_cast<std::int32_t>(rng() % 3), &stats, limit);
        EXPECT_EQ(stats.depthLimit, limit);
        if (limit < 0) {
          EXPECT_EQ(stats.cycles, 0);  // the heapsort alone
          EXPECT_EQ(stats.fallbacks, 1);
        } else if (n >= 257) {
          EXPECT_GT(stats.fallbacks, 0);
        }
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

// A code from any of the derived class's operations leaves the engine
// unchanged and the stack empty: the next sort, of a smaller range, stays
// inside it and is correct.
TEST(SortEngine, CodeFromTheDerivedClassPassesThrough) {
  HostTestScope host;
  std::mt19937 rng(5);
  const auto keys = tmptbl_test::MakeKeys(Shape::kRandom, 3000, rng);
  bool fromCompare = false, fromPairOrder = false, fromExchange = false;
  for (long call : {1L, 2L, 5L, 40L, 300L, 1000L, 2500L, 5000L, 9000L, 17000L, 30000L}) {
    SCOPED_TRACE(testing::Message() << "throw at call " << call);
    KeyOrder order(keys);
    order.ThrowAtCall(call, 40971);
    ASSERT_EQ(tmptbl_test::CodeOf([&] { order.utl_WaveOrderM(0, 2999); }), 40971);
    fromCompare |= order.thrownBy == 'c';
    fromPairOrder |= order.thrownBy == 'p';
    fromExchange |= order.thrownBy == 'e';
    EXPECT_EQ(order.StackTop(), -1);

    const std::vector<Item> before = order.items;
    std::vector<std::int32_t> part;
    for (std::size_t p = 1000; p <= 1999; ++p) part.push_back(before[p].key);
    order.Allow(1000, 1999);
    ASSERT_EQ(order.utl_WaveOrderM(1000, 1999), 1);
    EXPECT_EQ(order.stray, 0);
    std::sort(part.begin(), part.end());
    for (std::size_t p = 0; p < 1000; ++p) {
      EXPECT_EQ(order.items[p], before[p]);
      EXPECT_EQ(order.items[p + 1000].key, part[p]);
      EXPECT_EQ(order.items[p + 2000], before[p + 2000]);
    }
    order.Allow(0, 2999);
    ASSERT_EQ(order.utl_WaveOrderM(0, 2999), 1);
    EXPECT_TRUE(tmptbl_test::SortedPermutationOf(order.items, keys));
  }
  EXPECT_TRUE(fromCompare && fromPairOrder && fromExchange);
}

// The constructors never let a code out; an engine without both stacks
// returns 0 from every sort and calls nothing.
TEST(SortEngineFaults, EachFailedHostCallLeavesAnEngineThatSortsNothing) {
  for (bool raise : {true, false}) {
    for (bool copy : {false, true}) {
      for (bool allocation : {true, false}) {
        // Each round lets one more host call succeed before the failure, until construction
        // finishes with none injected. With two allocations, n = 1 and n = 2 fail and n = 3 ends
        // the loop.
        for (long n = 1;; ++n) {
          SCOPED_TRACE(testing::Message() << "raise=" << raise << " copy=" << copy
                                          << (allocation ? " failed allocation " : " throw at call ")
                                          << n);
          // Declared before the engines, the host scope is destroyed after them.
          HostTestScope host(raise);
          KeyOrder source(Descending(8));
          // The source is built before counting and arming, so its own host calls are neither
          // counted nor made to fail.
          host.ResetCounts();
          if (allocation) {
            host.FailAllocationAfter(n - 1);
          } else {
            host.ThrowAfter(HostOp::kAny, n - 1, 40968);
          }
          std::unique_ptr<KeyOrder> order;
          if (copy) {
            order = std::make_unique<KeyOrder>(source);
          } else {
            order = std::make_unique<KeyOrder>(Descending(8));
          }
          // Disarming comes before the checks, so that a failure not yet used up cannot strike
          // later host calls.
          host.Disarm();
          if (host.InjectedFailures() == 0) {
            EXPECT_TRUE(order->HasStacks());
            EXPECT_EQ(host.Calls(HostOp::kMalloc), 2);
            EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
            ASSERT_EQ(order->utl_WaveOrderM(0, 7), 1);
            EXPECT_EQ(order->Keys(), Ascending(8));
            break;
          }
          EXPECT_FALSE(order->HasStacks());
          EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
          EXPECT_EQ(order->utl_WaveOrderM(0, 7), 0);
          // A working engine returns 1 for a single position; without its stacks it returns 0 even
          // here.
          EXPECT_EQ(order->utl_WaveOrderM(3, 3), 0);
          EXPECT_EQ(order->Calls(), 0);
        }
      }
    }
  }
}

TEST(SortEngine, CopiesSortOnTheirOwnStacks) {
  HostTestScope host;
  KeyOrder a(Descending(50));
  const long blocks = host.LiveBlocks();
  KeyOrder b(a);
  // The copy takes two blocks of its own, one for each stack.
  EXPECT_EQ(host.LiveBlocks(), blocks + 2);
  EXPECT_TRUE(b.HasStacks());
  ASSERT_EQ(b.utl_WaveOrderM(0, 49), 1);
  EXPECT_EQ(b.Keys(), Ascending(50));
  KeyOrder c(Ascending(3));
  c = a;  // keeps its own stacks: no block taken or given back
  // The reference makes the next line a self-assignment, which must keep both the items and the
  // stacks.
  const KeyOrder& self = c;
  c = self;
  EXPECT_EQ(host.LiveBlocks(), blocks + 4);
  EXPECT_EQ(c.StackTop(), -1);
  ASSERT_EQ(c.utl_WaveOrderM(0, 49), 1);
  // c was built with three items and took over the fifty of a. They arrive still descending, which
  // also shows that sorting b did not touch a.
  EXPECT_TRUE(tmptbl_test::SortedPermutationOf(c.items, Descending(50)));
}

}  // namespace
