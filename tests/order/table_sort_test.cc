// Sorting a table: multi-key sorts of random tables of every column type
// against a reference sort of the decoded rows, the sorting phase's state,
// group-wise sorting with its run marks, the bounds of every position the
// engine or a caller may name (a 513-row table, poisoned memory), the
// criteria copy under failing allocations and host throws, the cursor across
// a sort, the codes of unusable criteria, and an engine without stacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "order/criteria_access.h"
#include "order/order_access.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/cell_model.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fault_sweep.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::Catch;
using tmptbl_test::Caught;
using tmptbl_test::CodeOf;
using tmptbl_test::CountsOf;
using tmptbl_test::CriteriaPtr;
using tmptbl_test::kAllTypes;
using tmptbl_test::kTypeCount;
using tmptbl_test::ModelRow;
using tmptbl_test::ModelRows;
using tmptbl_test::IsOrdered;
using tmptbl_test::RandomRows;
using tmptbl_test::ReadModelRows;
using tmptbl_test::RunModel;
using tmptbl_test::RunsOf;
using tmptbl_test::SameRows;
using tmptbl_test::Types;
using tmptbl_test::Dir;
using tmptbl_test::EntriesPastEnd;
using tmptbl_test::EquivalenceKey;
using tmptbl_test::FaultRun;
using tmptbl_test::FullRowKeys;
using tmptbl_test::Impl;
using tmptbl_test::IntRow;
using tmptbl_test::IntRows;
using tmptbl_test::Key;
using tmptbl_test::Keys;
using tmptbl_test::KeysOf;
using tmptbl_test::MakeCriteria;
using tmptbl_test::MakeIntTable;
using tmptbl_test::MakeModelTable;
using tmptbl_test::MarkedRows;
using tmptbl_test::ReadIntRow;
using tmptbl_test::ReadIntRows;
using tmptbl_test::RowAddresses;
using tmptbl_test::SamePermutation;
using tmptbl_test::SetMarks;
using tmptbl_test::SweepFaults;
using tmptbl_test::Type;
using tmptbl_test::TablePtr;

using Positions = std::vector<TovLong>;

// The collation a Key takes by default, so a key written without one sorts text by its column's
// own collation. RandomKeys offers it next to the two explicit collations.
constexpr TovULong kOwn = CTovOrderCriterias::kColumnCollation;

// One to `most` random keys: the first on `first`, the rest anywhere, in
// either direction, text keys under the column's own, binary or
// case-insensitive collation.
Keys RandomKeys(std::mt19937& rng, std::uint32_t first, unsigned most) {
  // Keys after the first may name a column again. Under the same collation such a key decides
  // nothing, since rows reaching it already tie there; under another collation it can still split
  // a run. The columns are drawn below kTypeCount, so the caller's table must hold a column of
  // every type.
  Keys keys;
  const unsigned n = 1 + static_cast<unsigned>(rng() % most);
  for (unsigned k = 0; k < n; ++k) {
    Key key{k == 0 ? first : static_cast<std::uint32_t>(rng() % kTypeCount)};
    key.direction = rng() % 2 == 0 ? eTovAscending : eTovDescending;
    const TovULong collations[] = {kOwn, kTovCollationBinary, kTovCollationCaseInsensitive};
    key.collation = collations[rng() % 3];
    keys.push_back(key);
  }
  return keys;
}

// Spells the keys out for the failure trace, for example " (3 desc 0)" for column 3, descending,
// collation 0. With the seed and round it is enough to repeat a failing sort.
std::string Describe(const Keys& keys) {
  std::string s;
  for (const Key& k : keys) {
    s += " (" + std::to_string(k.column) + (k.direction == eTovDescending ? " desc " : " asc ") +
         std::to_string(k.collation) + ")";
  }
  return s;
}

// Checks the table after a reporting group-wise sort by `keys`: its rows a
// permutation of `before`, ordered under the model, run ends marked, and
// `result` the first duplicate run. Returns the rows.
ModelRows CheckSorted(CTovTempTable& table, const Types& types, const Keys& keys, const ModelRows& before,
                      TovLong result) {
  // The rows are read back through the table, so order, run marks and the reported position are
  // judged on the same decoded values. The checks are EXPECTs rather than ASSERTs because the
  // function must return the rows, which the caller uses as the starting point of its next sort.
  ModelRows after = ReadModelRows(table, types);
  EXPECT_TRUE(SameRows(before, after));
  EXPECT_TRUE(IsOrdered(types, keys, after));
  // The expected marks and first duplicate are computed from the sorted rows themselves. Rows that
  // tie may therefore stand in either order without failing the check.
  const RunModel want = RunsOf(types, keys, after);
  EXPECT_EQ(MarkedRows(table), want.marks);
  EXPECT_EQ(result, want.firstDuplicate);
  return after;
}

TEST(TableSort, MultiKeySortsMatchAReferenceSortOnEveryColumnType) {
  constexpr unsigned kSeed = 8093;
  std::mt19937 rng(kSeed);
  const Types types(std::begin(kAllTypes), std::end(kAllTypes));
  // The first key's column is round % kTypeCount, so three passes over the types lead with each
  // column three times while the other keys and the data vary.
  for (int round = 0; round < 3 * kTypeCount; ++round) {
    HostTestScope host;
    // Between 40 and 199 rows, well past the five rows that the sorting network handles, so the
    // general part of the engine runs too.
    const int n = 40 + static_cast<int>(rng() % 160);
    const ModelRows rows = RandomRows(types, n, rng);
    const Keys first = RandomKeys(rng, static_cast<std::uint32_t>(round % kTypeCount), 3);
    const Keys second = RandomKeys(rng, static_cast<std::uint32_t>(rng() % kTypeCount), 2);
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " round " << round << " rows " << n << " keys"
                                    << Describe(first) << " then" << Describe(second));
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    const ModelRows before = ReadModelRows(*table, types);
    ASSERT_TRUE(SameRows(before, rows));  // every value stored as it was given

    CriteriaPtr list = MakeCriteria(first);
    // initSort leaves one mark, on the last row, which makes the whole table a single group. The
    // wave call needs that group as its starting point.
    ASSERT_EQ(table->initSort(*list, eTovSortGroupsSearchable), eTovTrue);
    // Building the table and copying the criteria allocate memory. Resetting here makes the count
    // below belong to the sort alone.
    host.ResetCounts();
    const TovLong result = table->utl_WaveOrderH(4, 0, n - 1);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);  // sorting takes no memory
    const ModelRows sorted = CheckSorted(*table, types, first, before, result);

    // A second reporting call with other keys sorts inside the first runs.
    Keys both = first;
    // The run ends marked by the first call stay in place, so the second call reorders rows only
    // where the first keys tie. The result must equal one sort by the first keys followed by the
    // second, which is why the check uses the joined list.
    both.insert(both.end(), second.begin(), second.end());
    // The temporary list dies at the end of this statement. That is fine because the table
    // installs a copy of its own.
    ASSERT_EQ(table->setCriteria(*MakeCriteria(second)), eTovTrue);
    host.ResetCounts();
    const TovLong secondResult = table->utl_WaveOrderH(4, 0, n - 1);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
    CheckSorted(*table, types, both, sorted, secondResult);

    // Closing the phase clears the run marks, so a finished sort leaves no groups behind for a
    // later walk to trip over.
    ASSERT_EQ(table->termSort(), eTovTrue);
    EXPECT_EQ(MarkedRows(*table), Positions{});
  }
}

