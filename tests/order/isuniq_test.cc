// isuniq: whether a range of rows holds two rows equal in every column
// (rows with a null never count), the order it leaves the range in, and the
// state it leaves the table in on every way out: marks cleared, the sorting
// phase closed, the table's own sort keys back (or, on a table that was not
// sorting, sortMode 0), also after each allocation failing and each host
// call throwing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/search_fixture.h"
#include "storage/table_impl.h"
#include "support/tables.h"

namespace {

using namespace tmptbl_test;
using tmptbl::TableAccess;

constexpr int kInjected = 777;  // the code an injected host throw carries

// A cell of a table of an integer and a text column.
using Cell = std::variant<std::monostate, std::int64_t, std::u16string>;
using Row = std::vector<Cell>;
using Rows = std::vector<Row>;
const Cell kNull{};

CTovData* ValueOf(ValuePool& pool, const Cell& cell, bool text) {
  if (const auto* i = std::get_if<std::int64_t>(&cell)) return pool.Int(*i);
  if (const auto* s = std::get_if<std::u16string>(&cell)) return pool.Text(*s);
  return text ? pool.NullText() : pool.NullInt();
}

// A table of an integer column and a text column of `collation`, with the
// column definitions it borrows.
class MixedTable {
 public:
  explicit MixedTable(const Rows& rows, TovULong collation = kTovCollationBinary)
      : textProto_(u"", collation, eTovImplicit) {
    ValuePool pool;
    std::vector<std::vector<CTovData*>> values;
    for (const Row& row : rows) values.push_back({ValueOf(pool, row[0], false), ValueOf(pool, row[1], true)});
    table_ = MakeTable({&intProto_, &textProto_}, values);
  }
  CTovTempTable& operator*() { return *table_; }
  CTovTempTable* operator->() { return table_.get(); }
  explicit operator bool() const { return table_ != nullptr; }

  // Every row, from row 0 (moves the cursor).
  Rows Read() {
    Rows rows;
    for (bool ok = table_->First() == eTovTrue; ok; ok = table_->Next() == eTovTrue) {
      CTovInteger i;
      Row row(2);
      if (table_->getColumn(0, &i) == eTovTrue && i.isNull() != eTovTrue) row[0] = i.getValue();
      if (auto text = ReadText(*table_, 1)) row[1] = *text;
      rows.push_back(row);
    }
    return rows;
  }

  // The full-row sort keys isuniq installs: every column ascending, each
  // with its column's collation.
  Keys FullRow() const { return {{0, eTovAscending, 0}, {1, eTovAscending, textProto_.CollIdent()}}; }

