// utl_WaveOrderH: groups fetched in order from the derived class, each
// sorted, its runs of equal items reported in ascending order, and the
// result: the first duplicate run, hi + 1, or 0x7FFFFFFF on a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/order_harness.h"

namespace {

using tmptbl_test::KeyOrder;
using Runs = std::vector<std::pair<TovLong, TovLong>>;

constexpr TovLong kRefused = 0x7FFFFFFF;

// Groups as a table keeps them: a group ends at a marked position. getbounds
// skips marked starts (single-item groups), refuses a start at or past *hi,
// ends the group at the next mark (or the last position) and clears that
// mark; setbounds marks each run's end. With `explicitGroups` it hands out
// the groups ending at the marks as they are, single positions included,
// and leaves the marks alone.
class GroupOrder : public KeyOrder {
 public:
  GroupOrder(const std::vector<std::int32_t>& keys, std::vector<bool> ends)
      : KeyOrder(keys), marks(std::move(ends)) {}

  std::vector<bool> marks;
  bool explicitGroups = false;
  long refuseAfter = -1;  // setbounds answers 0 after this many runs
  Runs runs;              // what setbounds was told, in call order
  Runs asked;             // *lo and *hi as getbounds received them

 private:
  TovLong Last() const { return static_cast<TovLong>(marks.size()) - 1; }
  bool Marked(TovLong p) const { return marks[static_cast<std::size_t>(p)]; }
  TovLong NextEnd(TovLong s) const {
    TovLong e = s;
    while (e < Last() && !Marked(e)) ++e;
    return e;
  }

  int getbounds(TovLong* lo, TovLong* hi) override {
    asked.emplace_back(*lo, *hi);
    TovLong s = *lo;
    if (explicitGroups) {
      if (s > *hi || s > Last()) return 0;
      *hi = NextEnd(s);
      return 1;
    }
    if (s >= *hi) return 0;
    while (Marked(s)) {
      if (++s >= *hi) return 0;
    }
    const TovLong e = NextEnd(s);
    marks[static_cast<std::size_t>(e)] = false;
    *lo = s;
    *hi = e;
    return 1;
  }
  int setbounds(TovLong lo, TovLong hi) override {
    runs.emplace_back(lo, hi);
    if (!explicitGroups) marks[static_cast<std::size_t>(hi)] = true;
    return refuseAfter >= 0 && static_cast<long>(runs.size()) > refuseAfter ? 0 : 1;
  }
};

std::vector<bool> LastMarked(std::size_t n) {
  std::vector<bool> marks(n, false);
  marks.back() = true;
  return marks;
}

TEST(GroupSort, ModeZeroAndEmptyRangeCallNothing) {
  HostTestScope host;
  GroupOrder order({3, 1, 2}, LastMarked(3));
  EXPECT_EQ(order.utl_WaveOrderH(0, 0, 2), 3);
  EXPECT_EQ(order.utl_WaveOrderH(4, 2, 1), 2);
  EXPECT_EQ(order.utl_WaveOrderH(1, 5, 0), 1);
  EXPECT_TRUE(order.asked.empty());
  EXPECT_EQ(order.Calls(), 0);
  EXPECT_EQ(order.Keys(), (std::vector<std::int32_t>{3, 1, 2}));
}

TEST(GroupSort, TableGroupsSortAndMarkRunEnds) {
  HostTestScope host;
  struct Case {
    const char* name;
    int mode;
    std::vector<std::int32_t> keys, sorted;
    std::vector<bool> marks;
    TovLong result;
    Runs runs;
  } cases[] = {
      {"duplicates", 4, {3, 1, 3, 2, 2}, {1, 2, 2, 3, 3}, {true, false, true, false, true}, 1,
       {{0, 0}, {1, 2}, {3, 4}}},
      {"all distinct", 4, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {true, true, true, true, true}, 5,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"sort only", 1, {3, 1, 3, 2, 2}, {1, 2, 2, 3, 3}, {false, false, false, false, false}, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupOrder order(c.keys, LastMarked(c.keys.size()));
    EXPECT_EQ(order.utl_WaveOrderH(c.mode, 0, 4), c.result);
    EXPECT_EQ(order.Keys(), c.sorted);
    EXPECT_EQ(order.marks, c.marks);
    EXPECT_EQ(order.runs, c.runs);
    EXPECT_EQ(order.asked, (Runs{{0, 4}}));  // the one group, [0, 4], came at once
  }
}

TEST(GroupSort, RefusingSetboundsEndsTheCall) {
  HostTestScope host;
  GroupOrder order({3, 1, 3, 2, 2, 9, 8}, LastMarked(7));
  order.refuseAfter = 0;
  EXPECT_EQ(order.utl_WaveOrderH(4, 0, 6), kRefused);
  EXPECT_EQ(order.runs, (Runs{{0, 0}}));
  EXPECT_EQ(order.Keys(), (std::vector<std::int32_t>{1, 2, 2, 3, 3, 8, 9}));
}

TEST(GroupSort, SinglePositionGroupsAreReportedWithoutComparing) {
  HostTestScope host;
  GroupOrder order({4, 4, 4, 4}, std::vector<bool>(4, true));
  order.explicitGroups = true;
  EXPECT_EQ(order.utl_WaveOrderH(4, 0, 3), 4);
  EXPECT_EQ(order.runs, (Runs{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(order.asked, (Runs{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(order.Calls(), 0);
}

// Random keys over random groups: every group sorted by itself, the runs
// those of a model walk, the result the first run of two or more.
TEST(GroupSort, AgreesWithAModelOfGroupsAndRuns) {
  HostTestScope host;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const auto n = static_cast<TovLong>(1 + rng() % 120);
    SCOPED_TRACE(testing::Message() << "seed=" << seed << " n=" << n);
    std::vector<std::int32_t> keys(static_cast<std::size_t>(n));
    for (auto& k : keys) k = static_cast<std::int32_t>(rng() % (1 + rng() % 40));
    std::vector<bool> ends(static_cast<std::size_t>(n));
    for (std::size_t p = 0; p < ends.size(); ++p) ends[p] = rng() % 8 == 0;
    ends.back() = true;
    const TovLong lo = static_cast<TovLong>(rng() % static_cast<unsigned>(n));

    // The model: groups from lo, each sorted, runs and the first duplicate.
    std::vector<std::int32_t> want = keys;
    Runs wantRuns;
    TovLong wantResult = n;
    for (TovLong s = lo; s < n;) {
      TovLong e = s;
      while (!ends[static_cast<std::size_t>(e)]) ++e;
      std::sort(want.begin() + s, want.begin() + e + 1);
      for (TovLong a = s; a <= e;) {
        TovLong b = a;
        while (b < e && want[static_cast<std::size_t>(b + 1)] == want[static_cast<std::size_t>(a)]) ++b;
        wantRuns.emplace_back(a, b);
        if (b > a) wantResult = std::min(wantResult, a);
        a = b + 1;
      }
      s = e + 1;
    }

    GroupOrder order(keys, ends);
    order.explicitGroups = true;
    order.Allow(lo, n - 1);
    EXPECT_EQ(order.utl_WaveOrderH(4, lo, n - 1), wantResult);
    EXPECT_EQ(order.Keys(), want);
    EXPECT_EQ(order.runs, wantRuns);
    EXPECT_EQ(order.stray, 0);
  }
}

}  // namespace