// Sorted into runs under every column, a table's runs are the classes of
// rows the model counts as equal: one equivalence key per run, each key in
// one run only, each run as long as the model's count.
TEST(TableSort, FullRowRunsAreTheModelsClassesOfEqualRows) {
  const Types types(std::begin(kAllTypes), std::end(kAllTypes));
  std::mt19937 rng(4242);
  for (int round = 0; round < kTypeCount; ++round) {
    SCOPED_TRACE(testing::Message() << "seed 4242 round " << round);
    HostTestScope host;
    // Two columns vary (each column in two rounds), so that whole rows repeat.
    ModelRows rows = RandomRows(types, 300, rng);
    // Columns other than the two varying ones are overwritten with row 0's values. Rows then
    // differ in two columns at most, and 300 of them are enough to repeat.
    for (ModelRow& row : rows) {
      for (int k = 0; k < kTypeCount; ++k) {
        if (k != round && k != (round + 5) % kTypeCount) row[k] = rows[0][k];
      }
    }
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    // The keys cover the full row, so two neighbours share a run exactly when the model calls the
    // whole rows equal.
    ASSERT_EQ(table->initSort(*MakeCriteria(FullRowKeys(types)), eTovSortGroupsSearchable), eTovTrue);
    table->utl_WaveOrderH(4, 0, static_cast<TovLong>(rows.size()) - 1);
    const ModelRows sorted = ReadModelRows(*table, types);
    const std::map<std::string, int> counts = CountsOf(types, rows);
    // Guards the test's own data: 300 rows must fall into fewer than 225 classes, or the
    // comparison of runs would say little about duplicates.
    ASSERT_LT(counts.size() * 4, rows.size() * 3);  // rows do repeat
    std::map<std::string, int> seen;
    TovLong start = 0;
    // Marks sit on the last row of a run, so a run spans from the row after the previous mark up
    // to this one. With marks {1, 4} the runs are 0 to 1 and 2 to 4.
    for (TovLong end : MarkedRows(*table)) {
      const std::string key = EquivalenceKey(types, sorted[static_cast<std::size_t>(start)]);
      for (TovLong p = start; p <= end; ++p) {
        EXPECT_EQ(EquivalenceKey(types, sorted[static_cast<std::size_t>(p)]), key) << "row " << p;
      }
      // A key met before means that one class of equal rows was split over two runs, either by a
      // misplaced row or by a mark set inside a run.
      EXPECT_EQ(seen.count(key), 0u) << "run ending at " << end;
      seen[key] = static_cast<int>(end - start + 1);
      start = end + 1;
    }
    // Comparing the two maps also checks the tail: rows after the last mark would be missing from
    // seen, and their classes would come up short.
    EXPECT_EQ(seen, counts);
  }
}

// Only the direction word -1 descends; every other word sorts ascending, and
// the installed list keeps the word as given.
TEST(TableSort, EveryDirectionButMinusOneIsAscending) {
  // Two columns suffice: the integer column takes the direction word under test, and the
  // case-insensitive text column descends to show that the odd word does not leak into the next
  // key.
  const Types types = {Type::kInteger, Type::kTextCi};
  std::mt19937 rng(2);
  const ModelRows rows = RandomRows(types, 60, rng);
  for (std::int32_t word : {0, 2, INT32_MIN, INT32_MAX, 1}) {
    SCOPED_TRACE(testing::Message() << "direction " << word);
    HostTestScope host;
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    const auto direction = static_cast<ETovOrderSpec>(word);
    const Keys keys = {{0, direction}, {1, eTovDescending}};
    ASSERT_EQ(table->initSort(*MakeCriteria(keys), eTovSortGroupsSearchable), eTovTrue);
    // The list must hand back the very word it was given. Normalising it to eTovAscending while
    // copying would sort the same but fail here.
    EXPECT_EQ(KeysOf(*Impl(*table)->criteria), keys);
    const TovLong result = table->utl_WaveOrderH(4, 0, static_cast<TovLong>(rows.size()) - 1);
    // The model is given plain eTovAscending in place of the odd word, so the check is that the
    // table treats the two alike.
    CheckSorted(*table, types, {{0, eTovAscending}, {1, eTovDescending}}, rows, result);
  }
}

// ---------------------------------------------------------------------------

TEST(TableSort, CriterionBeyondTheTableEndsTheComparison) {
  // An empty want means that the order within ties is left open. The expected marks and result
  // still fix where the runs end and where the first duplicate starts.
  struct Case {
    const char* name;
    Keys keys;
    IntRows want;
    Positions marks;
    TovLong result;
  } cases[] = {
      // Equal rows: the wave keeps them in input order.
      {"only a column beyond", {{2}}, {{2, 9}, {1, 8}, {2, 7}, {1, 6}}, {3}, 0},
      {"a huge column", {{0x80000000u}, {0}}, {{2, 9}, {1, 8}, {2, 7}, {1, 6}}, {3}, 0},
      {"column 0, then beyond, then column 1", {{0}, {5}, {1}}, {}, {1, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(2, {{2, 9}, {1, 8}, {2, 7}, {1, 6}});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->initSort(*MakeCriteria(c.keys), eTovSortGroupsSearchable), eTovTrue);
    // Rows 1 and 3 tie in column 0; column 1 (8 against 6) is never reached.
    EXPECT_EQ(OrderAccess::Compare(*table, 1, 3), 0);
    // In the first two cases no key decides anything, so the four rows form one run: mark on 3,
    // first duplicate at 0. In the third, column 0 sorts to 1, 1, 2, 2, which gives marks 1 and 3
    // and again a duplicate at 0.
    EXPECT_EQ(table->utl_WaveOrderH(4, 0, 3), c.result);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    IntRows rows = ReadIntRows(*table);
    if (!c.want.empty()) {
      EXPECT_EQ(rows, c.want);
    } else {
      // Rows that tie in column 0 may come out in either order, because the key on column 1 stands
      // behind the missing column. Only column 0 is checked: 1 in the first two places, 2 in the
      // rest.
      for (std::size_t p = 0; p < rows.size(); ++p) EXPECT_EQ(rows[p][0], p < 2 ? 1 : 2);
    }
  }
}

// Past the sorting network's five rows too: every pair compares equal, so
// the wave finishes without an exchange and all rows form one run.
TEST(TableSort, ASortByAMissingColumnLeavesTheRowsAsTheyWere) {
  HostTestScope host;
  std::mt19937 rng(41);
  IntRows rows;
  // The second column holds the input position, so a row that moved shows up even when its first
  // column equals its neighbour's.
  for (int k = 0; k < 40; ++k) rows.push_back({static_cast<std::int64_t>(rng() % 7), k});
  TablePtr table = MakeIntTable(2, rows);
  ASSERT_TRUE(table);
  // Column 2 is one past the two columns of the table. The key on column 0 after it must not be
  // reached, or the rows would be sorted by it.
  ASSERT_EQ(table->initSort(*MakeCriteria({{2}, {0}}), eTovSortGroupsSearchable), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderH(eTovWaveSortRuns, 0, 39), 0);
  ASSERT_EQ(table->termSort(), eTovTrue);
  EXPECT_EQ(ReadIntRows(*table), rows);
}

// ---------------------------------------------------------------------------
// The sorting phase.

TEST(SortingPhase, ModeAndMarksAfterInitSortAndTermSort) {
  // While a phase is open, sortMode is the given mode with the low bit added: 4 becomes 5, 0
  // becomes 1, 2 becomes 3. termSort replaces it with 4 whatever the mode was. Modes 0 and 1 both
  // store 1, yet only mode 1 marks the last row, so the mark follows from the argument and not
  // from the stored word.
  struct Case {
    const char* name;
    int mode;
    bool term;
    std::uint16_t sortMode;
    Positions marks;
  } cases[] = {
      {"initSort(list, 4)", 4, false, 5, {4}},
      {"initSort(list, 0)", 0, false, 1, {}},
      {"initSort(list, 1)", 1, false, 1, {4}},
      {"initSort(list, 2): no group bit", 2, false, 3, {}},
      {"initSort(list, 4), termSort", 4, true, 4, {}},
      {"initSort(list, 0), termSort", 0, true, 4, {}},
      {"initSort(list, 5), termSort", 5, true, 4, {}},
  };
  const Keys keys = {{1, eTovDescending, kTovCollationCaseInsensitive}, {0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    ASSERT_TRUE(table);
    // An older list is installed first, so that initSort has something to replace as well as marks
    // to clear.
    ASSERT_EQ(table->setCriteria(*MakeCriteria({{0}})), eTovTrue);
    SetMarks(*table, {0, 2});  // marks of an earlier walk: cleared
    CriteriaPtr list = MakeCriteria(keys);
    ASSERT_EQ(table->initSort(*list, static_cast<ETovSorting>(c.mode)), eTovTrue);
    const CTovOrderCriterias* installed = Impl(*table)->criteria;
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, list.get());
    // Destroying the source before the keys are read proves that the table shares neither the list
    // object nor its record array.
    list.reset();  // the table keeps its own copy
    EXPECT_EQ(KeysOf(*installed), keys);
    if (c.term) {
      EXPECT_EQ(table->termSort(), eTovTrue);
    }
    EXPECT_EQ(Impl(*table)->sortMode, c.sortMode);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    // termSort ends the phase but keeps the criteria: the same object with the same keys stays
    // installed.
    EXPECT_EQ(Impl(*table)->criteria, installed);
    EXPECT_EQ(KeysOf(*Impl(*table)->criteria), keys);
  }
}

// Without an open phase termSort still succeeds and sets the mode to 4, but it leaves the marks
// alone. Clearing them belongs to ending a phase, not to the call as such.
TEST(SortingPhase, TermSortOutsideAPhaseKeepsMarks) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, {{1}, {2}, {3}});
  ASSERT_TRUE(table);
  SetMarks(*table, {1});
  EXPECT_EQ(table->termSort(), eTovTrue);
  EXPECT_EQ(Impl(*table)->sortMode, 4);
  EXPECT_EQ(MarkedRows(*table), Positions{1});
  EXPECT_EQ(Impl(*table)->criteria, nullptr);
}

