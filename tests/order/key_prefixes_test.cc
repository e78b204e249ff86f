// Key prefixes: that they never contradict the row comparison, that a sort
// with them makes exactly the engine calls and permutation a sort without
// them makes, that stale prefixes are never read, that Search reads them as
// the rows, and that a sort without their memory still sorts. (Their tie
// ranks have tie_ranks_test.cc.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/host_sort_key.h"
#include "order/key_prefixes.h"
#include "order/row_compare.h"
#include "order/runs.h"
#include "storage/row_directory.h"
#include "support/cell_model.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fast_paths.h"
#include "support/fault_sweep.h"
#include "order/sort_recording.h"

namespace {

using namespace tmptbl_test;
using tmptbl::TableAccess;

// A prefix order that contradicts the full comparison fails: over every pair
// of rows, for a key on every type (every collation, both directions) alone
// and followed by a second key.
TEST(KeyPrefixes, NeverContradictTheRowComparison) {
  HostTestScope host;
  std::mt19937 rng(20270102);
  const Types types(std::begin(kAllTypes), std::end(kAllTypes));
  ModelRows rows(120);
  for (ModelRow& row : rows) {
    for (Type t : types) row.push_back(RandomWideCell(t, rng));
  }
  TablePtr table = MakeModelTable(types, rows);
  ASSERT_TRUE(table);
  const tmptbl::TempTableImpl* impl = Impl(*table);
  std::vector<const unsigned char*> stored;
  for (TovLong p = 0; p < table->getRowQty(); ++p) stored.push_back(tmptbl::RowDirAddress(impl->directory, p));

  // With the host's packed sort key (packed fields of varying length, later
  // keys after them) and without it; a third key after a packed one.
  for (bool packedKey : {true, false}) {
    if (!packedKey) tmptbl::OverrideHostPackedSortKey(nullptr);
    for (int first = 0; first < kTypeCount; ++first) {
      for (TovULong collation : CollationsOf(types[first])) {
        for (ETovOrderSpec direction : {eTovAscending, eTovDescending}) {
          for (int second : {-1, (first + 1) % kTypeCount, (first + 6) % kTypeCount}) {
            Keys keys = {{static_cast<std::uint32_t>(first), direction, collation}};
            if (second >= 0) keys.push_back({static_cast<std::uint32_t>(second), eTovDescending, kOwn});
            if (second >= 0 && first == 0) keys.push_back({static_cast<std::uint32_t>((second + 1) % kTypeCount)});
            SCOPED_TRACE(testing::Message() << "keys " << testing::PrintToString(keys)
                                            << (packedKey ? "" : ", no packed key"));
            CriteriaPtr criteria = MakeCriteria(keys);
            tmptbl::PrefixPlan plan;
            ASSERT_TRUE(tmptbl::PlanPrefixes(impl->descriptor, *criteria, &plan));
            std::vector<std::uint64_t> prefix(stored.size());
            std::vector<bool> has(stored.size());
            std::vector<int> whole(stored.size());
            for (std::size_t p = 0; p < stored.size(); ++p) {
              std::uint64_t value = 0;
              has[p] = tmptbl::EncodePrefix(plan, stored[p], &value, &whole[p]);
              prefix[p] = value;
            }
            int decided = 0;
            for (std::size_t a = 0; a < stored.size(); ++a) {
              for (std::size_t b = 0; b < stored.size(); ++b) {
                if (!has[a] || !has[b]) continue;
                if (prefix[a] == prefix[b]) {
                  // Equal prefixes: the rows hold as many keys whole, and
                  // are equal in them.
                  ASSERT_EQ(whole[a], whole[b]);
                  CriteriaPtr held = MakeCriteria(Keys(keys.begin(), keys.begin() + whole[a]));
                  ASSERT_EQ(tmptbl::CompareRowsUnder(impl->descriptor, *held, stored[a], stored[b],
                                                     tmptbl::KeyDirection::kHonoured),
                            0)
                      << "rows " << testing::PrintToString(rows[a]) << " and " << testing::PrintToString(rows[b]);
                  continue;
                }
                const int full = tmptbl::CompareRowsUnder(impl->descriptor, *criteria, stored[a], stored[b],
                                                          tmptbl::KeyDirection::kHonoured);
                ASSERT_EQ(full < 0, prefix[a] < prefix[b])
                    << "rows " << testing::PrintToString(rows[a]) << " and " << testing::PrintToString(rows[b]);
                ASSERT_NE(full, 0);
                ++decided;
              }
            }
            EXPECT_GT(decided, 0);  // the prefixes do decide
          }
        }
      }
    }
  }
  tmptbl::RestoreHostPackedSortKey();
}

// A position without an order the library can know has no prefix; and a
// text key has none without the host's sort key.
TEST(KeyPrefixes, LeaveOutWhatTheyCannotOrder) {
  HostTestScope host;
  const Types types = {Type::kDouble, Type::kRawDouble, Type::kText};
  Cell nan;
  nan.null = false;
  nan.real = std::nan("");
  Cell one = nan;
  one.real = 1;
  Cell text;
  text.null = false;
  text.text = u"a";
  TablePtr table = MakeModelTable(types, {{nan, one, text}, {one, nan, text}});
  ASSERT_TRUE(table);
  const tmptbl::TempTableImpl* impl = Impl(*table);
  // A NaN has no ordered double. Stored packed, it has the host's sort key
  // (which orders it after every number) when the host gives one.
  for (bool packedKey : {true, false}) {
    if (!packedKey) tmptbl::OverrideHostPackedSortKey(nullptr);
    for (std::uint32_t column : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "column " << column << (packedKey ? "" : ", no packed key"));
      CriteriaPtr keys = MakeCriteria({{column}});
      tmptbl::PrefixPlan plan;
      ASSERT_TRUE(tmptbl::PlanPrefixes(impl->descriptor, *keys, &plan));
      std::uint64_t value = 0;
      EXPECT_EQ(tmptbl::EncodePrefix(plan, tmptbl::RowDirAddress(impl->directory, column), &value),
                column == 0 && packedKey);
      EXPECT_TRUE(tmptbl::EncodePrefix(plan, tmptbl::RowDirAddress(impl->directory, 1 - column), &value));
    }
  }
  tmptbl::RestoreHostPackedSortKey();
  CriteriaPtr byText = MakeCriteria({{2}});
  tmptbl::PrefixPlan plan;
  EXPECT_NE(tmptbl::HostSortKey(), nullptr);  // found in the host's module by name
  EXPECT_TRUE(tmptbl::PlanPrefixes(impl->descriptor, *byText, &plan));
  tmptbl::OverrideHostSortKey(nullptr);
  EXPECT_FALSE(tmptbl::PlanPrefixes(impl->descriptor, *byText, &plan));
  tmptbl::RestoreHostSortKey();
}

