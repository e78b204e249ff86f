// The state the distinct pass leaves a table in: on a table that was not
// sorting (only the range reordered, sortMode 0, no marks, the one-column
// keys), on one that was sorting over one of its groups (its own keys by
// pointer, sortMode and the other groups' marks kept), with group marks
// inside the range (they split nothing), with a key list that cannot be
// read or none at all (put back untouched), and after a failed sort.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "KySqlDataTesting.h"
#include "aggregate/aggregate_harness.h"
#include "foundation/error_codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::Agg;
using tmptbl_test::Aggregate;
using tmptbl_test::Aggregated;
using tmptbl_test::CriteriaPtr;
using tmptbl_test::CursorOf;
using tmptbl_test::CursorState;
using tmptbl_test::Impl;
using tmptbl_test::IntRows;
using tmptbl_test::Key;
using tmptbl_test::Keys;
using tmptbl_test::KeysOf;
using tmptbl_test::MakeCriteria;
using tmptbl_test::MakeIntTable;
using tmptbl_test::MarkedRows;
using tmptbl_test::NameOf;
using tmptbl_test::ReadIntRows;
using tmptbl_test::RowAddresses;
using tmptbl_test::SamePermutation;
using tmptbl_test::SetMarks;
using tmptbl_test::TablePtr;

using Positions = std::vector<TovLong>;
using Rows = std::vector<const unsigned char*>;

// Column 0 the value, column 1 the row's original position.
TablePtr MakeTagged(const std::vector<std::optional<std::int64_t>>& values) {
  IntRows rows;
  for (std::size_t k = 0; k < values.size(); ++k) rows.push_back({values[k], static_cast<std::int64_t>(k)});
  return MakeIntTable(2, rows);
}

// The values of column 0, position by position.
std::vector<std::optional<std::int64_t>> Column0(CTovTempTable& t) {
  std::vector<std::optional<std::int64_t>> values;
  for (const auto& row : ReadIntRows(t)) values.push_back(row[0]);
  return values;
}

// Rows lo..hi moved only among themselves, into ascending order of column
// 0 (nulls first); every other position kept its row.
void ExpectRangeSortedAlone(CTovTempTable& t, const Rows& before, TovLong lo, TovLong hi) {
  const Rows after = RowAddresses(t);
  ASSERT_EQ(after.size(), before.size());
  for (TovLong p = 0; p < static_cast<TovLong>(after.size()); ++p) {
    if (p < lo || p > hi) {
      EXPECT_EQ(after[p], before[p]) << "position " << p;
    }
  }
  EXPECT_TRUE(SamePermutation(Rows(before.begin() + lo, before.begin() + hi + 1),
                              Rows(after.begin() + lo, after.begin() + hi + 1)));
  const auto values = Column0(t);
  for (TovLong p = lo; p < hi; ++p) EXPECT_LE(values[p], values[p + 1]) << "position " << p;
}

const std::vector<std::optional<std::int64_t>> kValues = {9, 4, 7, std::nullopt, 4, 1, 7, 0};

TEST(DistinctPass, OnATableNotSortingReordersOnlyTheRange) {
  for (Agg a : {Agg::kCount, Agg::kSum, Agg::kAvg}) {
    SCOPED_TRACE(NameOf(a));
    HostTestScope host;
    TablePtr table = MakeTagged(kValues);
    ASSERT_TRUE(table);
    // Keys given outside a sorting phase are the table's until the pass
    // replaces them.
    ASSERT_EQ(table->setCriteria(*MakeCriteria({{1, eTovDescending}})), eTovTrue);
    ASSERT_EQ(table->Absolute(6), eTovTrue);
    const Rows before = RowAddresses(*table);
    // Rows 2..6 hold 7, null, 4, 1, 7: three distinct values.
    const double want[] = {0, 0, 3, 12, 4};
    EXPECT_EQ(Aggregate(*table, a, 0, 2, 6, eTovDistinct), (Aggregated{0, eTovTrue, eTovTrue, want[static_cast<int>(a)]}));
    EXPECT_EQ(CursorOf(*table), (CursorState{6, true}));
    EXPECT_EQ(Impl(*table)->sortMode, 0);
    EXPECT_TRUE(MarkedRows(*table).empty());
    EXPECT_EQ(KeysOf(*Impl(*table)->criteria), (Keys{{0, eTovAscending, kTovCollationBinary}}));
    ExpectRangeSortedAlone(*table, before, 2, 6);
  }
}