// Three states refuse to sort: a table created but not filled, one in the middle of an insert, and
// a dropped one. The first two still take criteria through setCriteria, while the dropped table
// has no implementation to hold them and refuses that too.
TEST(SortingPhase, TablesNotFilledRefuse) {
  HostTestScope host;
  CriteriaPtr list = MakeCriteria({{0}});
  TablePtr empty = MakeIntTable(1, {});
  TablePtr inserting = MakeIntTable(1, {});
  ASSERT_TRUE(empty && inserting);
  ASSERT_EQ(inserting->StartInsert(), eTovTrue);
  TablePtr dropped = MakeIntTable(1, {{1}});
  ASSERT_TRUE(dropped);
  dropped->Drop();
  for (CTovTempTable* t : {empty.get(), inserting.get()}) {
    EXPECT_EQ(t->initSort(*list, eTovSortGroupsSearchable), eTovFalse);
    EXPECT_EQ(t->termSort(), eTovFalse);
    // Read before setCriteria below installs a list, so a null pointer here shows that the refused
    // initSort left none behind.
    EXPECT_EQ(Impl(*t)->sortMode, 0);
    EXPECT_EQ(Impl(*t)->criteria, nullptr);
    EXPECT_EQ(t->setCriteria(*list), eTovTrue);  // at any time
  }
  TovLong lo = 0, hi = 0;
  EXPECT_EQ(dropped->initSort(*list, eTovSortGroupsSearchable), eTovFalse);
  EXPECT_EQ(dropped->termSort(), eTovFalse);
  EXPECT_EQ(dropped->setCriteria(*list), eTovFalse);
  EXPECT_EQ(dropped->getboundsG(&lo, &hi), eTovFalse);
  EXPECT_EQ(dropped->getboundsM(&lo, &hi), eTovFalse);
  // These refusals are plain results. An account check would mean that one of them was reported as
  // an error, and could throw.
  EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
}

// A table whose setbounds answers as told, or throws.
class BoundsTable : public CTovTempTable {
 public:
  // Copies the rows of a finished table, so the derived table is filled and can open a phase
  // without an insert of its own.
  explicit BoundsTable(const CTovTempTable& source) : CTovTempTable(source) {}
  // Starts out accepting, so that a test can open a phase first and turn the answer to 0
  // afterwards.
  int answer = 1;
  int code = 0;  // thrown when non-zero
  int calls = 0;

 private:
  // Stands in for the base's setbounds through virtual dispatch. It sets no mark even when it
  // accepts, so a table of this class has no groups until the test marks them. The call is counted
  // before the throw, so that a throwing call counts as well.
  int setbounds(TovLong /*lo*/, TovLong /*hi*/) override {
    ++calls;
    if (code != 0) throw code;
    return answer;
  }
};

TEST(SortingPhase, ADerivedSetboundsThatRefusesOrThrowsKeepsTheOldCriteria) {
  struct Case {
    const char* name;
    int answer;
    int code;
    ETovBoolean result;
    int thrown;
  } cases[] = {
      {"refuses", 0, 0, eTovFalse, 0},
      {"throws", 1, 4242, eTovFalse, 4242},
      {"accepts without marking", 1, 0, eTovTrue, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr source = MakeIntTable(1, {{3}, {1}, {2}});
    ASSERT_TRUE(source);
    BoundsTable table(*source);
    // Installing criteria does not consult setbounds: the count is still expected to be 1 after
    // initSort below.
    ASSERT_EQ(table.setCriteria(*MakeCriteria({{0, eTovDescending}})), eTovTrue);
    const CTovOrderCriterias* old = Impl(table)->criteria;
    SetMarks(table, {0});
    table.answer = c.answer;
    table.code = c.code;
    // When the call throws there is no result, and the expected value pairs the thrown code with
    // eTovFalse.
    EXPECT_EQ(Catch([&] { return table.initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable); }),
              (Caught<ETovBoolean>{c.thrown, c.result}));
    EXPECT_EQ(table.calls, 1);
    EXPECT_EQ(Impl(table)->sortMode, 5);  // set before setbounds is asked
    // The mark on row 0 is gone although the call may have failed: old marks are cleared before
    // setbounds is asked. Since the override marks nothing, no new one appears either.
    EXPECT_EQ(MarkedRows(table), Positions{});
    if (c.result == eTovTrue) {
      EXPECT_EQ(KeysOf(*Impl(table)->criteria), (Keys{{0}}));
    } else {
      // A refused or interrupted initSort must not free or replace the old list. The pointer shows
      // that it is the same object, the keys that its content is intact.
      EXPECT_EQ(Impl(table)->criteria, old);
      EXPECT_EQ(KeysOf(*old), (Keys{{0, eTovDescending}}));
    }
  }
}

// ---------------------------------------------------------------------------
// Group-wise sorting on a table.

IntRows Column(const std::vector<std::int64_t>& keys) {
  // Makes a table's worth of one-column rows from a plain list, used both to fill a table and to
  // state the expected order.
  IntRows rows;
  for (std::int64_t k : keys) rows.push_back({k});
  return rows;
}

