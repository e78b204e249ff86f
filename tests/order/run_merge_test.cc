// RunMerge: the walk of A's runs, where B's advance stops for each of them
// (a run of equal rows, the first run after, or none left), the runs' lengths
// and both cursors, against a model of the two sorted operands, and the same
// walk with the operands' key prefixes and without.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/run_merge.h"
#include "order/sort_recording.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fast_paths.h"
#include "support/tables.h"

namespace {

using namespace tmptbl_test;
using tmptbl::RunMerge;

// One A run of the walk and where B stood after SeekB.
struct Step {
  std::int64_t value;  // A's run's value
  TovLong length;      // A's run's rows
  RunMerge::Seek seek;
  TovLong bStart;   // B's run where the seek stopped (-1: none left)
  TovLong bLength;  // its rows (0: none left)
  bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* out) {
  *out << "{" << s.value << " x" << s.length << ", seek " << static_cast<int>(s.seek) << ", B at " << s.bStart << " x"
       << s.bLength << "}";
}

// Walks the merge of `a` and `b` (one integer column, no nulls), stepping B
// past each match, and checks the cursors at each step.
std::vector<Step> Walk(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
  std::vector<Step> steps;
  HostTestScope host;
  IntRows ra, rb;
  for (std::int64_t v : a) ra.push_back({v});
  for (std::int64_t v : b) rb.push_back({v});
  TablePtr ta = MakeIntTable(1, ra), tb = MakeIntTable(1, rb);
  EXPECT_TRUE(ta && tb);
  CriteriaPtr keys = MakeCriteria({{0}});
  EXPECT_TRUE(SortWholeIntoRuns(*ta, *keys));
  EXPECT_TRUE(SortWholeIntoRuns(*tb, *keys));
  const IntRows sortedA = ReadIntRows(*ta);
  for (RunMerge m(*ta, *tb, *keys); m.Valid(); m.Next()) {
    // A's cursor stands on the run's first row, its representative.
    EXPECT_EQ(Dir(*ta)->cursor, m.runA().start());
    EXPECT_EQ(Dir(*ta)->current, m.rowA());
    const RunMerge::Seek seek = m.SeekB();
    const bool left = seek != RunMerge::Seek::kDone;
    if (left) {
      EXPECT_EQ(Dir(*tb)->cursor, m.runB().start());  // on the run last compared with
    }
    steps.push_back({*sortedA[static_cast<std::size_t>(m.runA().start())][0], m.runA().length(), seek,
                     left ? m.runB().start() : -1, left ? m.runB().length() : 0});
    if (seek == RunMerge::Seek::kMatch) m.NextB();
  }
  // A's marks go as the walk reaches them; B's stay, one a distinct value.
  EXPECT_TRUE(MarkedRows(*ta).empty());
  std::map<std::int64_t, int> valuesOfB;
  for (std::int64_t v : b) ++valuesOfB[v];
  EXPECT_EQ(MarkedRows(*tb).size(), valuesOfB.size());
  return steps;
}

// The model: each distinct value of A in order, and the first run of B whose
// value is not below it.
std::vector<Step> Model(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
  std::map<std::int64_t, TovLong> inA, inB;
  for (std::int64_t v : a) ++inA[v];
  for (std::int64_t v : b) ++inB[v];
  std::map<std::int64_t, TovLong> startOfB;
  TovLong at = 0;
  for (const auto& [v, n] : inB) {
    startOfB[v] = at;
    at += n;
  }
  std::vector<Step> steps;
  for (const auto& [v, n] : inA) {
    const auto it = inB.lower_bound(v);
    if (it == inB.end()) {
      steps.push_back({v, n, RunMerge::Seek::kDone, -1, 0});
    } else {
      steps.push_back({v, n, it->first == v ? RunMerge::Seek::kMatch : RunMerge::Seek::kAhead, startOfB[it->first],
                       it->second});
    }
  }
  return steps;
}

TEST(RunMerge, StopsBAtTheFirstRunNotBelowEachRunOfA) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> a, b;
  } cases[] = {
      {"interleaved", {4, 1, 6, 2, 4, 1}, {7, 2, 0, 4, 3, 2}},
      {"B above A", {1, 2, 3}, {7, 8}},
      {"B below A", {7, 8}, {1, 2, 3}},
      {"equal", {2, 1, 2}, {1, 2, 2}},
      {"one row each", {5}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Walk(c.a, c.b), Model(c.a, c.b));
  }
}

TEST(RunMerge, WalksAlikeWithKeyPrefixesAndWithout) {
  // Operands of 16 rows and more have prefixes, which decide the merge's
  // comparisons where they differ: the walk and the cursors stay the same.
  std::mt19937 rng(2027);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<std::int64_t> a(16 + rng() % 300), b(16 + rng() % 300);
    const std::int64_t spread = 1 + rng() % 200;
    for (auto& v : a) v = static_cast<std::int64_t>(rng() % spread) - 50;
    for (auto& v : b) v = static_cast<std::int64_t>(rng() % spread) - 50 + static_cast<std::int64_t>(rng() % 3);
    const std::vector<Step> with = Walk(a, b);
    std::vector<Step> without;
    {
      PrefixesOff off;
      without = Walk(a, b);
    }
    EXPECT_EQ(with, without);
    EXPECT_EQ(with, Model(a, b));
  }
}

}  // namespace