// --- The engine's calls -------------------------------------------------------

// With and without prefixes the engine makes the same calls and leaves the
// same permutation and marks: tables of every type, both directions, both
// collations, nulls and duplicates.
TEST(KeyPrefixes, LeaveTheEngineCallsAndThePermutationAsTheyWere) {
  HostTestScope host;
  std::mt19937 rng(7);
  const Types types(std::begin(kAllTypes), std::end(kAllTypes));
  std::int64_t comparedWith = 0, comparedWithout = 0;  // host comparisons made
  int rankedRounds = 0;
  for (int round = 0; round < 24; ++round) {
    const int count = 20 + static_cast<int>(rng() % 300);
    ModelRows rows(static_cast<std::size_t>(count));
    for (ModelRow& row : rows) {
      for (Type t : types) row.push_back(RandomWideCell(t, rng));
    }
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    const Keys keys = RandomKeys(types, rng), again = RandomKeys(types, rng);
    const auto lo = static_cast<TovLong>(rng() % (count / 2));
    const auto hi = static_cast<TovLong>(count / 2 + rng() % (count / 2));
    SCOPED_TRACE(testing::Message() << "round " << round << " keys " << testing::PrintToString(keys) << " then "
                                    << testing::PrintToString(again) << " over " << lo << ".." << hi);
    SortRecord without;
    host.ResetCounts();
    {
      PrefixesOff off;
      without = RecordSort(*table, keys, again, lo, hi);
    }
    comparedWithout += host.Calls(HostOp::kIsGreater) + host.Calls(HostOp::kStrcmp);
    host.ResetCounts();
    bool ranked = false;
    const SortRecord with = RecordSort(*table, keys, again, lo, hi, &ranked);
    comparedWith += host.Calls(HostOp::kIsGreater) + host.Calls(HostOp::kStrcmp);
    rankedRounds += ranked ? 1 : 0;
    ASSERT_EQ(with.calls.size(), without.calls.size());
    EXPECT_TRUE(with == without);
  }
  // Not vacuous: the prefixes decided comparisons the host made before, and
  // tied prefixes were ranked in some rounds.
  EXPECT_LT(comparedWith, comparedWithout);
  EXPECT_GT(rankedRounds, 0);
}