TEST(TableGroupSort, FiveRowExamples) {
  // 3, 1, 3, 2, 2 sorts to 1, 2, 2, 3, 3: the runs end at 0, 2 and 4, and the first run of two or
  // more starts at 1. Five different keys have no such run and give hi + 1 = 5.
  struct Case {
    const char* name;
    std::vector<std::int64_t> keys;
    int mode;
    std::vector<std::int64_t> sorted;
    Positions marks;
    TovLong result;
  } cases[] = {
      {"3, 1, 3, 2, 2", {3, 1, 3, 2, 2}, 4, {1, 2, 2, 3, 3}, {0, 2, 4}, 1},
      {"5, 4, 3, 2, 1", {5, 4, 3, 2, 1}, 4, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}, 5},
      {"mode 1", {3, 1, 3, 2, 2}, 1, {1, 2, 2, 3, 3}, {}, 5},
      {"mode 0", {3, 1, 3, 2, 2}, 0, {3, 1, 3, 2, 2}, {4}, 5},
      {"all equal", {7, 7, 7, 7, 7}, 4, {7, 7, 7, 7, 7}, {4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(1, Column(c.keys));
    ASSERT_TRUE(table);
    // The phase is opened the same way for each case. The case's mode goes to the wave call alone,
    // where mode 1 sorts without leaving marks and mode 0 leaves both rows and marks as they were.
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
    EXPECT_EQ(table->utl_WaveOrderH(c.mode, 0, 4), c.result);
    EXPECT_EQ(ReadIntRows(*table), Column(c.sorted));
    EXPECT_EQ(MarkedRows(*table), c.marks);
  }
}

// What the group-wise sort gives when it sorts nothing, or is given a range
// that leaves the table: hi + 1 when no run of two or more was found, the
// rows as they were when no sorting phase is open.
TEST(TableGroupSort, RangesAndPhasesThatSortLittleOrNothing) {
  enum class Setup { kNone, kKeysOnly, kInitSort, kDropped };
  struct Case {
    const char* name;
    Setup setup;
    std::vector<std::int64_t> keys;
    TovLong lo, hi;
    std::vector<std::int64_t> after;  // empty: the table was dropped
    // The fallback answer is counted from the hi that was passed, not from the table: five
    // distinct rows sorted with hi = 9 give 10, and the empty range 3 to 2 gives 3.
    TovLong result;
  } cases[] = {
      {"no initSort", Setup::kNone, {3, 1, 3, 2, 2}, 0, 4, {3, 1, 3, 2, 2}, 5},
      {"keys without a phase", Setup::kKeysOnly, {3, 1, 3, 2, 2}, 0, 4, {3, 1, 3, 2, 2}, 5},
      {"dropped", Setup::kDropped, {3, 1, 3, 2, 2}, 0, 4, {}, 5},
      {"lo below 0", Setup::kInitSort, {3, 1, 3, 2, 2}, -1, 4, {3, 1, 3, 2, 2}, 5},
      {"lo above hi", Setup::kInitSort, {3, 1, 3, 2, 2}, 3, 2, {3, 1, 3, 2, 2}, 3},
      {"hi past the last row", Setup::kInitSort, {3, 1, 3, 2, 2}, 0, 9, {1, 2, 2, 3, 3}, 1},
      {"hi past the last row, all differ", Setup::kInitSort, {5, 4, 3, 2, 1}, 0, 9,
       {1, 2, 3, 4, 5}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(1, Column(c.keys));
    ASSERT_TRUE(table);
    if (c.setup == Setup::kKeysOnly) {
      ASSERT_EQ(table->setCriteria(*MakeCriteria({{0}})), eTovTrue);
    } else if (c.setup == Setup::kInitSort) {
      // A key alone is not enough for a group-wise sort. Of the setups here, the one that calls
      // initSort is the one in which rows can move, and then only if the range starts inside the
      // table.
      ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
    } else if (c.setup == Setup::kDropped) {
      table->Drop();
    }
    EXPECT_EQ(table->utl_WaveOrderH(eTovWaveSortRuns, c.lo, c.hi), c.result);
    if (!c.after.empty()) {
      EXPECT_EQ(ReadIntRows(*table), Column(c.after));
    }
  }
}

// utl_WaveOrderM on a table sorts by whatever keys are installed, with no
// phase and no marks; its 1 says the engine ran, not that a row moved.
TEST(TableGroupSort, TheRangeSortNeedsKeysButNoPhase) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Column({3, 1, 3, 2, 2}));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->utl_WaveOrderM(0, 4), 1);  // no keys: every pair is equal
  EXPECT_EQ(ReadIntRows(*table), Column({3, 1, 3, 2, 2}));
  // An empty range is the case in which the engine does not run, hence 0 where the other calls
  // answer 1.
  EXPECT_EQ(table->utl_WaveOrderM(3, 2), 0);
  ASSERT_EQ(table->setCriteria(*MakeCriteria({{0}})), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderM(0, 4), 1);
  EXPECT_EQ(ReadIntRows(*table), Column({1, 2, 2, 3, 3}));
  EXPECT_EQ(MarkedRows(*table), Positions{});
  EXPECT_EQ(Impl(*table)->sortMode, 0);
  table->Drop();
  // A dropped table still answers 1: its comparisons all yield equal, so the engine runs through
  // without moving anything.
  EXPECT_EQ(table->utl_WaveOrderM(0, 4), 1);
}

TEST(TableGroupSort, ASecondCallSortsOnlyWithinTheRunsOfTheFirst) {
  HostTestScope host;
  TablePtr table = MakeIntTable(2, {{2, 1}, {1, 2}, {2, 0}, {1, 1}, {2, 1}, {3, 5}});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
  // Column 0 sorts to 1, 1, 2, 2, 2, 3. The runs end at 1, 4 and 5, and the first duplicate run
  // starts at 0.
  EXPECT_EQ(table->utl_WaveOrderH(4, 0, 5), 0);
  EXPECT_EQ(MarkedRows(*table), (Positions{1, 4, 5}));
  ASSERT_EQ(table->setCriteria(*MakeCriteria({{1}})), eTovTrue);
  // Rows 0 to 1 become 1, 2 and split; rows 2 to 4 become 0, 1, 1 and keep a run of two that
  // starts at 3; row 5 stays alone. Rows do not cross the old run ends, so column 0 remains
  // sorted.
  EXPECT_EQ(table->utl_WaveOrderH(4, 0, 5), 3);
  EXPECT_EQ(ReadIntRows(*table), (IntRows{{1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 1}, {3, 5}}));
  EXPECT_EQ(MarkedRows(*table), (Positions{0, 1, 2, 4, 5}));
}

TEST(TableGroupSort, SortGroupwiseReportsTheFirstDuplicate) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Column({4, 2, 9, 2, 4}));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0, eTovDescending}}), eTovSortGroupsSearchable), eTovTrue);
  // Starts at a value that is no row position, so the 1 expected below must have been written by
  // the call.
  TovLong first = -1;
  EXPECT_EQ(SortGroupwise(*table, 0, 4, &first), eTovTrue);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(ReadIntRows(*table), Column({9, 4, 4, 2, 2}));
  EXPECT_EQ(MarkedRows(*table), (Positions{0, 2, 4}));
  // A derived setbounds that refuses makes it false.
  BoundsTable refusing(*table);
  ASSERT_EQ(refusing.initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
  // The override accepted without marking, so the group to be sorted is marked by hand: a mark on
  // row 4 makes rows 0 to 4 one group.
  SetMarks(refusing, {4});
  refusing.answer = 0;
  EXPECT_EQ(SortGroupwise(refusing, 0, 4, &first), eTovFalse);
  // On refusal the output is not written. The 1 is left from the earlier call, so a caller must
  // look at the return value before using it.
  EXPECT_EQ(first, 1);  // left alone
}

// ---------------------------------------------------------------------------
// The boundary operations on a table of six rows.