 private:
  CTovInteger intProto_;
  CTovChar textProto_;
  TablePtr table_;
};

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool NoMarks(const CTovTempTable& table) { return MarkedRows(table).empty(); }

// --- Results and order ------------------------------------------------------

TEST(Isuniq, FindsRowsEqualInEveryColumnLeavingNullsAside) {
  const std::u16string A = u"A", B = u"B", C = u"C";
  struct Case {
    const char* name;
    Rows rows;
    TovLong lo, hi;
    ETovBoolean want;
    Rows after;                     // the whole table afterwards; empty: rows equal
                                    // under the collation stand in either order
    std::optional<TovLong> cursor;  // where the cursor ends; nullopt: as it was
    TovULong collation = kTovCollationBinary;
  } cases[] = {
      {"(1, A), (2, B), (1, A)", {{1, A}, {2, B}, {1, A}}, 0, 2, eTovFalse, {{1, A}, {1, A}, {2, B}}, 0},
      {"(1, null), (1, null)", {{1, kNull}, {1, kNull}}, 0, 1, eTovTrue, {{1, kNull}, {1, kNull}}, 0},
      {"all null", {{kNull, kNull}, {kNull, kNull}}, 0, 1, eTovTrue, {{kNull, kNull}, {kNull, kNull}}, 0},
      {"distinct rows", {{3, C}, {1, A}, {2, B}}, 0, 2, eTovTrue, {{1, A}, {2, B}, {3, C}}, std::nullopt},
      {"one row", {{3, C}}, 0, 0, eTovTrue, {{3, C}}, std::nullopt},
      {"a null run, then a duplicate", {{2, B}, {1, kNull}, {2, B}, {1, kNull}}, 0, 3, eTovFalse,
       {{1, kNull}, {1, kNull}, {2, B}, {2, B}}, 2},
      {"equal in one column only", {{1, A}, {1, B}, {2, A}}, 0, 2, eTovTrue, {{1, A}, {1, B}, {2, A}},
       std::nullopt},
      {"letter case differs, binary", {{1, u"a"}, {1, A}}, 0, 1, eTovTrue, {{1, A}, {1, u"a"}}, std::nullopt},
      {"letter case differs, case-insensitive", {{1, u"b"}, {1, B}, {0, A}}, 0, 2, eTovFalse, {}, 1,
       kTovCollationCaseInsensitive},
      {"the duplicate lies outside the range", {{1, A}, {2, B}, {1, A}, {0, C}}, 1, 3, eTovTrue,
       {{1, A}, {0, C}, {1, A}, {2, B}}, std::nullopt},
      {"a duplicate inside a sub-range", {{9, C}, {2, B}, {1, A}, {2, B}, {0, A}}, 1, 3, eTovFalse,
       {{9, C}, {1, A}, {2, B}, {2, B}, {0, A}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    MixedTable table(c.rows, c.collation);
    ASSERT_TRUE(table);
    const TovLong entry = table->getRowQty() - 1;
    ASSERT_EQ(table->Absolute(entry), eTovTrue);
    host.ResetCounts();
    EXPECT_EQ(table->isuniq(c.lo, c.hi), c.want);
    // Left once for each entry (the lists it builds are guarded too).
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), host.Calls(HostOp::kIncreaseAccount));
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
    EXPECT_EQ(table->getRowNum(), c.cursor.value_or(entry));
    // A table that was not sorting: not sorting again, by the full-row keys.
    EXPECT_EQ(SortModeOf(*table), 0);
    EXPECT_TRUE(NoMarks(*table));
    EXPECT_EQ(TableKeys(*table), table.FullRow());
    const Rows after = table.Read();
    if (!c.after.empty()) {
      EXPECT_EQ(after, c.after);
    } else {
      EXPECT_EQ(Sorted(after), Sorted(c.rows));
    }
  }
}

TEST(Isuniq, RefusesARangeOutsideTheTable) {
  for (bool raise : {true, false}) {
    for (const auto& range : {std::pair<TovLong, TovLong>{3, 2}, {-1, 1}, {0, 3}, {2, 1}}) {
      const TovLong lo = range.first, hi = range.second;
      SCOPED_TRACE(testing::Message() << "isuniq(" << lo << ", " << hi << ")" << (raise ? " raised" : " quiet"));
      HostTestScope host(raise);
      MixedTable table({{2, u"b"}, {1, u"a"}, {2, u"b"}});
      ASSERT_TRUE(table);
      ASSERT_TRUE(SortIntoRuns(*table, {{1, eTovDescending}}));
      const std::vector<TovLong> marks = MarkedRows(*table);
      const auto records = TableKeys(*table);
      const Rows rows = table.Read();
      host.ResetCounts();
      Caught<ETovBoolean> got = Catch([&] { return table->isuniq(lo, hi); });
      EXPECT_EQ(got.result, eTovFalse);
      EXPECT_EQ(got.code, raise ? 40971 : 0);
      // A failure reported before the work: the account is entered only.
      EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
      EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 0);
      EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
      EXPECT_EQ(SortModeOf(*table), 5);
      EXPECT_EQ(MarkedRows(*table), marks);
      EXPECT_EQ(TableKeys(*table), records);
      EXPECT_EQ(table.Read(), rows);
    }
  }
}

TEST(Isuniq, RefusesATableThatIsNotFilled) {
  HostTestScope host;
  MixedTable empty({});
  ASSERT_TRUE(empty);
  host.ResetCounts();
  EXPECT_EQ(empty->isuniq(0, 0), eTovFalse);
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
  EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
  EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
  MixedTable dropped({{1, u"a"}});
  ASSERT_TRUE(dropped);
  ASSERT_EQ(dropped->Drop(), eTovTrue);
  EXPECT_EQ(dropped->isuniq(0, 0), eTovFalse);
}

// --- The table's sorting state ----------------------------------------------

