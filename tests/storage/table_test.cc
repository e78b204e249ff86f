// The table object's row cycle: what every operation does in every state,
// the cursor across directory pages and arena blocks, copies and assignment,
// and the account calls the cycle makes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "storage/arena.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/codes.h"
#include "support/fault_sweep.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::IntRows;
using tmptbl_test::MakeIntTable;
using tmptbl_test::ReadIntRows;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

enum class State { kNoImpl, kNoDescriptor, kCreated, kInserting, kFilled, kCommittedEmpty };

// A table of one integer column in the given state; inserting and filled
// tables hold the rows 10, 11.
TablePtr TableIn(State state) {
  TablePtr table(new CTovTempTable());
  if (state == State::kNoImpl) {
    table->Drop();
    return table;
  }
  if (state == State::kNoDescriptor) return table;
  CTovInteger prototype;
  CTovRow columns(1);
  columns[0].setData(&prototype);
  EXPECT_EQ(table->Create(CTovUcStr(u"t"), columns), eTovTrue);
  if (state == State::kCreated) return table;
  EXPECT_EQ(table->StartInsert(), eTovTrue);
  if (state != State::kCommittedEmpty) {
    for (std::int64_t v : {10, 11}) {
      CTovInteger value(v);
      CTovIRow row(1);
      row.set(0, &value);
      EXPECT_EQ(table->Insert(row), eTovTrue);
    }
  }
  if (state == State::kInserting) return table;
  EXPECT_EQ(table->CommitInsert(), eTovTrue);
  return table;
}

ETovBoolean InsertOne(CTovTempTable& t) {
  CTovInteger value(5);
  CTovIRow row(1);
  row.set(0, &value);
  return t.Insert(row);
}

ETovBoolean CreateOne(CTovTempTable& t) {
  CTovInteger prototype;
  CTovRow columns(1);
  columns[0].setData(&prototype);
  return t.Create(CTovUcStr(u"again"), columns);
}

TEST(TableCycle, EveryOperationInEveryState) {
  struct Op {
    const char* name;
    std::function<long(CTovTempTable&)> run;
  } ops[] = {
      {"Create", [](CTovTempTable& t) { return static_cast<long>(CreateOne(t)); }},
      {"StartInsert", [](CTovTempTable& t) { return static_cast<long>(t.StartInsert()); }},
      {"Insert", [](CTovTempTable& t) { return static_cast<long>(InsertOne(t)); }},
      {"CommitInsert", [](CTovTempTable& t) { return static_cast<long>(t.CommitInsert()); }},
      {"First", [](CTovTempTable& t) { return static_cast<long>(t.First()); }},
      {"Next", [](CTovTempTable& t) { return static_cast<long>(t.Next()); }},
      {"Absolute(1)", [](CTovTempTable& t) { return static_cast<long>(t.Absolute(1)); }},
      {"getRowQty", [](CTovTempTable& t) { return static_cast<long>(t.getRowQty()); }},
      {"getRowNum", [](CTovTempTable& t) { return static_cast<long>(t.getRowNum()); }},
      {"getColumn before a move", [](CTovTempTable& t) {
         CTovInteger v;
         return static_cast<long>(t.getColumn(0, &v));
       }},
      {"Drop", [](CTovTempTable& t) { return static_cast<long>(t.Drop()); }},
  };
  struct Case {
    State state;
    const char* name;
    std::vector<long> want;  // one per op, in order
  } cases[] = {
      //                       Create SI Ins Com Fst Nxt Abs Qty Num getC Drop
      {State::kNoImpl, "no implementation", {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1}},
      {State::kNoDescriptor, "empty, no descriptor", {1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1}},
      {State::kCreated, "empty, with descriptor", {0, 1, 0, 0, 0, 0, 0, 0, -1, 0, 1}},
      {State::kInserting, "inserting", {0, 0, 1, 1, 1, 1, 1, 2, 0, 0, 1}},
      {State::kFilled, "filled", {0, 0, 0, 0, 1, 1, 1, 2, 0, 0, 1}},
      {State::kCommittedEmpty, "committed no row", {0, 1, 0, 0, 0, 0, 0, 0, -1, 0, 1}},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < std::size(ops); ++k) {
      SCOPED_TRACE(testing::Message() << c.name << ": " << ops[k].name);
      HostTestScope host(false);
      TablePtr table = TableIn(c.state);
      host.ResetCounts();
      EXPECT_EQ(ops[k].run(*table), c.want[k]);
      // Refusals for a wrong state make no account call.
      if (c.want[k] == 0 || c.want[k] == -1) {
        EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
        EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
      }
    }
  }
}