TEST(TableBounds, GroupAndMarkReads) {
  // lo and hi go in by pointer and come back changed, so each case names the answer, both bounds
  // and the marks that remain.
  struct Case {
    const char* name;
    Positions marks;
    std::function<TovLong(CTovTempTable&, TovLong*, TovLong*)> call;
    TovLong lo, hi;
    TovLong result, wantLo, wantHi;
    Positions wantMarks;
  };
  auto G = [](CTovTempTable& t, TovLong* lo, TovLong* hi) { return TovLong{t.getboundsG(lo, hi)}; };
  auto M = [](CTovTempTable& t, TovLong* lo, TovLong* hi) { return TovLong{t.getboundsM(lo, hi)}; };
  auto B = [](CTovTempTable& t, TovLong* lo, TovLong* hi) {
    return TovLong{OrderAccess::GetBounds(t, lo, hi)};
  };
  // getboundsG and getbounds use up the mark that ends the group they return, while getboundsM
  // leaves it. From marks {0, 1, 4} and start 0, getbounds passes the two marked starts, returns 2
  // to 4 and clears mark 4. Marks 0 and 1 stay, since the rows skipped over are groups of one.
  const Case cases[] = {
      {"G: group to the next mark", {1, 4}, G, 2, 5, 1, 2, 4, {1}},
      {"G: a marked start is a group of one", {1, 4}, G, 1, 5, 1, 1, 1, {4}},
      {"G: no mark left stops at the last row", {1}, G, 2, 3, 1, 2, 5, {1}},
      {"G: *lo above *hi", {4}, G, 3, 2, 0, 3, 2, {4}},
      {"G: the last row", {}, G, 5, 5, 1, 5, 5, {}},
      {"M: the next mark stays", {1, 4}, M, 2, 5, 1, 2, 4, {1, 4}},
      {"M: past the last mark", {1}, M, 2, 5, 0, 2, 5, {1}},
      {"M: *lo above *hi", {4}, M, 3, 2, 0, 3, 2, {4}},
      {"getbounds: *lo = *hi", {5}, B, 3, 3, 0, 3, 3, {5}},
      {"getbounds: marked starts skipped", {0, 1, 4}, B, 0, 5, 1, 2, 4, {0, 1}},
      {"getbounds: only marked starts", {0, 1, 2}, B, 0, 3, 0, 0, 3, {0, 1, 2}},
      {"getbounds: the group may end past *hi", {5}, B, 0, 2, 1, 0, 5, {}},
      {"getbounds: no mark stops at the last row", {}, B, 3, 4, 1, 3, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(1, Column({6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(table);
    // The phase must be open for the reads to answer. SetMarks then replaces whatever mark
    // initSort left by the marks of the case.
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroups), eTovTrue);
    SetMarks(*table, c.marks);
    TovLong lo = c.lo, hi = c.hi;
    EXPECT_EQ(c.call(*table, &lo, &hi), c.result);
    EXPECT_EQ(lo, c.wantLo);
    EXPECT_EQ(hi, c.wantHi);
    EXPECT_EQ(MarkedRows(*table), c.wantMarks);

    // Not sorting: every one refuses and changes nothing.
    Impl(*table)->sortMode = 2;
    SetMarks(*table, c.marks);
    lo = c.lo;
    hi = c.hi;
    EXPECT_EQ(c.call(*table, &lo, &hi), 0);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    // Writing a group end is refused as well once the low bit of sortMode is gone, even for a
    // position inside the table.
    EXPECT_EQ(OrderAccess::SetBounds(*table, 0, 0), 0);
  }
}

TEST(TableBounds, ExchangeKeepsTheMarksWithTheirPositions) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Column({1, 2, 3}));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroups), eTovTrue);
  SetMarks(*table, {0});
  // Swapping moves the row references but not the mark: a mark describes a position as the end of
  // a run, so it has to stay on 0 when another row arrives there.
  OrderAccess::Exchange(*table, 0, 2);
  EXPECT_EQ(ReadIntRows(*table), Column({3, 2, 1}));
  EXPECT_EQ(MarkedRows(*table), Positions{0});
  // Exchanging a row with itself must change nothing; the expected order below would show it.
  OrderAccess::Exchange(*table, 1, 1);
  // PairOrder compares and, when the pair is out of order, swaps it too. The rows 3, 2, 1 become
  // 2, 3, 1, and the positive answer describes the order before the swap.
  EXPECT_GT(OrderAccess::PairOrder(*table, 0, 1), 0);  // 3 after 2: swapped
  EXPECT_EQ(ReadIntRows(*table), Column({2, 3, 1}));
  EXPECT_EQ(MarkedRows(*table), Positions{0});
}

TEST(TableBounds, WithoutImplementationDirectoryOrCriteriaAllIsEqual) {
  HostTestScope host;
  TablePtr noCriteria = MakeIntTable(1, Column({2, 1}));
  TablePtr noDirectory = MakeIntTable(1, {});
  TablePtr noImpl = MakeIntTable(1, Column({2, 1}));
  ASSERT_TRUE(noCriteria && noDirectory && noImpl);
  ASSERT_EQ(noDirectory->setCriteria(*MakeCriteria({{0}})), eTovTrue);
  // The directory is released by hand, and its pointer is set to null right after, so that nothing
  // later uses the freed memory through the implementation.
  RowDirRelease(Impl(*noDirectory)->directory);
  Impl(*noDirectory)->directory = nullptr;
  noImpl->Drop();
  for (CTovTempTable* t : {noCriteria.get(), noDirectory.get(), noImpl.get()}) {
    EXPECT_EQ(OrderAccess::Compare(*t, 0, 1), 0);
    EXPECT_EQ(OrderAccess::PairOrder(*t, 0, 1), 0);
    // Exchange needs criteria as well: the table without them must still read 2, 1 at the end
    // although this call names two valid rows.
    OrderAccess::Exchange(*t, 0, 1);
    EXPECT_EQ(t->utl_WaveOrderM(0, 1), 1);
    TovLong lo = 0, hi = 1;
    EXPECT_EQ(OrderAccess::GetBounds(*t, &lo, &hi), 0);
    EXPECT_EQ(OrderAccess::SetBounds(*t, 0, 1), 0);
  }
  EXPECT_EQ(ReadIntRows(*noCriteria), Column({2, 1}));
}

// ---------------------------------------------------------------------------
// Bounds of a 513-row table: its last page holds one row, and the 511 slots
// after it keep the allocator's poison.

constexpr TovLong kRows = 513;
// What a directory slot holds when nothing has written to it since the allocation. The test
// compares the 511 unused slots with this value.
constexpr RowEntry kPoisonEntry = 0xA5A5A5A5A5A5A5A5ull;

// What a call may do to the rows: sort them all (marking run ends and
// answering the first duplicate), reorder them somehow, or leave them.
enum class Effect { kSorted, kPermuted, kUnmoved };

struct BoundsCase {
  const char* name;
  std::function<void(CTovTempTable&)> before;  // after initSort(keys, 4)
  std::function<TovLong(CTovTempTable&)> call;
  TovLong result;   // unless kSorted
  Effect effect;
  Positions marks;  // unless kSorted
};

// The test calls before without asking whether it is set, and an empty std::function would throw,
// so cases without a setup name this function.
void NoSetup(CTovTempTable&) {}

// getboundsG or getboundsM from `lo`: 1 or 0, and *lo unchanged; *hi must
// come back as `wantHi`.
std::function<TovLong(CTovTempTable&)> BoundsRead(bool group, TovLong lo, TovLong hi, TovLong wantHi) {
  // Captured by value because the returned function runs long after the parameters are gone. The
  // bounds are copied again inside, since the call writes through its pointers.
  return [=](CTovTempTable& t) {
    TovLong l = lo, h = hi;
    const ETovBoolean r = group ? t.getboundsG(&l, &h) : t.getboundsM(&l, &h);
    EXPECT_EQ(l, lo);
    EXPECT_EQ(h, wantHi);
    return TovLong{r};
  };
}