// A table sorting by its own keys, in groups ending at 2, 5 and 7: a pass
// over the group 3..5 gives back the keys (the same list), sortMode and the
// marks of the other groups; the range's own end mark is gone.
TEST(DistinctPass, OnASortingTableOverOneGroupKeepsTheRest) {
  for (bool closed : {false, true}) {
    for (Agg a : {Agg::kCount, Agg::kSum, Agg::kAvg}) {
      SCOPED_TRACE(testing::Message() << NameOf(a) << (closed ? " after termSort" : " in the phase"));
      HostTestScope host;
      TablePtr table = MakeTagged(kValues);
      ASSERT_TRUE(table);
      ASSERT_EQ(table->initSort(*MakeCriteria({{1, eTovDescending}}), eTovSortGroupsSearchable), eTovTrue);
      if (closed) {
        ASSERT_EQ(table->termSort(), eTovTrue);
      }
      SetMarks(*table, {2, 5, 7});
      const CTovOrderCriterias* own = Impl(*table)->criteria;
      const std::uint16_t mode = Impl(*table)->sortMode;
      const Rows before = RowAddresses(*table);
      // Rows 3..5 hold null, 4, 1.
      const double want[] = {0, 0, 2, 5, 2.5};
      EXPECT_EQ(Aggregate(*table, a, 0, 5, 3, eTovDistinct), (Aggregated{0, eTovTrue, eTovTrue, want[static_cast<int>(a)]}));
      EXPECT_EQ(Impl(*table)->criteria, own);
      EXPECT_EQ(KeysOf(*own), (Keys{{1, eTovDescending}}));
      EXPECT_EQ(Impl(*table)->sortMode, mode);
      EXPECT_EQ(MarkedRows(*table), (Positions{2, 7}));
      ExpectRangeSortedAlone(*table, before, 3, 5);
    }
  }
}

// Group marks inside the range do not split it: each value counts once.
TEST(DistinctPass, MarksInsideTheRangeSplitNothing) {
  HostTestScope host;
  TablePtr table = MakeTagged({1, 2, 1, 2, 1, 2, 5});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{1}}), eTovSortGroupsSearchable), eTovTrue);
  for (Agg a : {Agg::kCount, Agg::kSum, Agg::kAvg}) {
    SCOPED_TRACE(NameOf(a));
    SetMarks(*table, {1, 3, 5, 6});
    const double want[] = {0, 0, 2, 3, 1.5};
    EXPECT_EQ(Aggregate(*table, a, 0, 0, 5, eTovDistinct), (Aggregated{0, eTovTrue, eTovFalse, want[static_cast<int>(a)]}));
    EXPECT_EQ(MarkedRows(*table), (Positions{6}));
  }
}

// A sorting table whose key list has slots but no records, or no list at
// all: the pass never reads it, reports nothing and puts it back as it was.
TEST(DistinctPass, AKeyListThatCannotBeReadIsPutBackUnread) {
  for (bool noList : {false, true}) {
    SCOPED_TRACE(noList ? "no list" : "a list without records");
    HostTestScope host(/*raiseCodes=*/true);
    TablePtr table = MakeTagged({3, 1, 3});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->initSort(*MakeCriteria({{1}}), eTovSortGroupsSearchable), eTovTrue);
    CTovOrderCriterias* broken = nullptr;
    if (!noList) {
      host.SetAccountAnswer(0);
      host.FailAllocationAfter(1);  // the object, then its records fail
      broken = new CTovOrderCriterias(2);
      host.Disarm();
      host.SetAccountAnswer(1);
      ASSERT_NE(broken, nullptr);
      ASSERT_EQ(broken->getNumCrit(), 2u);
    }
    delete Impl(*table)->criteria;
    Impl(*table)->criteria = broken;
    host.ResetCounts();
    EXPECT_EQ(Aggregate(*table, Agg::kCount, 0, 0, 2, eTovDistinct), (Aggregated{0, eTovTrue, eTovFalse, 2}));
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
    EXPECT_EQ(Impl(*table)->criteria, broken);
    EXPECT_EQ(Impl(*table)->sortMode, 5);
  }
}