TEST(TableCycle, CommittedEmptyPhaseCanBeOpenedAgain) {
  HostTestScope host;
  TablePtr table = TableIn(State::kCommittedEmpty);
  EXPECT_EQ(table->First(), eTovFalse);
  ASSERT_EQ(table->StartInsert(), eTovTrue);
  ASSERT_EQ(InsertOne(*table), eTovTrue);
  ASSERT_EQ(table->CommitInsert(), eTovTrue);
  EXPECT_EQ(ReadIntRows(*table), (IntRows{{5}}));
  EXPECT_EQ(table->CommitInsert(), eTovFalse);
  EXPECT_EQ(table->StartInsert(), eTovFalse);  // filled stays filled
}

// Create reads the column definitions once: they may go before the first
// row comes, and the text column keeps its collation and coercibility.
TEST(TableCycle, ColumnDefinitionsMayGoAfterCreate) {
  HostTestScope host;
  TablePtr table(new CTovTempTable());
  {
    ValuePool defs;
    CTovRow columns(2);
    columns[0].setData(defs.Int(0));
    columns[1].setData(defs.Make<CTovChar>(u"", kTovCollationCaseInsensitive, eTovImplicit));
    ASSERT_EQ(table->Create(CTovUcStr(u"t"), columns), eTovTrue);
  }
  ASSERT_EQ(table->StartInsert(), eTovTrue);
  ValuePool values;
  for (auto [id, name] : {std::pair{2, u"b"}, {1, u"A"}, {3, u"a"}}) {
    CTovIRow row(2);
    row.set(0, values.Int(id));
    row.set(1, values.Text(name));
    ASSERT_EQ(table->Insert(row), eTovTrue);
  }
  ASSERT_EQ(table->CommitInsert(), eTovTrue);
  CTovOrderCriterias byName(2);
  ASSERT_EQ(byName.setCriteria(0, 1, eTovAscending), eTovTrue);
  ASSERT_EQ(byName.setCriteria(1, 0, eTovAscending), eTovTrue);
  ASSERT_EQ(table->initSort(byName, eTovSortGroupsSearchable), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderH(eTovWaveSortRuns, 0, 2), 3);
  ASSERT_EQ(table->termSort(), eTovTrue);
  std::vector<std::int64_t> ids;
  for (bool ok = table->First() == eTovTrue; ok; ok = table->Next() == eTovTrue) {
    CTovInteger id;
    ASSERT_EQ(table->getColumn(0, &id), eTovTrue);
    ids.push_back(id.getValue());
  }
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3, 2}));  // "A" = "a" < "b"
  CTovOrderCriterias nameOnly(1);
  ASSERT_EQ(nameOnly.setCriteria(0, 1, eTovAscending), eTovTrue);
  ASSERT_EQ(table->setCriteria(nameOnly), eTovTrue);
  CTovChar key(u"B");  // coercible: the column's collation decides
  CTovIRow keyRow(1);
  keyRow.set(0, &key);
  ASSERT_EQ(table->Search(keyRow), eTovTrue);
  EXPECT_EQ(table->getRowNum(), 2);
  EXPECT_EQ(tmptbl_test::ReadText(*table, 1), u"b");
}

// Values past the table's columns are never looked at: not their type, not
// whether they are there.
TEST(TableCycle, ARowWithMoreValuesStoresTheFirstOnes) {
  HostTestScope host;
  ValuePool pool;
  CTovDate date(2000, 1, 1);
  TablePtr table = tmptbl_test::MakeTable({pool.NullInt(), pool.NullInt()},
                                          {{pool.Int(1), pool.Int(2), &date},
                                           {pool.Int(3), pool.Int(4), nullptr}});
  ASSERT_TRUE(table);
  EXPECT_EQ(ReadIntRows(*table), (IntRows{{1, 2}, {3, 4}}));
}

TEST(TableCursor, MovesAcrossPagesAndStaysPut) {
  HostTestScope host;
  IntRows rows;
  for (int k = 0; k < 1100; ++k) rows.push_back({k});
  TablePtr table = MakeIntTable(1, rows);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->getRowQty(), 1100);
  // Next before any First moves from row 0 to row 1.
  ASSERT_EQ(table->Next(), eTovTrue);
  EXPECT_EQ(table->getRowNum(), 1);
  ASSERT_EQ(table->Absolute(511), eTovTrue);
  ASSERT_EQ(table->Next(), eTovTrue);
  EXPECT_EQ(tmptbl_test::ReadIntRow(*table), (tmptbl_test::IntRow{512}));
  for (long long bad : {-1LL, 1100LL, 1LL << 33}) {
    EXPECT_EQ(table->Absolute(bad), eTovFalse);
    EXPECT_EQ(table->getRowNum(), 512);
  }
  ASSERT_EQ(table->Absolute(1099), eTovTrue);
  EXPECT_EQ(table->Next(), eTovFalse);
  EXPECT_EQ(table->getRowNum(), 1099);
  EXPECT_EQ(ReadIntRows(*table), rows);
}