TEST(TableBounds, NothingOutsideTheDirectoryIsTouched) {
  // The last valid position is 512. It sits alone on the last page, so reading one slot further
  // lands in poisoned memory.
  const TovLong last = kRows - 1;
  auto waveH = [](int mode, TovLong lo, TovLong hi) {
    return [=](CTovTempTable& t) { return t.utl_WaveOrderH(mode, lo, hi); };
  };
  auto waveM = [](TovLong lo, TovLong hi) {
    return [=](CTovTempTable& t) { return TovLong{t.utl_WaveOrderM(lo, hi)}; };
  };
  auto getbounds = [](TovLong lo, TovLong hi) {
    return [=](CTovTempTable& t) {
      TovLong l = lo, h = hi;
      return TovLong{OrderAccess::GetBounds(t, &l, &h)};
    };
  };
  // Takes away the mark that initSort put on the last row. A walk looking for the next mark then
  // has nothing to stop it but the row count.
  auto unmark = [](CTovTempTable& t) { SetMarks(t, {}); };
  const Positions lastMarked = {last};
  // A start outside the table sorts nothing and answers hi + 1: H(4, -1, 5) gives 6. An end past
  // the table is cut to the last row. A start of rowCount is one too many for the mark reads,
  // which answer 0, though getboundsM still brings hi back to the last row.
  const BoundsCase cases[] = {
      {"H(4, 0, rowCount)", NoSetup, waveH(4, 0, kRows), 0, Effect::kSorted, {}},
      {"H(4, 0, rowCount + 600)", NoSetup, waveH(4, 0, kRows + 600), 0, Effect::kSorted, {}},
      {"H(4, -1, 5)", NoSetup, waveH(4, -1, 5), 6, Effect::kUnmoved, lastMarked},
      {"H(4, rowCount, rowCount + 9)", NoSetup, waveH(4, kRows, kRows + 9), kRows + 10, Effect::kUnmoved,
       lastMarked},
      {"H(4, ...) after mode 1", [](CTovTempTable& t) { t.utl_WaveOrderH(1, 0, kRows - 1); },
       waveH(4, 0, kRows - 1), 0, Effect::kSorted, {}},
      {"H(4, ...) after initSort(list, 0)",
       [](CTovTempTable& t) { t.initSort(*MakeCriteria({{0}}), eTovSortPlain); }, waveH(4, 0, kRows - 1), 0,
       Effect::kSorted, {}},
      {"H(4, ...) after termSort", [](CTovTempTable& t) { t.termSort(); }, waveH(4, 0, kRows + 600), 0,
       Effect::kSorted, {}},
      {"M(0, rowCount + 600)", NoSetup, waveM(0, kRows + 600), 1, Effect::kPermuted, lastMarked},
      {"M(-600, rowCount - 1)", NoSetup, waveM(-600, kRows - 1), 1, Effect::kPermuted, lastMarked},
      {"getboundsG *lo = -1", NoSetup, BoundsRead(true, -1, 5, 5), 0, Effect::kUnmoved, lastMarked},
      {"getboundsG *lo = rowCount", NoSetup, BoundsRead(true, kRows, kRows + 5, kRows + 5), 0,
       Effect::kUnmoved, lastMarked},
      {"getboundsG, no mark left", unmark, BoundsRead(true, 500, 501, last), 1, Effect::kUnmoved, {}},
      {"getboundsM *lo = -1", NoSetup, BoundsRead(false, -1, 5, 5), 0, Effect::kUnmoved, lastMarked},
      {"getboundsM *lo = rowCount", NoSetup, BoundsRead(false, kRows, kRows + 5, last), 0, Effect::kUnmoved,
       lastMarked},
      {"getboundsM, no mark left", unmark, BoundsRead(false, 3, kRows + 5, last), 0, Effect::kUnmoved, {}},
      {"getbounds *lo = -1", NoSetup, getbounds(-1, 5), 0, Effect::kUnmoved, lastMarked},
      {"getbounds *lo = rowCount", NoSetup, getbounds(kRows, kRows + 9), 0, Effect::kUnmoved, lastMarked},
      {"getbounds, no mark left", unmark, getbounds(400, 401), 1, Effect::kUnmoved, {}},
      {"setbounds hi = rowCount or -1",
       NoSetup,
       [](CTovTempTable& t) {
         // Position 513 lies one past the last row and -1 before the first. Neither may be marked,
         // so both calls answer 0 and the mark on the last row remains the only one.
         return TovLong{OrderAccess::SetBounds(t, 0, kRows) + OrderAccess::SetBounds(t, 0, -1)};
       },
       0, Effect::kUnmoved, lastMarked},
      {"compare, PairOrder, exchange outside",
       NoSetup,
       [](CTovTempTable& t) {
         OrderAccess::Exchange(t, -1, 0);
         OrderAccess::Exchange(t, 0, kRows);
         return TovLong{OrderAccess::Compare(t, kRows, 0) + OrderAccess::Compare(t, 0, -1) +
                        OrderAccess::PairOrder(t, kRows, 0) + OrderAccess::PairOrder(t, -1, 0)};
       },
       0, Effect::kUnmoved, lastMarked},
  };
  std::mt19937 rng(513);
  IntRows input;
  // 513 rows drawn from 300 values must repeat, so a sorted case has a first duplicate run to
  // report.
  for (TovLong p = 0; p < kRows; ++p) input.push_back({static_cast<std::int64_t>(rng() % 300)});
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " (seed 513)");
    HostTestScope host;  // poisons every block
    TablePtr table = MakeIntTable(1, input);
    ASSERT_TRUE(table);
    // Fixes the layout on which the case depends: with more than one row on the last page there
    // would be fewer than 511 slots to watch.
    ASSERT_EQ(Dir(*table)->lastPageUsed, 1);
    // Addresses of the stored rows, taken before the phase opens. Sorting moves references and not
    // rows, so the same addresses must be found afterwards, in whatever order.
    const std::vector<const unsigned char*> rowsBefore = RowAddresses(*table);
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
    c.before(*table);
    const TovLong result = c.call(*table);

    // A write past the last row would replace the poison here.
    EXPECT_EQ(EntriesPastEnd(Dir(*table)), std::vector<RowEntry>(kRefsPerPage - 1, kPoisonEntry));
    // Catches a foreign slot taken in as a row, and a row lost or doubled, even where the decoded
    // values happen to agree.
    EXPECT_TRUE(SamePermutation(rowsBefore, RowAddresses(*table)));
    const IntRows rows = ReadIntRows(*table);
    if (c.effect == Effect::kSorted) {
      EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
      Positions ends;
      // Starts at a position that no row has. The loop lowers it to the first row that equals its
      // successor, which is where the first run of two or more begins.
      TovLong firstDuplicate = kRows;
      for (std::size_t p = 0; p < rows.size(); ++p) {
        // The test for the last row comes first, so rows[p + 1] is not read beyond the end.
        if (p + 1 == rows.size() || rows[p] != rows[p + 1]) {
          ends.push_back(static_cast<TovLong>(p));
        } else {
          firstDuplicate = std::min(firstDuplicate, static_cast<TovLong>(p));
        }
      }
      EXPECT_EQ(MarkedRows(*table), ends);
      EXPECT_EQ(result, firstDuplicate);
      // The result and marks fields of a sorted case are placeholders, so the comparisons below
      // must be skipped.
      continue;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    // A permuted case promises no order, because part of its range lies outside the table. For it
    // the check on the addresses above is the whole demand on the rows.
    if (c.effect == Effect::kUnmoved) {
      EXPECT_EQ(rows, input);
    }
  }
}

// ---------------------------------------------------------------------------
// The criteria copy when the host fails.