// --- Staleness ----------------------------------------------------------------

// Each case sorts with prefixes, changes what they were built from, and sorts
// again in a way that could read them; the rows must then come in the order
// the model gives (the order a fresh table's sort of the same rows has).
TEST(KeyPrefixes, AreNeverReadStale) {
  const Types types = {Type::kInteger, Type::kDouble, Type::kTextCi};
  const Keys up = {{0, eTovAscending}, {1, eTovAscending}};
  const Keys down = {{0, eTovDescending}, {2, eTovDescending}};
  struct Case {
    const char* name;
    // Leaves `table` (sorted by `up` with prefixes) sorted by `Case::keys`;
    // may use `copy`, a copy of it made after its sort.
    std::function<void(CTovTempTable& table, CTovTempTable& copy, HostTestScope& host)> act;
    Keys keys;  // the order the rows must end in
  };
  auto negateThroughCopy = [](CTovTempTable& copy) {
    CTovInteger value;
    for (bool ok = copy.First() == eTovTrue; ok; ok = copy.Next() == eTovTrue) {
      ASSERT_EQ(copy.getColumn(0, &value), eTovTrue);
      if (value.isNull() == eTovTrue) continue;
      value.setValue(value.getValue() == INT64_MIN ? INT64_MAX : -value.getValue());
      ASSERT_EQ(copy.updateColumn(0, &value), eTovTrue);
    }
  };
  auto all = [](CTovTempTable& t) { return t.getRowQty() - 1; };
  auto throwAt = [&](long successes) {
    return [=](CTovTempTable& t, CTovTempTable&, HostTestScope& host) {
      CriteriaPtr keys = MakeCriteria(down);
      ASSERT_EQ(t.initSort(*keys, eTovSortGroupsSearchable), eTovTrue);
      host.ThrowAfter(HostOp::kAny, successes, 31337);
      const auto got = Catch([&] { return t.utl_WaveOrderH(4, 0, t.getRowQty() - 1); });
      host.Disarm();
      ASSERT_EQ(got.code, 31337);
      ASSERT_EQ(t.utl_WaveOrderM(0, t.getRowQty() - 1), 1);
    };
  };
  const std::vector<Case> cases = {
      {"updateColumn through a copy, then utl_WaveOrderH after initSort",
       [&](CTovTempTable& t, CTovTempTable& copy, HostTestScope&) {
         CriteriaPtr keys = MakeCriteria(up);
         ASSERT_EQ(t.initSort(*keys, eTovSortGroupsSearchable), eTovTrue);
         ASSERT_GT(t.utl_WaveOrderH(4, 0, all(t)), 0);  // prefixes built
         negateThroughCopy(copy);
         SetMark(t, all(t));
         for (TovLong p = 0; p < all(t); ++p) tmptbl::RowEntryClearMark(tmptbl::RowDirRef(Dir(t), p));
         ASSERT_GT(t.utl_WaveOrderH(4, 0, all(t)), 0);
       },
       up},
      {"updateColumn through a copy, then a direct utl_WaveOrderM",
       [&](CTovTempTable& t, CTovTempTable& copy, HostTestScope&) {
         negateThroughCopy(copy);
         ASSERT_EQ(t.utl_WaveOrderM(0, all(t)), 1);
       },
       up},
      {"setCriteria inside the sorting phase",
       [&](CTovTempTable& t, CTovTempTable&, HostTestScope&) {
         CriteriaPtr keys = MakeCriteria(down);
         ASSERT_EQ(t.setCriteria(*keys), eTovTrue);
         ASSERT_EQ(t.utl_WaveOrderM(0, all(t)), 1);
       },
       down},
      {"isuniq on the sorting table, then its own keys again",
       [&](CTovTempTable& t, CTovTempTable&, HostTestScope&) {
         CriteriaPtr keys = MakeCriteria(down);
         ASSERT_EQ(t.setCriteria(*keys), eTovTrue);
         t.isuniq(0, all(t));  // sorts by every column, puts `down` back
         ASSERT_EQ(t.utl_WaveOrderM(0, all(t)), 1);
       },
       down},
      {"the distinct pass on the sorting table, then its own keys again",
       [&](CTovTempTable& t, CTovTempTable&, HostTestScope&) {
         CriteriaPtr keys = MakeCriteria(down);
         ASSERT_EQ(t.setCriteria(*keys), eTovTrue);
         TovLong distinct = 0;
         ETovBoolean nullLeftOut = eTovFalse;
         ASSERT_EQ(t.count(1, &distinct, 0, all(t), eTovDistinct, &nullLeftOut), eTovTrue);  // sorts by column 1
         ASSERT_EQ(t.utl_WaveOrderM(0, all(t)), 1);
       },
       down},
      // The first throw lands while the prefixes are built, the second in a
      // comparison once they are.
      {"a code thrown while building, then a direct utl_WaveOrderM", throwAt(150), down},
      {"a code thrown from a comparison midway, then a direct utl_WaveOrderM", throwAt(900), down},
      {"a copy and an assignment of the sorting table, sorted anew",
       [&](CTovTempTable& t, CTovTempTable& copy, HostTestScope&) {
         CriteriaPtr keys = MakeCriteria(down);
         ASSERT_EQ(copy.setCriteria(*keys), eTovTrue);
         ASSERT_EQ(copy.utl_WaveOrderM(0, all(copy)), 1);
         t = copy;  // t's prefixes go with its old record
         ASSERT_EQ(t.utl_WaveOrderM(0, all(t)), 1);
       },
       down},
      {"positions outside the covered range",
       [&](CTovTempTable& t, CTovTempTable&, HostTestScope&) {
         CriteriaPtr keys = MakeCriteria(down);
         ASSERT_TRUE(SortRangeIntoRuns(t, *keys, 40, 120));
         ASSERT_EQ(t.utl_WaveOrderM(0, all(t)), 1);
       },
       down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    std::mt19937 rng(99);
    const ModelRows rows = RandomRows(types, 200, rng);
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    CriteriaPtr keys = MakeCriteria(up);
    ASSERT_TRUE(SortWholeIntoRuns(*table, *keys));
    ASSERT_NE(Impl(*table)->prefixes, nullptr);
    ASSERT_TRUE(Impl(*table)->prefixes->built);
    CTovTempTable copy(*table);
    c.act(*table, copy, host);
    const ModelRows now = ReadModelRows(*table, types);
    EXPECT_TRUE(IsOrdered(types, c.keys, now));
    // A fresh table's sort of the same rows gives the same order of keys.
    TablePtr fresh = MakeModelTable(types, now);
    ASSERT_TRUE(fresh);
    CriteriaPtr want = MakeCriteria(c.keys);
    ASSERT_TRUE(SortWholeIntoRuns(*fresh, *want));
    const ModelRows freshRows = ReadModelRows(*fresh, types);
    for (std::size_t p = 0; p + 1 < now.size(); ++p) {
      ASSERT_EQ(OrderRows(types, c.keys, now[p], freshRows[p]), 0) << "position " << p;
    }
  }
}

// --- Search ---------------------------------------------------------------------

// Search reads the prefixes of a sorted table: the same answers and cursor
// as without them, for keys drawn from the table and keys it does not hold.
TEST(KeyPrefixes, SearchFindsWhatItFindsWithoutThem) {
  HostTestScope host;
  std::mt19937 rng(31);
  const Types types = {Type::kInteger, Type::kTextCi, Type::kDate, Type::kDouble};
  std::int64_t comparedWith = 0, comparedWithout = 0;
  for (int round = 0; round < 12; ++round) {
    const ModelRows rows = RandomRows(types, 200, rng);
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    Keys keys = RandomKeys(types, rng);
    for (Key& k : keys) k.collation = kOwn;  // Search orders texts by their column's collation
    SCOPED_TRACE(testing::Message() << "round " << round << " keys " << testing::PrintToString(keys));
    CriteriaPtr criteria = MakeCriteria(keys);
    ASSERT_TRUE(SortWholeIntoRuns(*table, *criteria));
    ASSERT_EQ(table->termSort(), eTovTrue);
    ASSERT_TRUE(tmptbl::PrefixesCurrent(Impl(*table)));
    for (int probe = 0; probe < 40; ++probe) {
      ValuePool pool;
      const ModelRow& from = rows[rng() % rows.size()];
      CTovIRow key(static_cast<int>(keys.size()));
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const Type type = types[keys[k].column];
        const Cell cell = probe % 4 == 0 ? RandomCell(type, rng) : from[keys[k].column];
        key.set(static_cast<int>(k), ValueOf(pool, type, cell));
      }
      ASSERT_EQ(table->Absolute(0), eTovTrue);
      host.ResetCounts();
      Caught<ETovBoolean> without;
      {
        PrefixesOff off;
        without = Catch([&] { return table->Search(key); });
      }
      comparedWithout += host.Calls(HostOp::kIsGreater) + host.Calls(HostOp::kStrcmp);
      const TovLong cursorWithout = table->getRowNum();
      ASSERT_EQ(table->Absolute(0), eTovTrue);
      host.ResetCounts();
      const Caught<ETovBoolean> with = Catch([&] { return table->Search(key); });
      comparedWith += host.Calls(HostOp::kIsGreater) + host.Calls(HostOp::kStrcmp);
      EXPECT_EQ(with, without);
      EXPECT_EQ(table->getRowNum(), cursorWithout);
    }
  }
  EXPECT_LT(comparedWith, comparedWithout);
}