TEST(TableCursor, RowsAreReadableWhileInserting) {
  HostTestScope host;
  TablePtr table = TableIn(State::kInserting);
  EXPECT_EQ(table->getRowQty(), 2);
  ASSERT_EQ(table->Absolute(1), eTovTrue);
  EXPECT_EQ(tmptbl_test::ReadIntRow(*table), (tmptbl_test::IntRow{11}));
  ASSERT_EQ(InsertOne(*table), eTovTrue);
  EXPECT_EQ(table->getRowQty(), 3);
}

TEST(TableCopy, SharesRowsAndKeepsItsOwnCursor) {
  HostTestScope host;
  TablePtr source = MakeIntTable(1, {{1}, {2}, {3}});
  ASSERT_TRUE(source);
  ASSERT_EQ(source->Absolute(2), eTovTrue);
  TablePtr copy(new CTovTempTable(*source));
  ASSERT_NE(TableAccess::Impl(*copy), nullptr);
  EXPECT_EQ(copy->getRowQty(), 3);
  EXPECT_EQ(copy->getRowNum(), 2);
  EXPECT_EQ(tmptbl_test::ReadIntRow(*copy), (tmptbl_test::IntRow{3}));
  ASSERT_EQ(copy->First(), eTovTrue);
  EXPECT_EQ(source->getRowNum(), 2);
  // An update through the copy is seen by the source: they share the row.
  CTovInteger seven(7);
  ASSERT_EQ(copy->updateColumn(0, &seven), eTovTrue);
  EXPECT_EQ(ReadIntRows(*source), (IntRows{{7}, {2}, {3}}));
  // Destroying the source first leaves the copy whole.
  source.reset();
  EXPECT_EQ(ReadIntRows(*copy), (IntRows{{7}, {2}, {3}}));
}

TEST(TableCopy, CopiesOfUnfilledTables) {
  HostTestScope host;
  TablePtr none = TableIn(State::kNoImpl);
  CTovTempTable noneCopy(*none);
  EXPECT_EQ(TableAccess::Impl(noneCopy), nullptr);
  TablePtr created = TableIn(State::kCreated);
  CTovTempTable createdCopy(*created);
  ASSERT_NE(TableAccess::Impl(createdCopy), nullptr);
  EXPECT_NE(TableAccess::Impl(createdCopy)->descriptor, nullptr);
  EXPECT_EQ(TableAccess::Impl(createdCopy)->directory, nullptr);
  EXPECT_EQ(createdCopy.StartInsert(), eTovTrue);
}

TEST(TableAssign, SelfAndCrossAssignment) {
  HostTestScope host;
  TablePtr a = MakeIntTable(1, {{1}, {2}});
  TablePtr b = MakeIntTable(1, {{9}});
  ASSERT_TRUE(a && b);
  *a = *a;
  EXPECT_EQ(ReadIntRows(*a), (IntRows{{1}, {2}}));
  *a = *b;
  EXPECT_EQ(ReadIntRows(*a), (IntRows{{9}}));
  b.reset();
  EXPECT_EQ(ReadIntRows(*a), (IntRows{{9}}));
  TablePtr c = MakeIntTable(1, {{4}});
  *c = *a;
  a.reset();
  EXPECT_EQ(ReadIntRows(*c), (IntRows{{9}}));
}

TEST(TableBlocks, RequestEqualToWhatIsLeftOpensANewBlock) {
  // One integer column stored packed: a 4-byte slot and, for values of three
  // bytes, a 4-byte packed value: rows of 8 bytes. After 7,678 of them a
  // block has 8 bytes left; a request that equals what is left opens a new
  // block, whose link word holds the old one.
  HostTestScope host;
  IntRows rows;
  for (int k = 0; k < 7679; ++k) rows.push_back({(1 << 16) + k});
  IntRows first(rows.begin(), rows.end() - 1);
  TablePtr table = MakeIntTable(1, first);
  ASSERT_TRUE(table);
  StorageState* arena = TableAccess::Impl(*table)->storage->state();
  EXPECT_EQ(arena->bytesLeft, 8u);
  StorageBlock* full = arena->lastBlock;
  // The same rows and one more: that row opens the second block.
  TablePtr all = MakeIntTable(1, rows);
  ASSERT_TRUE(all);
  StorageState* allArena = TableAccess::Impl(*all)->storage->state();
  EXPECT_EQ(allArena->bytesLeft, 61432u - 8u);
  // The block's first 8 bytes: the link to the block before it.
  StorageBlock* older = nullptr;
  const void* link = allArena->lastBlock;
  std::memcpy(&older, link, sizeof(StorageBlock*));
  EXPECT_NE(older, nullptr);
  EXPECT_NE(full, nullptr);
  EXPECT_EQ(ReadIntRows(*all), rows);
}