struct PhaseState {
  // Holds the list's address as well as its keys: equal addresses show that the list was not
  // replaced, equal keys that it was not altered in place.
  std::uint16_t sortMode;
  Positions marks;
  const CTovOrderCriterias* criteria;
  Keys keys;
  bool operator==(const PhaseState&) const = default;
};

PhaseState StateOf(const CTovTempTable& table) {
  // Reads through the implementation without a check, so it must not be given a dropped table.
  const TempTableImpl* impl = Impl(table);
  return {impl->sortMode, MarkedRows(table), impl->criteria,
          impl->criteria != nullptr ? KeysOf(*impl->criteria) : Keys{}};
}

// initSort and setCriteria with each allocation failing and each host call
// throwing in turn: a failed call returns false or throws 40968 (or the
// host's own code), and leaves the table as it was.
TEST(CriteriaCopyFaults, EachFaultLeavesTheTableAsItWas) {
  const Keys keys = {{1, eTovDescending}, {0, eTovAscending, 7}};
  for (bool init : {true, false}) {
    SCOPED_TRACE(init ? "initSort" : "setCriteria");
    SweepFaults([&](FaultRun& run) {
      // The table is built anew in each run, before the injection starts, so a fault hits the call
      // under test and not the setup.
      TablePtr table = MakeIntTable(2, {{1, 1}, {2, 2}, {3, 3}});
      ASSERT_TRUE(table);
      ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroups), eTovTrue);
      // Marks that differ from what initSort itself would leave, so a call that cleared or reset
      // them and then failed is noticed.
      SetMarks(*table, {0, 1});
      const PhaseState before = StateOf(*table);
      CriteriaPtr list = MakeCriteria(keys);
      ASSERT_TRUE(list);
      const auto [code, result] =
          run.Inject([&] { return init ? table->initSort(*list, eTovSortGroupsSearchable) : table->setCriteria(*list); });
      if (code == 0 && result == eTovTrue) {
        EXPECT_EQ(KeysOf(*Impl(*table)->criteria), keys);
        // initSort opens the new phase, 4 with the low bit, which is 5. setCriteria leaves the
        // phase alone, so the 1 from the setup remains.
        EXPECT_EQ(Impl(*table)->sortMode, init ? 5 : 1);
        // initSort makes the three rows one group with its end at 2, whereas setCriteria keeps the
        // two marks set above.
        EXPECT_EQ(MarkedRows(*table), init ? Positions{2} : (Positions{0, 1}));
        return;
      }
      // A failure has to come from an injected fault; one without it would be an error of the call
      // itself.
      EXPECT_TRUE(run.Injected());
      EXPECT_TRUE(run.IsExpectedCode(code, {run.Raises() ? kNoMemory : 0})) << code;
      // The copy has to be complete before mode, marks or list are touched. Otherwise a failing
      // allocation would leave a new phase with old keys.
      EXPECT_EQ(StateOf(*table), before);
    });
  }
}

// ---------------------------------------------------------------------------
// A whole sort under faults.

TEST(TableSortFaults, ASortEitherOrdersTheRowsOrFailsWithTheirMultisetKept) {
  // Types whose comparison takes different paths, with the text column as leading key. Twelve rows
  // keep a run short, which matters because the whole sort is repeated for the faults swept.
  const Types types = {Type::kInteger, Type::kTextCi, Type::kTimestamp, Type::kDouble};
  const Keys keys = {{1}, {0, eTovDescending}, {3}};
  std::mt19937 rng(77);
  const ModelRows rows = RandomRows(types, 12, rng);
  SweepFaults([&](FaultRun& run) {
    TablePtr table = MakeModelTable(types, rows);
    ASSERT_TRUE(table);
    CriteriaPtr list = MakeCriteria(keys);
    ASSERT_TRUE(list);
    // The three steps run as one injected call and stop at the first that reports failure. The
    // comparison with 0x7FFFFFFF merely makes the wave's answer part of the chain: for twelve rows
    // that answer is a position or hi + 1 = 12.
    const auto [code, sorted] = run.Inject([&] {
      return table->initSort(*list, eTovSortGroupsSearchable) == eTovTrue &&
             table->utl_WaveOrderH(4, 0, static_cast<TovLong>(rows.size()) - 1) != 0x7FFFFFFF &&
             table->termSort() == eTovTrue;
    });
    const ModelRows after = ReadModelRows(*table, types);
    // Holds on each path, also when a throw stopped the sort halfway: rows are exchanged in pairs,
    // so an interrupted sort leaves them in a mixed order but complete.
    EXPECT_TRUE(SameRows(after, rows));
    if (code == 0 && sorted) {
      EXPECT_TRUE(IsOrdered(types, keys, after));
      // Mode 4 shows that termSort was reached and the phase closed.
      EXPECT_EQ(Impl(*table)->sortMode, 4);
    } else if (code == 0) {
      EXPECT_FALSE(run.Raises());  // a failure result only when asked for one
    } else {
      EXPECT_TRUE(run.IsExpectedCode(code, {kNoMemory})) << code;
    }
  });
}

// ---------------------------------------------------------------------------
// Lists the table cannot sort by.

// A list of `count` slots whose array the host did not give (made with the
// account answering 0, which keeps the count).
CriteriaPtr ListWithoutArray(HostTestScope& host, unsigned count) {
  // The account answers 0 so that the failed array keeps its count instead of throwing. Callers
  // have to set the answer they need again before the call they examine.
  host.SetAccountAnswer(0);
  host.FailAllocationAfter(1);  // the object, then its array fails
  CriteriaPtr list(new CTovOrderCriterias(count));
  host.Disarm();
  return list;
}

TEST(CriteriaErrors, AListWithoutArrayIsNeverInstalled) {
  for (bool throws : {true, false}) {
    SCOPED_TRACE(testing::Message() << "throws=" << throws);
    HostTestScope host(throws);
    TablePtr table = MakeIntTable(2, {{2, 1}, {1, 2}});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->initSort(*MakeCriteria({{1}}), eTovSortGroupsSearchable), eTovTrue);
    const PhaseState before = StateOf(*table);
    CriteriaPtr broken = ListWithoutArray(host, 2);
    ASSERT_TRUE(broken);
    // The list claims two slots although it has no array. It is this mismatch that the table must
    // notice when it copies the list.
    ASSERT_EQ(broken->getNumCrit(), 2u);
    host.SetAccountAnswer(throws ? 1 : 0);
    // Where codes are thrown the refusal arrives as kNoMemory; otherwise it is a plain eTovFalse
    // with no code.
    const Caught<ETovBoolean> refused{throws ? kNoMemory : 0, eTovFalse};
    EXPECT_EQ(Catch([&] { return table->initSort(*broken, eTovSortGroupsSearchable); }), refused);
    EXPECT_EQ(Catch([&] { return table->setCriteria(*broken); }), refused);
    // The open phase survives both refusals with its mode, marks and list, so the caller could go
    // on sorting by column 1.
    EXPECT_EQ(StateOf(*table), before);
  }
}

TEST(CriteriaErrors, AListOfNoSlotsWithoutArrayHasNothingToLose) {
  for (bool throws : {true, false}) {
    SCOPED_TRACE(testing::Message() << "throws=" << throws);
    HostTestScope host(throws);
    TablePtr table = MakeIntTable(1, Column({2, 1}));
    ASSERT_TRUE(table);
    CriteriaPtr empty = ListWithoutArray(host, 0);
    ASSERT_TRUE(empty);
    host.SetAccountAnswer(throws ? 1 : 0);
    // With a count of 0 the missing array holds nothing that could be lost, so the copy succeeds
    // and the list is installed.
    EXPECT_EQ(table->initSort(*empty, eTovSortGroupsSearchable), eTovTrue);
    EXPECT_EQ(Impl(*table)->criteria->getNumCrit(), 0u);
    // Without keys the two rows tie and form one run starting at 0.
    EXPECT_EQ(table->utl_WaveOrderH(4, 0, 1), 0);  // no key: every row equal
    EXPECT_EQ(table->setCriteria(*empty), eTovTrue);
  }
}

