// Tie ranks: tables whose key prefixes tie a lot, each through another way
// of ranking a run of ties (or of leaving a group unranked). Whatever way a
// run is ranked, the engine's calls and the permutation are those of a sort
// without prefixes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "KySqlDataTesting.h"
#include "order/sort_recording.h"
#include "support/cell_model.h"
#include "support/fast_paths.h"

namespace {

using namespace tmptbl_test;

// Tables whose prefixes tie a lot, each through another way of ranking (or
// of leaving a group unranked): the engine's calls and the permutation are
// still those of a sort without prefixes.
TEST(TieRanks, LeaveTheEngineCallsAsTheyWereWhateverWayARunIsRanked) {
  HostTestScope host;
  const Types types = {Type::kInteger, Type::kText, Type::kDate, Type::kTime};
  // A row (k, s, date d, time t); s "-" is null.
  const auto row = [](std::int64_t k, std::u16string s, std::int64_t d = 2000, double t = 0) {
    ModelRow r(4);
    r[0].null = false;
    r[0].whole = k;
    r[1].null = s == u"-";
    r[1].text = std::move(s);
    r[2].null = false;
    r[2].whole = d;
    r[2].minor = 33;
    r[3].null = false;
    r[3].real = t;
    return r;
  };
  const auto number = [](std::uint32_t n) {
    std::u16string t;
    for (int d = 0; d < 4; ++d, n /= 26) t.push_back(static_cast<char16_t>(u'a' + n % 26));
    return t;
  };
  const std::int64_t big = std::int64_t{1} << 53;  // big and big + 1 share a double
  struct Case {
    const char* name;
    std::function<ModelRow(std::uint32_t, std::mt19937&)> make;
    int rows;
    Keys keys;
  };
  const Case cases[] = {
      {"a packed number from rows/4 values, then a text: told apart by the text's own prefix",
       [&](std::uint32_t, std::mt19937& rng) { return row(rng() % 100, number(rng() % 600)); }, 400,
       {{0}, {1}}},
      {"the same, descending and case-insensitive, with nulls",
       [&](std::uint32_t, std::mt19937& rng) {
         return row(rng() % 100, rng() % 7 == 0 ? u"-" : (rng() % 2 ? u"Ab" : u"aB") + number(rng() % 50));
       },
       400, {{0, eTovDescending}, {1, eTovAscending, kTovCollationCaseInsensitive}}},
      {"numbers that share a double: the full comparison orders the run",
       [&](std::uint32_t, std::mt19937& rng) { return row(big + rng() % 2, number(rng() % 3)); }, 300, {{0}, {1}}},
      {"a date held whole, then a time cut to its marker: told apart by the time's own prefix",
       [&](std::uint32_t, std::mt19937& rng) {
         return row(0, u"", 2000 + rng() % 3, static_cast<double>(rng() % 40) * 0.5);
       },
       300, {{2}, {3, eTovDescending}, {0}}},
      {"texts with a long common stem: the full comparison orders a long run",
       [&](std::uint32_t i, std::mt19937&) { return row(0, u"a long common stem " + number(i * 7919 % 700)); }, 700,
       {{1}}},
      {"a long run of equal rows with a few others in it",
       [&](std::uint32_t i, std::mt19937&) { return row(5, i % 1000 == 0 ? number(i) : u"same"); }, 4500,
       {{1}, {0}}},
      {"every row equal", [&](std::uint32_t, std::mt19937&) { return row(1, u"x"); }, 300, {{0}, {1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(17);
    ModelRows rows;
    for (int i = 0; i < c.rows; ++i) rows.push_back(c.make(static_cast<std::uint32_t>(i), rng));
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    const auto last = static_cast<TovLong>(c.rows - 1);
    SortRecord without;
    {
      PrefixesOff off;
      without = RecordSort(*table, c.keys, c.keys, 0, last);
    }
    bool ranked = false;
    const SortRecord with = RecordSort(*table, c.keys, c.keys, 0, last, &ranked);
    EXPECT_TRUE(ranked);
    ASSERT_EQ(with.calls.size(), without.calls.size());
    EXPECT_TRUE(with == without);
  }
}

}  // namespace
