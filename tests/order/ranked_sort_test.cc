// The table's own sort of a group it ranked whole: which way each kind of
// group takes (in order, reversed, the ranked order applied, the engine
// replayed, or the engine itself), and that each way leaves what the engine
// leaves: the physical row at every position wherever a caller could tell
// (an index column, a copy sharing the rows), the values and the marks
// everywhere, the first duplicate, the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/ranked_sort.h"
#include "order/sort_recording.h"
#include "storage/derived_table.h"
#include "support/cell_model.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fast_paths.h"

namespace {

using namespace tmptbl_test;
using tmptbl::RankedSortCounts;

// The way the ranked sort took, from the counts of one sort.
enum class Way { kEngine, kInOrder, kReversed, kApplied, kReplayed };

Way WayOf(const RankedSortCounts& c) {
  if (c.replayed > 0) return Way::kReplayed;
  if (c.applied > 0) return Way::kApplied;
  if (c.reversed > 0) return Way::kReversed;
  if (c.inOrder > 0) return Way::kInOrder;
  return Way::kEngine;
}

// What one reporting sort of a table leaves.
struct Sorted {
  Way way;
  std::vector<int> placement;  // the insertion place of the row at each position
  ModelRows values;
  std::vector<TovLong> marks;
  TovLong firstDuplicate;
  std::int32_t cursor;
  bool cursorOnItsRow;
};

// Rows compared position by position, naming the first that differs.
testing::AssertionResult SameRowsInOrder(const ModelRows& got, const ModelRows& want) {
  if (got.size() != want.size()) return testing::AssertionFailure() << got.size() << " rows, not " << want.size();
  for (std::size_t p = 0; p < got.size(); ++p) {
    if (!SameRows({got[p]}, {want[p]})) return testing::AssertionFailure() << "position " << p;
  }
  return testing::AssertionSuccess();
}

// Sorts `table` into runs under `keys` (the cursor first on row 3), as the
// operators sort their operands.
Sorted SortAndRead(CTovTempTable& table, const Types& types, const Keys& keys) {
  const std::vector<const unsigned char*> inserted = RowAddresses(table);
  tmptbl::RankedSortCountsOfThisThread() = RankedSortCounts{};
  table.Absolute(3);
  CriteriaPtr list = MakeCriteria(keys);
  EXPECT_EQ(table.initSort(*list, eTovSortGroupsSearchable), eTovTrue);
  Sorted out;
  out.firstDuplicate = table.utl_WaveOrderH(eTovWaveSortRuns, 0, table.getRowQty() - 1);
  out.way = WayOf(tmptbl::RankedSortCountsOfThisThread());
  out.marks = MarkedRows(table);
  out.cursor = Dir(table)->cursor;
  out.cursorOnItsRow = Dir(table)->current == tmptbl::RowDirAddress(Dir(table), out.cursor);
  for (const unsigned char* row : RowAddresses(table)) {
    out.placement.push_back(static_cast<int>(std::find(inserted.begin(), inserted.end(), row) - inserted.begin()));
  }
  out.values = ReadModelRows(table, types);
  return out;
}

// Who else references a table's rows while it sorts.
enum class Sharer {
  kNone,
  kCopy,           // a copy of the table
  kEmptyDerived,   // a derived table not yet given a row (as an operator's result is
                   // while it sorts its operands): it can reach no row yet
  kDistinct,       // the Distinct of the table, which references its rows
};

TEST(RankedSort, TakesTheWayEachGroupAllowsAndLeavesWhatTheEngineLeaves) {
  struct Case {
    const char* name;
    Types types;
    std::function<ModelRow(int)> row;
    Keys keys;
    Way way;
    Sharer sharer;  // a table that references the rows while they sort
  } cases[] = {
      {"rows already in order", {Type::kInteger}, [](int i) { return ModelRow{Whole(i)}; }, {{0}}, Way::kInOrder,
       Sharer::kNone},
      {"rows in reverse order", {Type::kInteger}, [](int i) { return ModelRow{Whole(-i)}; }, {{0}}, Way::kReversed,
       Sharer::kNone},
      {"distinct rows", {Type::kInteger}, [](int i) { return ModelRow{Whole(i * 7919 % 1000)}; }, {{0}}, Way::kApplied,
       Sharer::kNone},
      {"in order, with twins", {Type::kInteger}, [](int i) { return ModelRow{Whole(i / 2)}; }, {{0}}, Way::kApplied,
       Sharer::kNone},
      {"in reverse order, with twins", {Type::kInteger}, [](int i) { return ModelRow{Whole(-(i / 3))}; }, {{0}},
       Way::kApplied, Sharer::kNone},
      {"in order, ties an index column apart", {Type::kInteger, Type::kInteger},
       [](int i) { return ModelRow{Whole(i / 2), Whole(i)}; }, {{0}}, Way::kReplayed, Sharer::kNone},
      {"in reverse order, ties an index column apart", {Type::kInteger, Type::kInteger},
       [](int i) { return ModelRow{Whole(-(i / 2)), Whole(i)}; }, {{0}}, Way::kReplayed, Sharer::kNone},
      {"whole duplicates, no other table", {Type::kInteger, Type::kText},
       [](int i) { return ModelRow{Whole(i % 37), Text(u"same")}; }, {{0}, {1}}, Way::kApplied, Sharer::kNone},
      {"whole duplicates, a copy sharing them", {Type::kInteger, Type::kText},
       [](int i) { return ModelRow{Whole(i % 37), Text(u"same")}; }, {{0}, {1}}, Way::kReplayed, Sharer::kCopy},
      {"whole duplicates, a derived table holding none yet", {Type::kInteger, Type::kText},
       [](int i) { return ModelRow{Whole(i % 37), Text(u"same")}; }, {{0}, {1}}, Way::kApplied,
       Sharer::kEmptyDerived},
      {"whole duplicates, their Distinct referencing them", {Type::kInteger, Type::kText},
       [](int i) { return ModelRow{Whole(i % 37), Text(u"same")}; }, {{0}, {1}}, Way::kReplayed, Sharer::kDistinct},
      {"equal keys, an index column apart", {Type::kInteger, Type::kInteger},
       [](int i) { return ModelRow{Whole(i % 37), Whole(i)}; }, {{0}}, Way::kReplayed, Sharer::kNone},
      {"case variants under collation 1", {Type::kTextCi},
       [](int i) { return ModelRow{Text(i % 2 == 0 ? u"Abc" : u"aBC")}; }, {{0}}, Way::kReplayed, Sharer::kNone},
      {"-0 and +0", {Type::kDouble}, [](int i) { return ModelRow{Real(i % 2 == 0 ? 0.0 : -0.0)}; }, {{0}},
       Way::kReplayed, Sharer::kNone},
      {"a group too small to rank", {Type::kInteger}, [](int i) { return ModelRow{Whole(i % 5)}; }, {{0}},
       Way::kEngine, Sharer::kNone},
      {"a row without prefix (NaN, raw double)", {Type::kRawDouble},
       [](int i) { return ModelRow{Real(i == 40 ? std::nan("") : i % 9)}; }, {{0}}, Way::kEngine, Sharer::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.way == Way::kEngine && std::string(c.name).find("small") != std::string::npos ? 40 : 300;
    ModelRows rows;
    for (int i = 0; i < n; ++i) rows.push_back(c.row(i));
    std::optional<Sorted> engine;
    for (bool ranked : {false, true}) {
      std::optional<RankedSortOff> off;
      if (!ranked) off.emplace();
      HostTestScope host;
      TablePtr table = MakeModelTable(c.types, rows);
      ASSERT_TRUE(table);
      TablePtr sharer;
      if (c.sharer == Sharer::kCopy) sharer.reset(new CTovTempTable(*table));
      if (c.sharer == Sharer::kEmptyDerived) sharer.reset(tmptbl::NewDerivedTable(*table));
      if (c.sharer == Sharer::kDistinct) {
        sharer.reset(table->Distinct());
        table->termSort();
        SetMarks(*table, {});
      }
      ASSERT_EQ(sharer != nullptr, c.sharer != Sharer::kNone);
      const Sorted got = SortAndRead(*table, c.types, c.keys);
      EXPECT_TRUE(got.cursorOnItsRow);
      if (!ranked) {
        EXPECT_EQ(got.way, Way::kEngine);
        engine = got;
        continue;
      }
      EXPECT_EQ(got.way, c.way);
      ASSERT_TRUE(SameRowsInOrder(got.values, engine->values));
      EXPECT_EQ(got.marks, engine->marks);
      EXPECT_EQ(got.firstDuplicate, engine->firstDuplicate);
      EXPECT_EQ(got.cursor, engine->cursor);
      // Twins the ranked order places as they come are the only rows that
      // may stand elsewhere; no caller can tell them apart.
      if (c.way != Way::kApplied) {
        EXPECT_EQ(got.placement, engine->placement);
      }
    }
  }
}

TEST(RankedSort, AnUpdateThroughACopyLandsWhereTheEngineWouldHavePutIt) {
  // Every row twice; one table sorted while the other shares its rows, then
  // every second sorted position set null through the sorted one: the other
  // reads the same nulls as after the engine's sort.
  const Types types = {Type::kInteger, Type::kText};
  ModelRows rows;
  for (int i = 0; i < 400; ++i) rows.push_back({Whole((i / 2) * 7919 % 211), Text(u"twin")});
  for (bool sortTheCopy : {true, false}) {
    SCOPED_TRACE(sortTheCopy ? "the copy sorted" : "the source sorted");
    std::optional<ModelRows> engine;
    for (bool ranked : {false, true}) {
      std::optional<RankedSortOff> off;
      if (!ranked) off.emplace();
      HostTestScope host;
      TablePtr source = MakeModelTable(types, rows);
      ASSERT_TRUE(source);
      CTovTempTable copy(*source);
      CTovTempTable& sorted = sortTheCopy ? copy : *source;
      CTovTempTable& other = sortTheCopy ? *source : copy;
      const Sorted got = SortAndRead(sorted, types, {{0}, {1}});
      if (ranked) {
        EXPECT_EQ(got.way, Way::kReplayed);
      }
      ValuePool pool;
      for (TovLong p = 0; p < sorted.getRowQty(); p += 2) {
        ASSERT_EQ(sorted.Absolute(p), eTovTrue);
        ASSERT_EQ(sorted.updateColumn(1, pool.NullText()), eTovTrue);
      }
      const ModelRows read = ReadModelRows(other, types);
      if (!ranked) {
        engine = read;
      } else {
        ASSERT_TRUE(SameRowsInOrder(read, *engine));
      }
    }
  }
}

TEST(RankedSort, MatchesTheEngineOnRandomTablesOfEveryType) {
  // Random tables of one to three columns of every type, with ties of every
  // kind and an index column to tell rows apart: every row where the engine
  // puts it. Without the index column: the same values and marks.
  std::mt19937 rng(41);
  int ranked = 0;
  for (int round = 0; round < 60; ++round) {
    Types types;
    for (unsigned n = 1 + rng() % 3; n > 0; --n) types.push_back(kAllTypes[rng() % kTypeCount]);
    const bool indexed = round % 2 == 0;
    if (indexed) types.push_back(Type::kInteger);
    ModelRows rows(64 + rng() % 400);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t k = 0; k < types.size(); ++k) {
        rows[r].push_back(indexed && k + 1 == types.size() ? Whole(static_cast<std::int64_t>(r))
                                                           : RandomCell(types[k], rng));
      }
    }
    Keys keys = RandomKeys(Types(types.begin(), types.end() - (indexed ? 1 : 0)), rng);
    SCOPED_TRACE(testing::Message() << "round " << round << " keys " << testing::PrintToString(keys));
    std::optional<Sorted> engine;
    for (bool on : {false, true}) {
      std::optional<RankedSortOff> off;
      if (!on) off.emplace();
      HostTestScope host;
      TablePtr table = MakeModelTable(types, rows);
      ASSERT_TRUE(table);
      const Sorted got = SortAndRead(*table, types, keys);
      if (!on) {
        engine = got;
        continue;
      }
      if (got.way != Way::kEngine) ++ranked;
      ASSERT_TRUE(SameRowsInOrder(got.values, engine->values));
      EXPECT_EQ(got.marks, engine->marks);
      EXPECT_EQ(got.firstDuplicate, engine->firstDuplicate);
      if (indexed) {
        EXPECT_EQ(got.placement, engine->placement);
      }
    }
  }
  EXPECT_GT(ranked, 30);  // not vacuous: most groups take the ranked sort
}

TEST(RankedSort, LeavesADerivedClassEveryCallOfItsOwn) {
  // A class derived from the table may watch its five operations: its sort
  // makes every call, the same with the ranked sort on and off, and takes
  // none of the table's own ways.
  std::mt19937 rng(43);
  const Types types = {Type::kInteger, Type::kText};
  ModelRows rows(400);
  for (ModelRow& row : rows) {
    for (Type t : types) row.push_back(RandomCell(t, rng));
  }
  HostTestScope host;
  TablePtr table = MakeModelTable(types, rows);
  ASSERT_TRUE(table);
  SortRecord off;
  {
    RankedSortOff ranked;
    off = RecordSort(*table, {{0}, {1}}, {{1}}, 10, 300);
  }
  tmptbl::RankedSortCountsOfThisThread() = RankedSortCounts{};
  const SortRecord on = RecordSort(*table, {{0}, {1}}, {{1}}, 10, 300);
  EXPECT_EQ(WayOf(tmptbl::RankedSortCountsOfThisThread()), Way::kEngine);
  EXPECT_FALSE(on.calls.empty());
  EXPECT_TRUE(on == off);
}

}  // namespace