TEST(TableBlocks, RowThatFillsAFreshBlock) {
  HostTestScope host(false);
  CTovChar proto;
  // Fixed part 2 bytes, text part 61,430 bytes (30,714 characters and the
  // zero): 61,432, the whole row area of a block.
  std::u16string text(30714, u'x');
  CTovChar value(text.c_str());
  TablePtr table = tmptbl_test::MakeTable({&proto}, {{&value}});
  ASSERT_TRUE(table);
  EXPECT_EQ(TableAccess::Impl(*table)->storage->state()->bytesLeft, 0u);
  ASSERT_EQ(table->First(), eTovTrue);
  EXPECT_EQ(tmptbl_test::ReadText(*table, 0), text);
  std::u16string longer(30715, u'x');
  CTovChar tooLong(longer.c_str());
  TablePtr refused = tmptbl_test::MakeTable({&proto}, {{&tooLong}});
  EXPECT_FALSE(refused);  // no block holds it: 40968, here as false
}

// Whatever code arrives inside StartInsert (a failed allocation, or any host
// call throwing another code), it comes out as 40968, or as false when the
// account answers 0; the table is left empty without arena, and a later
// StartInsert opens the phase.
TEST(TableAccount, EveryCodeInsideStartInsertComesOutAsNoMemory) {
  for (int hostCode : {tmptbl_test::kSweepHostCode, kBadArgument, kColumnNotStorable}) {
    SCOPED_TRACE(testing::Message() << "host code " << hostCode);
    tmptbl_test::SweepFaults(
        [](tmptbl_test::FaultRun& run) {
          TablePtr table = TableIn(State::kCreated);
          ASSERT_TRUE(table);
          const auto [code, result] = run.Inject([&] { return table->StartInsert(); });
          const TempTableImpl* impl = TableAccess::Impl(*table);
          if (code == 0 && result == eTovTrue) {
            EXPECT_EQ(impl->fillState, kFillInserting);
            return;
          }
          EXPECT_EQ(code, run.Raises() ? kNoMemory : 0);
          EXPECT_EQ(result, eTovFalse);
          EXPECT_EQ(impl->fillState, kFillEmpty);
          EXPECT_EQ(impl->storage, nullptr);
          EXPECT_EQ(table->StartInsert(), eTovTrue);
          EXPECT_EQ(InsertOne(*table), eTovTrue);
        },
        hostCode);
  }
}

TEST(TableAccount, CallsOfTheCycle) {
  CTovUnusable unusable;
  struct Case {
    const char* name;
    bool raise;
    std::function<void(HostTestScope&)> arrange;  // before the call
    std::function<ETovBoolean(CTovTempTable&)> call;
    int code;       // thrown; 0 none
    long increases, decreases;
  } cases[] = {
      {"Create", true, nullptr, CreateOne, 0, 2, 2},
      {"Create unusable, raise", true, nullptr,
       [&](CTovTempTable& t) {
         CTovRow columns(1);
         columns[0].setData(&unusable);
         return t.Create(CTovUcStr(u"x"), columns);
       },
       kColumnNotStorable, 1, 0},
      {"Create unusable, zero mode", false, nullptr,
       [&](CTovTempTable& t) {
         CTovRow columns(1);
         columns[0].setData(&unusable);
         return t.Create(CTovUcStr(u"x"), columns);
       },
       0, 1, 1},
      {"StartInsert, first page fails, raise", true,
       // The arena handle (2 blocks), then the directory record, its page
       // table and its first page: that page fails.
       [](HostTestScope& h) { h.FailAllocationAfter(4); },
       // Entered: StartInsert, the arena handle, RowDirNew, PageTableNew, and
       // the chain release of the handle deleted on the way out.
       [](CTovTempTable& t) { return t.StartInsert(); }, kNoMemory, 5, 2},
      {"StartInsert, first page fails, zero mode", false,
       [](HostTestScope& h) { h.FailAllocationAfter(4); },
       // Without codes each of them leaves the account but the failed ones.
       [](CTovTempTable& t) { return t.StartInsert(); }, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host(c.raise);
    TablePtr table(new CTovTempTable());
    if (std::string(c.name).rfind("StartInsert", 0) == 0) {
      ASSERT_EQ(CreateOne(*table), eTovTrue);
    }
    host.ResetCounts();
    if (c.arrange) c.arrange(host);
    EXPECT_EQ(tmptbl_test::CodeOf([&] { c.call(*table); }), c.code);
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), c.increases);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), c.decreases);
  }
}

}  // namespace
}  // namespace tmptbl