TEST(Isuniq, GivesASortingTableItsOwnKeysBack) {
  // The keys are moved out and put back as they were, the same list; the
  // phase ends closed, whatever other bits its mode had.
  struct Case {
    const char* name;
    ETovSorting mode;
    bool closed;  // termSort before isuniq
    std::uint16_t sortModeAfter;
  } cases[] = {
      {"open phase", eTovSortGroupsSearchable, false, 4},
      {"closed phase", eTovSortGroupsSearchable, true, 4},
      {"group mode", eTovSortGroups, false, 4},
      {"mode 16", static_cast<ETovSorting>(16), false, 0x14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    MixedTable table({{2, u"b"}, {1, u"c"}, {2, u"b"}, {1, u"a"}});
    ASSERT_TRUE(table);
    CriteriaPtr keys = MakeCriteria({{1, eTovDescending}});
    ASSERT_EQ(table->initSort(*keys, c.mode), eTovTrue);
    table->utl_WaveOrderH(4, 0, 3);
    if (c.closed) {
      ASSERT_EQ(table->termSort(), eTovTrue);
    }
    const CTovOrderCriterias* own = TableAccess::Impl(*table)->criteria;
    const auto records = TableKeys(*table);
    EXPECT_EQ(table->isuniq(0, 3), eTovFalse);
    EXPECT_EQ(TableAccess::Impl(*table)->criteria, own);
    EXPECT_EQ(TableKeys(*table), records);
    EXPECT_EQ(SortModeOf(*table), c.sortModeAfter);
    EXPECT_TRUE(NoMarks(*table));
    EXPECT_EQ(table.Read(), (Rows{{1, u"a"}, {1, u"c"}, {2, u"b"}, {2, u"b"}}));
  }
}

TEST(Isuniq, TreatsTheRangeAsOneGroupWhateverMarksItHolds) {
  // A stale mark on row 0 would make (1), (2, 1) two groups, each sorted
  // alone: 1 | 1, 2, and no duplicate seen.
  HostTestScope host;
  TablePtr table = MakeIntTable(1, {{1}, {2}, {1}});
  ASSERT_TRUE(table);
  CriteriaPtr keys = MakeCriteria({{0}});
  ASSERT_EQ(table->initSort(*keys, eTovSortGroupsSearchable), eTovTrue);
  SetMark(*table, 0);
  EXPECT_EQ(table->isuniq(0, 2), eTovFalse);
  EXPECT_EQ(ReadIntRows(*table), (IntRows{{1}, {1}, {2}}));
  EXPECT_TRUE(NoMarks(*table));
}

// A table whose setbounds refuses: a class derived from the table may.
class RefusingTable : public CTovTempTable {
 public:
  explicit RefusingTable(const CTovTempTable& source) : CTovTempTable(source) {}

 private:
  int setbounds(TovLong, TovLong) override { return 0; }
};

TEST(Isuniq, EndsWhenTheTableOrItsEngineCannotSort) {
  // An engine without stacks is missing memory (40968); a table that
  // refuses the range's mark ends the test with false; a table that
  // refuses initSort is missing its sort keys (40968). Each leaves the
  // table as a finished test does.
  enum Kind { kNoStacks, kRefusingSorting, kRefusingNotSorting };
  struct Case {
    const char* name;
    Kind kind;
    int code;  // when codes are raised; 0: quiet false
  } cases[] = {
      {"engine without stacks", kNoStacks, 40968},
      {"setbounds refuses, sorting", kRefusingSorting, 0},
      {"setbounds refuses, not sorting", kRefusingNotSorting, 40968},
  };
  for (const Case& c : cases) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (raise ? " (raised)" : " (quiet)"));
      HostTestScope host(raise);
      MixedTable source({{1, u"a"}, {1, u"a"}, {2, u"b"}});
      ASSERT_TRUE(source);
      std::unique_ptr<CTovTempTable> table;
      if (c.kind == kNoStacks) {
        host.FailAllocationAfter(1);  // the object, then its first stack
        table.reset(new CTovTempTable(*source));
        ASSERT_EQ(host.InjectedFailures(), 1);
        ASSERT_FALSE(TableAccess::CanSort(*table));
      } else {
        table.reset(new RefusingTable(*source));
      }
      ASSERT_NE(TableAccess::Impl(*table), nullptr);
      CriteriaPtr keys = MakeCriteria({{1, eTovDescending}});
      if (c.kind == kNoStacks) {
        // Sorting, as a phase opened before the stacks went missing would
        // leave it (initSort opens none without them).
        ASSERT_EQ(table->setCriteria(*keys), eTovTrue);
        TableAccess::Impl(*table)->sortMode = eTovSortPlain | 1;
        SetMark(*table, 0);
      } else if (c.kind != kRefusingNotSorting) {
        // Sorting: an open phase (mode 0 marks nothing, so the refusing
        // setbounds is not asked), a mark left on row 0.
        ASSERT_EQ(table->initSort(*keys, eTovSortPlain), eTovTrue);
        SetMark(*table, 0);
      }
      const auto records = TableKeys(*table);
      const std::vector<const unsigned char*> rows = RowAddresses(*table);
      host.ResetCounts();
      Caught<ETovBoolean> got = Catch([&] { return table->isuniq(0, 2); });
      if (c.kind == kRefusingSorting) {
        // It ended before its sort: the rows as they were, no row compared.
        EXPECT_EQ(RowAddresses(*table), rows);
        EXPECT_EQ(host.Calls(HostOp::kUnpackFrom), 0);
        EXPECT_EQ(host.Calls(HostOp::kStrcmp), 0);
      }
      EXPECT_EQ(got.result, eTovFalse);
      EXPECT_EQ(got.code, raise ? c.code : 0);
      // The lists it builds are guarded too; isuniq itself is left only
      // when it ends without a code.
      EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), host.Calls(HostOp::kIncreaseAccount) - (c.code == 0 ? 0 : 1));
      EXPECT_TRUE(NoMarks(*table));
      EXPECT_EQ(TableKeys(*table), records);
      EXPECT_EQ(SortModeOf(*table), c.kind == kRefusingNotSorting ? 0 : 4);
    }
  }
}