// Long runs of ties, with prefixes over the whole table or over its last
// group only: Search reads the prefixes around its ties and next to the ends
// of what they cover, and finds what it finds without them; over the whole
// sorted table that is the first row a scan finds.
TEST(KeyPrefixes, SearchOverLongTiesFindsWhatItFindsWithoutThem) {
  HostTestScope host;
  std::mt19937 rng(11);
  const Types types = {Type::kInteger, Type::kInteger};
  ModelRows rows(300);
  for (ModelRow& row : rows) {
    for (int k = 0; k < 2; ++k) {
      Cell c;
      c.null = rng() % 8 == 0;
      c.whole = static_cast<std::int64_t>(rng() % 3);
      row.push_back(c);
    }
  }
  const Keys keys = {{0}, {1, eTovDescending}};
  for (bool wholeTable : {true, false}) {
    SCOPED_TRACE(wholeTable ? "prefixes over every row" : "prefixes over the last group");
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    CriteriaPtr criteria = MakeCriteria(keys);
    const TovLong n = table->getRowQty();
    ASSERT_EQ(table->initSort(*criteria, eTovSortGroupsSearchable), eTovTrue);
    if (!wholeTable) {
      ASSERT_EQ(TableAccess::SetBounds(*table, 0, n / 3), 1);  // a group ends there
    }
    ASSERT_NE(table->utl_WaveOrderH(4, 0, n - 1), 0x7FFFFFFF);
    ASSERT_EQ(table->termSort(), eTovTrue);
    ASSERT_TRUE(tmptbl::PrefixesCurrent(Impl(*table)));
    ASSERT_EQ(Impl(*table)->prefixes->lo, wholeTable ? 0 : n / 3 + 1);
    const ModelRows sorted = ReadModelRows(*table, types);
    for (int a = -1; a <= 3; ++a) {
      for (int b = -1; b <= 3; ++b) {
        SCOPED_TRACE(testing::Message() << "key " << a << ", " << b);
        ValuePool pool;
        Cell cells[2];
        cells[0].null = a < 0;
        cells[0].whole = a;
        cells[1].null = b < 0;
        cells[1].whole = b;
        CTovIRow key(2);
        for (int k = 0; k < 2; ++k) key.set(k, ValueOf(pool, types[k], cells[k]));
        ASSERT_EQ(table->Absolute(n - 1), eTovTrue);
        Caught<ETovBoolean> without;
        {
          PrefixesOff off;
          without = Catch([&] { return table->Search(key); });
        }
        const TovLong cursorWithout = table->getRowNum();
        ASSERT_EQ(table->Absolute(n - 1), eTovTrue);
        EXPECT_EQ(Catch([&] { return table->Search(key); }), without);
        EXPECT_EQ(table->getRowNum(), cursorWithout);
        if (!wholeTable) continue;
        TovLong first = 0;
        auto matches = [&](const ModelRow& row) {
          return OrderCells(types[0], row[0], cells[0]) == 0 && OrderCells(types[1], row[1], cells[1]) == 0;
        };
        while (first < n && !matches(sorted[static_cast<std::size_t>(first)])) ++first;
        EXPECT_EQ(without.result, first < n ? eTovTrue : eTovFalse);
        if (first < n) {
          EXPECT_EQ(cursorWithout, first);
        }
      }
    }
  }
}