TEST(CriteriaErrors, ReadingAnUnusableCriterionWhileComparing) {
  for (bool throws : {true, false}) {
    SCOPED_TRACE(testing::Message() << "throws=" << throws);
    HostTestScope host(throws);
    TablePtr table = MakeIntTable(2, {{2, 1}, {1, 2}});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}, {1}}), eTovSortGroupsSearchable), eTovTrue);
    // The table's copy has exactly the source's slots: one more is an index
    // beyond its count.
    unsigned column = 0;
    ETovOrderSpec direction = eTovAscending;
    TovULong collation = 0;
    const CTovOrderCriterias& installed = *Impl(*table)->criteria;
    // Slot 1 is the last of the two, so reading it works, while slot 2 below is out of range and
    // reports kBadArgument when codes are thrown.
    EXPECT_EQ(installed.getCriteria(1, &column, &direction, &collation), eTovTrue);
    EXPECT_EQ(CodeOf([&] { return installed.getCriteria(2, &column, &direction, &collation); }),
              throws ? kBadArgument : 0);

    // A list without array (never installed by the table itself) compares
    // nothing: each criterion reports 40968, or is skipped.
    CriteriaPtr broken = ListWithoutArray(host, 2);
    host.SetAccountAnswer(throws ? 1 : 0);
    // The table owns its list, so the old one is deleted and the new one released into its place,
    // to be freed with the table. The reference installed above dangles from here on and must not
    // be used again.
    delete Impl(*table)->criteria;
    Impl(*table)->criteria = broken.release();
    host.ResetCounts();
    EXPECT_EQ(Catch([&] { return OrderAccess::Compare(*table, 0, 1); }), (Caught<int>{throws ? kNoMemory : 0, 0}));
    if (!throws) {
      // Without a throw the comparison goes on to the next criterion, so two slots make two
      // reports. With one, the first report ends the comparison.
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 2);
    }
    EXPECT_EQ(CodeOf([&] { return table->utl_WaveOrderH(4, 0, 1); }), throws ? kNoMemory : 0);
    // Neither the exception nor the skipped criteria may move a row: what cannot be compared
    // counts as equal.
    EXPECT_EQ(ReadIntRows(*table), (IntRows{{2, 1}, {1, 2}}));
  }
}

// ---------------------------------------------------------------------------

TEST(TableCursor, ARowNumberNamesAPlaceAcrossASort) {
  // Every row moves: position k ends with key k + 1.
  const IntRows input = {{2, 0}, {5, 1}, {1, 2}, {3, 3}, {4, 4}};
  for (TovLong k = 0; k < 5; ++k) {
    SCOPED_TRACE(testing::Message() << "Absolute(" << k << ")");
    HostTestScope host;
    TablePtr table = MakeIntTable(2, input);
    ASSERT_TRUE(table);
    // The cursor is placed before the sort. It names a position and not a row, so afterwards it
    // stands on whichever row was sorted into that place.
    ASSERT_EQ(table->Absolute(k), eTovTrue);
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
    ASSERT_EQ(SortGroupwise(*table, 0, 4), eTovTrue);
    ASSERT_EQ(table->termSort(), eTovTrue);
    EXPECT_EQ(table->getRowNum(), k);
    // The keys sort to 1, 2, 3, 4, 5, so position k holds k + 1. A cursor that followed its row
    // would read the old key instead: for k = 0 that is 2, not 1.
    EXPECT_EQ(ReadIntRow(*table)[0], k + 1);
    // Position 4 is the last row and has no successor to step to.
    if (k < 4) {
      ASSERT_EQ(table->Next(), eTovTrue);
      EXPECT_EQ(ReadIntRow(*table)[0], k + 2);
    }
  }
}

TEST(TableCursor, NoRowBecomesCurrentBySorting) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Column({3, 1, 2}));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
  ASSERT_EQ(SortGroupwise(*table, 0, 2), eTovTrue);
  CTovInteger out;
  // Sorting moves rows without selecting one, so a table that had no current row still refuses to
  // give a column.
  EXPECT_EQ(table->getColumn(0, &out), eTovFalse);
  EXPECT_EQ(ReadIntRows(*table), Column({1, 2, 3}));
}

// ---------------------------------------------------------------------------

TEST(EngineWithoutStacks, TheGroupwiseEntryReportsBeforeTouchingTheTable) {
  struct Case {
    const char* name;
    std::int64_t successes;  // allocations before the failing one
  } cases[] = {
      {"low-bound stack missing", 1},   // the table object, then the low stack
      {"high-bound stack missing", 2},  // ... the low stack, then the high one
  };
  for (const Case& c : cases) {
    for (bool throws : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << " throws=" << throws);
      HostTestScope host(throws);
      TablePtr source = MakeIntTable(1, Column({3, 1, 2}));
      ASSERT_TRUE(source);
      // The count starts after the source table is built, so it covers the allocations of the copy
      // alone.
      host.FailAllocationAfter(c.successes);
      TablePtr table(new CTovTempTable(*source));
      host.Disarm();
      // A missing stack does not spoil the copy: the table exists with its rows, and only sorting
      // is impossible.
      ASSERT_TRUE(table);
      ASSERT_EQ(host.InjectedFailures(), 1);
      ASSERT_FALSE(TableAccess::CanSort(*table));
      // initSort opens no phase that cannot sort: 40968, the table as it was.
      SetMarks(*table, {0});
      // Taken after the mark is set on row 0, so a refused initSort that cleared marks first would
      // be seen.
      const PhaseState unopened = StateOf(*table);
      host.ResetCounts();
      EXPECT_EQ(Catch([&] { return table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable); }),
                (Caught<ETovBoolean>{throws ? kNoMemory : 0, eTovFalse}));
      // The missing stack is reported once, not once for each step that would have needed it.
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
      EXPECT_EQ(StateOf(*table), unopened);
      // A phase opened by hand, as a caller's derived class might.
      ASSERT_EQ(table->setCriteria(*MakeCriteria({{0}})), eTovTrue);
      // The mode word initSort would have stored, 4 with the low bit. It gets past the check for
      // an open phase, so the refusal below must come from the missing stack.
      TableAccess::Impl(*table)->sortMode = eTovSortGroupsSearchable | 1;
      // Two groups, rows 0 to 1 and row 2 alone, so there would be work to do if the engine
      // started.
      SetMarks(*table, {1, 2});
      const std::vector<const unsigned char*> rows = RowAddresses(*table);
      const PhaseState before = StateOf(*table);
      host.ResetCounts();
      EXPECT_EQ(Catch([&] { return SortGroupwise(*table, 0, 2); }),
                (Caught<ETovBoolean>{throws ? kNoMemory : 0, eTovFalse}));
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
      EXPECT_EQ(host.Calls(HostOp::kUnpackFrom), 0);  // no row was compared
      // The keys 3, 1, 2 are out of order within the first group, so a sort that ran in part would
      // show as changed addresses.
      EXPECT_EQ(RowAddresses(*table), rows);
      EXPECT_EQ(StateOf(*table), before);
      // The range sort answers 0 here, meaning that the engine did not run, and it reports no code
      // even where codes are thrown. isuniq below does report one.
      EXPECT_EQ(table->utl_WaveOrderM(0, 2), 0);
      EXPECT_EQ(CodeOf([&] { return table->isuniq(0, 2); }), throws ? kNoMemory : 0);
      EXPECT_EQ(RowAddresses(*table), rows);
    }
  }
}

}  // namespace
}  // namespace tmptbl
