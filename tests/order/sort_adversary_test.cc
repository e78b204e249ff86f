// Hostile input and hostile derived classes: the engine's worst input,
// crafted against the engine itself, is sorted within O(n log n) calls; an
// order that is neither transitive nor antisymmetric still ends, inside the
// range, with a permutation of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/adversary.h"
#include "order/order_harness.h"
#include "order/wave_sort.h"

namespace {

using tmptbl_test::KeyOrder;

TEST(SortAdversary, CraftedWorstInputCostsNLogNCalls) {
  HostTestScope host;
  constexpr std::int32_t kN = 20000;
  tmptbl_test::Adversary adversary(kN);
  ASSERT_EQ(adversary.utl_WaveOrderM(0, kN - 1), 1);

  KeyOrder order(adversary.Input());
  tmptbl::WaveStats stats;
  ASSERT_EQ(tmptbl::WaveSortRange(order, 0, kN - 1, &stats), 1);
  EXPECT_TRUE(tmptbl_test::SortedPermutationOf(order.items, adversary.Input()));
  // The replay follows the adversary's path: the input is the worst one.
  EXPECT_EQ(order.compares + order.pairs, adversary.calls);
  EXPECT_GT(stats.fallbacks, 0);
  EXPECT_EQ(stats.deepest, stats.depthLimit);
  EXPECT_LT(static_cast<double>(order.Calls()), 40.0 * kN * std::log2(kN));
}

// How an arbitrary order leans: of 100 answers, `after` are positive and
// `before` negative, the rest 0.
struct Lean {
  unsigned after;
  unsigned before;
};

// compare and PairOrder answer from fixed random tables over pairs of items
// (a hash of the seed, the operation and the two items), compare(i, i)
// included: no order at all. Each operation leans its own way, so that
// insertions and scans are driven as far as they can go.
class ArbitraryOrder : public KeyOrder {
 public:
  ArbitraryOrder(const std::vector<std::int32_t>& keys, unsigned seed, Lean compareLean,
                 Lean pairLean)
      : KeyOrder(keys), seed_(seed), compareLean_(compareLean), pairLean_(pairLean) {}

 private:
  int Answer(TovLong i, TovLong j, std::uint64_t salt, Lean lean) const {
    std::uint64_t h = (seed_ * 2 + salt) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(items[static_cast<std::size_t>(i)].id) << 32 |
         static_cast<std::uint32_t>(items[static_cast<std::size_t>(j)].id);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    const unsigned roll = static_cast<unsigned>(h % 100);
    if (roll < lean.after) return 1;
    return roll < lean.after + lean.before ? -1 : 0;
  }
  int compare(TovLong i, TovLong j) override {
    ++compares;
    return Enter('c', i, j) ? Answer(i, j, 0, compareLean_) : 0;
  }
  int PairOrder(TovLong i, TovLong j) override {
    ++pairs;
    if (!Enter('p', i, j)) return 0;
    const int r = Answer(i, j, 1, pairLean_);
    if (r > 0) Swap(i, j);
    return r;
  }

  std::uint64_t seed_;
  Lean compareLean_;
  Lean pairLean_;
};

TEST(SortAdversary, ArbitraryAnswersEndInsideTheRange) {
  HostTestScope host;
  const Lean leans[] = {{33, 33}, {90, 5}, {5, 90}, {100, 0}, {0, 100}, {0, 0}, {60, 40}};
  constexpr std::int32_t kLength = 240;
  std::vector<std::int32_t> keys(kLength);
  for (std::int32_t p = 0; p < kLength; ++p) keys[static_cast<std::size_t>(p)] = p;
  for (unsigned seed = 1; seed <= 8000; ++seed) {
    std::mt19937 rng(seed);
    const auto n = static_cast<TovLong>(6 + rng() % 195);
    const auto lo = static_cast<TovLong>(rng() % static_cast<unsigned>(kLength - n + 1));
    const TovLong hi = lo + n - 1;
    const Lean compareLean = leans[rng() % std::size(leans)];
    const Lean pairLean = leans[rng() % std::size(leans)];
    SCOPED_TRACE(testing::Message() << "seed=" << seed << " range " << lo << ".." << hi
                                    << " compare " << compareLean.after << "/"
                                    << compareLean.before << " PairOrder " << pairLean.after
                                    << "/" << pairLean.before);
    ArbitraryOrder order(keys, seed, compareLean, pairLean);
    order.Allow(lo, hi);
    order.ThrowAtCall(1000000, -1);  // a loop fails the test instead of hanging it
    ASSERT_EQ(order.utl_WaveOrderM(lo, hi), 1);
    ASSERT_EQ(order.stray, 0);
    ASSERT_EQ(order.StackTop(), -1);
    std::vector<bool> seen(kLength, false);
    for (TovLong p = 0; p < kLength; ++p) {
      const std::int32_t id = order.items[static_cast<std::size_t>(p)].id;
      const bool inside = p >= lo && p <= hi;
      ASSERT_TRUE(inside ? id >= lo && id <= hi : id == p);
      ASSERT_FALSE(seen[static_cast<std::size_t>(id)]);
      seen[static_cast<std::size_t>(id)] = true;
    }
  }
}

}  // namespace