// Search encodes its key under the plan the table's prefixes were built by,
// without planning again: for a text key first, one sort key (the key's
// own, no probe of the host's), and no type question beyond the key checks
// that a search without prefixes asks too.
TEST(KeyPrefixes, SearchReusesThePlanOfTheSort) {
  HostTestScope host;
  std::mt19937 rng(7);
  const Types types = {Type::kText, Type::kInteger};
  const ModelRows rows = RandomRows(types, 64, rng);
  TablePtr table = MakeModelTable(types, rows);
  ASSERT_TRUE(table);
  CriteriaPtr criteria = MakeCriteria({{0}, {1}});
  ASSERT_TRUE(SortWholeIntoRuns(*table, *criteria));
  ASSERT_EQ(table->termSort(), eTovTrue);
  ASSERT_TRUE(tmptbl::PrefixesCurrent(Impl(*table)));
  const auto from = std::find_if(rows.begin(), rows.end(), [](const ModelRow& r) { return !r[0].null; });
  ASSERT_NE(from, rows.end());
  ValuePool pool;
  CTovIRow key(2);
  for (int k = 0; k < 2; ++k) key.set(k, ValueOf(pool, types[k], (*from)[k]));
  std::int64_t keyChecks = 0;
  {
    PrefixesOff off;
    host.ResetCounts();
    EXPECT_EQ(table->Search(key), eTovTrue);
    keyChecks = host.Calls(HostOp::kTypePredicate);
  }
  host.ResetCounts();
  EXPECT_EQ(table->Search(key), eTovTrue);
  EXPECT_EQ(host.Calls(HostOp::kSortKey), 1);
  EXPECT_EQ(host.Calls(HostOp::kTypePredicate), keyChecks);
}