// A sort that finds no memory (the one-column keys, then their copy, then
// the engine's stacks are the pass's allocations; without the key prefixes'
// block it sorts the full way and succeeds) leaves the keys and
// sortMode as at entry and no mark inside the range; a table not sorting
// keeps no marks at all.
TEST(DistinctPass, AFailedSortLeavesTheTableAsAtEntry) {
  for (bool sorting : {false, true}) {
    for (bool raise : {true, false}) {
      for (std::int64_t successes = 0;; ++successes) {
        SCOPED_TRACE(testing::Message() << "sorting=" << sorting << " raise=" << raise << " successes=" << successes);
        HostTestScope host(raise);
        TablePtr table = MakeTagged(kValues);
        ASSERT_TRUE(table);
        ASSERT_EQ(table->setCriteria(*MakeCriteria({{1}})), eTovTrue);
        if (sorting) {
          ASSERT_EQ(table->initSort(*MakeCriteria({{1}}), eTovSortGroupsSearchable), eTovTrue);
          SetMarks(*table, {0, 3, 7});
        }
        const CTovOrderCriterias* own = Impl(*table)->criteria;
        const std::uint16_t mode = Impl(*table)->sortMode;
        host.FailAllocationAfter(successes);
        const Aggregated got = Aggregate(*table, Agg::kCount, 0, 1, 4, eTovDistinct);
        host.Disarm();
        if (host.InjectedFailures() == 0) {
          EXPECT_EQ(got, (Aggregated{0, eTovTrue, eTovTrue, 2}));  // 4, 7, null, 4
          break;
        }
        if (got.code == 0 && got.result == eTovTrue) {
          // The key prefixes' block was missing: the sort ran the full way.
          EXPECT_EQ(got, (Aggregated{0, eTovTrue, eTovTrue, 2}));
          continue;
        }
        EXPECT_EQ(got.code, raise ? kNoMemory : 0);
        EXPECT_EQ(got.result, eTovFalse);
        EXPECT_EQ(Impl(*table)->criteria, own);
        EXPECT_EQ(KeysOf(*own), (Keys{{1}}));
        EXPECT_EQ(Impl(*table)->sortMode, mode);
        EXPECT_EQ(MarkedRows(*table), sorting ? (Positions{0, 7}) : Positions{});
      }
    }
  }
}

// A distinct sum that fails without a code (an interval sum out of range)
// leaves a table that was not sorting with its own keys and no marks; one
// over a column that cannot be summed is left as a completed pass leaves
// it, the range sorted.
TEST(DistinctPass, AFailedSumPutsTheKeysBackARefusedColumnStaysSorted) {
  for (bool summable : {true, false}) {
    SCOPED_TRACE(summable ? "overflowing year-month sum" : "date column");
    HostTestScope host;
    tmptbl_test::ValuePool pool;
    CTovData* prototype = summable ? static_cast<CTovData*>(pool.Make<CTovYM>()) : pool.Make<CTovDate>();
    auto value = [&](int k) -> CTovData* {
      if (summable) return pool.Make<CTovYM>(k == 0 ? 0xFFFFFFF0u : 0x20u, 0);
      return pool.Make<CTovDate>(2000 + (3 - k), 1, 1);
    };
    TablePtr table = tmptbl_test::MakeTable({prototype}, {{value(0)}, {value(1)}, {value(2)}});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->setCriteria(*MakeCriteria({{0, eTovDescending}})), eTovTrue);
    const CTovOrderCriterias* own = Impl(*table)->criteria;
    CTovYM result(1, 0);
    ETovBoolean flag;
    EXPECT_EQ(table->sumval(0, &result, 0, 2, eTovDistinct, &flag), eTovFalse);
    EXPECT_EQ(result.Months(), 1);
    EXPECT_EQ(Impl(*table)->sortMode, 0);
    EXPECT_TRUE(MarkedRows(*table).empty());
    if (summable) {
      EXPECT_EQ(Impl(*table)->criteria, own);
    } else {
      EXPECT_EQ(KeysOf(*Impl(*table)->criteria), (Keys{{0, eTovAscending, 0}}));
    }
  }
}

}  // namespace
}  // namespace tmptbl