// --- Faults -----------------------------------------------------------------

TEST(IsuniqFaults, EachFailureLeavesTheTableAsAFinishedTestDoes) {
  // Each allocation fails in turn, then each host call (the comparisons'
  // unpacking, isNull, isGreater, isEqual and text comparisons among them)
  // throws in turn, on three tables: one sorting by its own keys with run
  // marks from a reporting call, one sorting without keys, one not sorting.
  // After a failure: false or the code, never true; nothing leaked; the
  // marks cleared, the phase closed, the keys back.
  enum Kind { kSortingWithKeys, kSortingWithoutKeys, kNotSorting };
  const Rows rows = {{2, u"b"}, {1, u"A"}, {3, kNull}, {2, u"B"}, {1, u"a"}, {3, kNull}, {0, u"z"}};
  constexpr TovLong kLo = 1, kHi = 5;
  for (Kind kind : {kSortingWithKeys, kSortingWithoutKeys, kNotSorting}) {
    for (bool raise : {true, false}) {
      for (bool throws : {false, true}) {
        for (int n = 0;; ++n) {
          SCOPED_TRACE(testing::Message() << "table kind " << kind << (raise ? ", raised" : ", quiet")
                                          << (throws ? ", host call " : ", allocation ") << n);
          HostTestScope host(raise);
          MixedTable table(rows, kTovCollationCaseInsensitive);
          ASSERT_TRUE(table);
          if (kind == kSortingWithKeys) {
            ASSERT_TRUE(SortIntoRuns(*table, {{1, eTovDescending}}));
          } else if (kind == kSortingWithoutKeys) {
            TableAccess::Impl(*table)->sortMode = 5;
            SetMark(*table, 2);
            SetMark(*table, 6);
          }
          const CTovOrderCriterias* own = TableAccess::Impl(*table)->criteria;
          const auto records = TableKeys(*table);
          const std::uint16_t sortMode = SortModeOf(*table);
          const std::vector<TovLong> marks = MarkedRows(*table);
          const Rows before = table.Read();
          host.ResetCounts();
          if (throws) {
            host.ThrowAfter(HostOp::kAny, n, kInjected);
          } else {
            host.FailAllocationAfter(n);
          }
          Caught<ETovBoolean> got = Catch([&] { return table->isuniq(kLo, kHi); });
          const bool failed = host.InjectedFailures() != 0;
          // Only IncreaseGlobalAccount comes before the range check.
          const bool atEntry = throws && n == 0;
          host.Disarm();
          if (!failed) {
            EXPECT_EQ(got.result, eTovFalse);  // (1, A), (1, a) under the case-insensitive column
            EXPECT_EQ(got.code, 0);
          } else if (!raise) {
            EXPECT_EQ(got.result, eTovFalse);
            EXPECT_EQ(got.code, 0);
          } else {
            // A code thrown into a list's constructor is kept there: the
            // list then lacks its array, which is missing memory. Without
            // the key prefixes' block the sort runs the full way: no code,
            // and the answer of a finished test.
            EXPECT_EQ(got.result, eTovFalse);
            EXPECT_TRUE(got.code == 40968 || (throws && got.code == kInjected) || (!throws && got.code == 0))
                << got.code;
          }
          if (atEntry) {
            EXPECT_EQ(SortModeOf(*table), sortMode);
            EXPECT_EQ(MarkedRows(*table), marks);
            EXPECT_EQ(TableKeys(*table), records);
          } else {
            EXPECT_TRUE(NoMarks(*table));
            EXPECT_EQ(SortModeOf(*table), kind == kNotSorting ? 0 : (sortMode & 0xFFFE) | 4);
            if (kind == kNotSorting) {
              // The full-row keys stay once initSort has installed them.
              const auto now = TableKeys(*table);
              if (failed) {
                EXPECT_TRUE(now == records || now == table.FullRow());
              } else {
                EXPECT_EQ(now, table.FullRow());
              }
            } else {
              EXPECT_EQ(TableAccess::Impl(*table)->criteria, own);
              EXPECT_EQ(TableKeys(*table), records);
            }
          }
          // Rows outside the range stay; the range holds the same rows.
          const Rows after = table.Read();
          EXPECT_EQ(after[0], before[0]);
          EXPECT_EQ(after[6], before[6]);
          EXPECT_EQ(Sorted(after), Sorted(before));
          if (!failed) break;
          ASSERT_LT(n, 2000);
        }
      }
    }
  }
}

}  // namespace