// --- The prefixes' memory -----------------------------------------------------

// Whatever allocation fails, a sort that reports success has the permutation
// of a sort with all its memory; the prefix block's failure is absorbed.
TEST(KeyPrefixes, MissingMemorySortsTheSameWay) {
  const Types types = {Type::kInteger, Type::kText, Type::kDt};
  const Keys keys = {{1, eTovDescending, kTovCollationCaseInsensitive}, {0}, {2}};
  std::mt19937 rng(5);
  const ModelRows rows = RandomRows(types, 150, rng);
  std::vector<int> want;  // the input positions of the rows, in sorted order
  {
    HostTestScope host;
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    const auto input = RowAddresses(*table);
    CriteriaPtr criteria = MakeCriteria(keys);
    ASSERT_TRUE(SortWholeIntoRuns(*table, *criteria));
    for (const unsigned char* row : RowAddresses(*table)) {
      want.push_back(static_cast<int>(std::find(input.begin(), input.end(), row) - input.begin()));
    }
  }
  int absorbed = 0;
  SweepFaults([&](FaultRun& run) {
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    const auto input = RowAddresses(*table);
    CriteriaPtr criteria = MakeCriteria(keys);
    auto [code, result] = run.Inject([&] { return SortWholeIntoRuns(*table, *criteria); });
    if (code != 0 || !result) {
      EXPECT_TRUE(run.IsExpectedCode(code, {run.Raises() ? 40968 : 0}));
      return;
    }
    std::vector<int> got;
    for (const unsigned char* row : RowAddresses(*table)) {
      got.push_back(static_cast<int>(std::find(input.begin(), input.end(), row) - input.begin()));
    }
    EXPECT_EQ(got, want);
    if (run.Injected() && !run.ThrowsFromHost()) ++absorbed;
  });
  EXPECT_GT(absorbed, 0);  // the prefix block's failure, at least
}

}  // namespace
