// Distinct and the set operators on small integer tables: each operator's
// result and order, the references it holds (A's rows, the same row repeated
// by the ALL forms, B's rows copied only by a union), the operands' state
// afterwards, one table as both operands, operands of different layouts, and
// the case tables for operands that are not both filled, with their account
// calls in both modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "order/criteria_access.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/codes.h"
#include "support/fast_paths.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::CatchCode;
using tmptbl_test::IntRows;
using tmptbl_test::MakeIntTable;
using tmptbl_test::MakeTable;
using tmptbl_test::ReadIntRows;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

using Operator = CTovTempTable* (CTovTempTable::*)(CTovTempTable&);
struct NamedOperator {
  const char* name;
  Operator op;
};
const NamedOperator kOperators[] = {
    {"Union", &CTovTempTable::Union},         {"UnionAll", &CTovTempTable::UnionAll},
    {"Except", &CTovTempTable::Except},       {"ExceptAll", &CTovTempTable::ExceptAll},
    {"Intersect", &CTovTempTable::Intersect}, {"IntersectAll", &CTovTempTable::IntersectAll},
};

constexpr std::nullopt_t kNull = std::nullopt;

IntRows Ints(std::initializer_list<std::optional<std::int64_t>> values) {
  IntRows rows;
  for (const auto& v : values) rows.push_back({v});
  return rows;
}

std::vector<const unsigned char*> RowsOf(const CTovTempTable& t) {
  std::vector<const unsigned char*> rows;
  const TempTableImpl* impl = TableAccess::Impl(t);
  const RowDirectory* dir = impl != nullptr ? impl->directory : nullptr;
  for (TovLong p = 0; dir != nullptr && p < dir->rowCount; ++p) rows.push_back(RowDirAddress(dir, p));
  return rows;
}

bool NoMarks(const CTovTempTable& t) {
  const RowDirectory* dir = TableAccess::Impl(t)->directory;
  for (TovLong p = 0; p < dir->rowCount; ++p) {
    if (RowEntryMarked(RowDirRef(dir, p))) return false;
  }
  return true;
}

// Whether the table's sort keys are the full-row criteria of an n-column
// table.
bool HasFullRowCriteria(const CTovTempTable& t, unsigned n) {
  const CTovOrderCriterias* list = TableAccess::Impl(t)->criteria;
  if (list == nullptr || CriteriaAccess::Count(*list) != n) return false;
  for (unsigned k = 0; k < n; ++k) {
    const auto& r = CriteriaAccess::Records(*list)[k];
    if (r.column != k || CriteriaAccess::Descending(r)) return false;
  }
  return true;
}

TEST(SetOperators, GiveEachOperatorsRowsInItsOrder) {
  struct Case {
    const char* name;
    Operator op;
    IntRows a, b, want;
  } cases[] = {
      {"union keeps A's distinct rows, then B's new ones", &CTovTempTable::Union, Ints({1, 1, 2}), Ints({2, 3, 3}),
       Ints({1, 2, 3})},
      {"union puts B's rows after A's even when they sort lower", &CTovTempTable::Union, Ints({5}), Ints({2, 1}),
       Ints({5, 1, 2})},
      {"union of equal tables copies nothing", &CTovTempTable::Union, Ints({2, 1, 2}), Ints({1, 2, 2}), Ints({1, 2})},
      {"union all keeps both directories' orders", &CTovTempTable::UnionAll, Ints({2, 1, 1}), Ints({3, 2, 3}),
       Ints({2, 1, 1, 3, 2, 3})},
      {"except", &CTovTempTable::Except, Ints({1, 1, 1, 2, 3}), Ints({1, 3, 3}), Ints({2})},
      {"except all removes one copy per match", &CTovTempTable::ExceptAll, Ints({1, 1, 1, 2, 3}), Ints({1, 3, 3}),
       Ints({1, 1, 2})},
      {"except with B above A", &CTovTempTable::Except, Ints({2, 1}), Ints({5}), Ints({1, 2})},
      {"except all with B below A", &CTovTempTable::ExceptAll, Ints({2, 1}), Ints({0}), Ints({1, 2})},
      {"except of everything", &CTovTempTable::ExceptAll, Ints({1, 2}), Ints({2, 1, 1}), Ints({})},
      {"intersect", &CTovTempTable::Intersect, Ints({1, 1, 2, 3}), Ints({1, 1, 1, 3, 4}), Ints({1, 3})},
      {"intersect all keeps the smaller count", &CTovTempTable::IntersectAll, Ints({1, 1, 2, 3}),
       Ints({1, 1, 1, 3, 4}), Ints({1, 1, 3})},
      {"intersect with B below A", &CTovTempTable::Intersect, Ints({5, 6}), Ints({1, 2}), Ints({})},
      {"null matches null", &CTovTempTable::ExceptAll, Ints({kNull, kNull, 1}), Ints({kNull}), Ints({kNull, 1})},
      {"nulls first", &CTovTempTable::Union, Ints({3, kNull}), Ints({kNull, 1}), Ints({kNull, 3, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr a = MakeIntTable(1, c.a), b = MakeIntTable(1, c.b);
    ASSERT_TRUE(a && b);
    TablePtr got((a.get()->*c.op)(*b));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(ReadIntRows(*got), c.want);
    EXPECT_EQ(got->getRowQty(), static_cast<TovLong>(c.want.size()));
    EXPECT_EQ(TableAccess::Impl(*got)->fillState, c.want.empty() ? kFillEmpty : kFillFilled);
  }
}

TEST(SetOperators, LeaveBothCursorsWhereTheirMergeLeftThem) {
  // Each comparison of a merge stands B's cursor on the B run it compares
  // with, whether or not the key prefixes decide it without the rows; A's
  // stands on the run it walks. The cursors end alike with prefixes and
  // without: with every B row above A's, B's on its first row.
  auto range = [](std::int64_t from, std::int64_t count, std::int64_t step) {
    IntRows rows;
    for (std::int64_t k = 0; k < count; ++k) rows.push_back({from + (k * step) % (count * step)});
    return rows;
  };
  struct Case {
    const char* name;
    IntRows a, b;
    std::optional<TovLong> bCursor;  // where the merge leaves B's cursor, when fixed here
  } cases[] = {
      {"B above A", range(0, 100, 1), range(200, 100, 1), 0},
      {"B below A", range(200, 100, 1), range(0, 100, 1), std::nullopt},
      {"interleaved, with ties", range(0, 120, 7), range(3, 90, 5), std::nullopt},
  };
  for (const Case& c : cases) {
    for (const NamedOperator& op : kOperators) {
      if (op.op == &CTovTempTable::UnionAll) continue;  // sorts nothing
      SCOPED_TRACE(testing::Message() << c.name << ", " << op.name);
      std::vector<std::int32_t> cursors[2];
      for (bool prefixes : {true, false}) {
        std::optional<tmptbl_test::PrefixesOff> off;
        if (!prefixes) off.emplace();
        HostTestScope host;
        TablePtr a = MakeIntTable(1, c.a), b = MakeIntTable(1, c.b);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->Absolute(13), eTovTrue);
        ASSERT_EQ(b->Absolute(57), eTovTrue);
        TablePtr got((a.get()->*op.op)(*b));
        ASSERT_NE(got, nullptr);
        for (CTovTempTable* t : {a.get(), b.get()}) {
          const RowDirectory* dir = TableAccess::Impl(*t)->directory;
          EXPECT_EQ(dir->current, RowDirAddress(dir, dir->cursor));
          cursors[prefixes].push_back(dir->cursor);
        }
      }
      EXPECT_EQ(cursors[true], cursors[false]);
      const bool merges = std::string(op.name) != "Union";  // a union walks B again to copy
      if (c.bCursor && merges) {
        EXPECT_EQ(cursors[true][1], *c.bCursor);
      }
    }
  }
}

TEST(SetOperators, NeverHandBackATableThatCannotSort) {
  // The result's sort engine loses a stack to the allocator: the operator
  // fails with 40968 (or null) instead of handing back a table whose sorts
  // would do nothing and answer as if sorted; nothing leaks.
  for (bool raise : {true, false}) {
    for (std::int64_t successes : {1, 2}) {  // after the object: its first stack, or its second
      for (const NamedOperator& op : kOperators) {
        SCOPED_TRACE(testing::Message() << op.name << (raise ? " (raised)" : " (quiet)") << ", allocation "
                                        << successes + 1);
        HostTestScope host(raise);
        TablePtr a = MakeIntTable(1, Ints({5, 3, 9, 1})), b = MakeIntTable(1, Ints({7, 2, 3, 8}));
        ASSERT_TRUE(a && b);
        host.FailAllocationAfter(successes);
        const auto [code, made] = tmptbl_test::Catch([&] { return (a.get()->*op.op)(*b); });
        TablePtr got(made);
        host.Disarm();
        EXPECT_EQ(host.InjectedFailures(), 1);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(code, raise ? kNoMemory : 0);
      }
    }
  }
}

TEST(SetOperators, GiveBackTheOperandsRankingMemory) {
  // Sorting operands of 64 and more rows with ties takes the memory that
  // ranks the ties; closing each operand's sort gives it back, so neither
  // holds it after the call (the prefixes and ranks they keep for a search
  // are another block).
  IntRows a, b;
  for (std::int64_t k = 0; k < 200; ++k) a.push_back({k % 7, k % 3});
  for (std::int64_t k = 0; k < 90; ++k) b.push_back({k % 5, k % 3});
  for (const NamedOperator& op : kOperators) {
    SCOPED_TRACE(op.name);
    HostTestScope host;
    TablePtr left = MakeIntTable(2, a), right = MakeIntTable(2, b);
    ASSERT_TRUE(left && right);
    TablePtr got((left.get()->*op.op)(*right));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(TableAccess::Impl(*left)->sortScratch, nullptr);
    EXPECT_EQ(TableAccess::Impl(*right)->sortScratch, nullptr);
  }
}

TEST(Distinct, KeepsTheFirstRowOfEachRunInOrder) {
  HostTestScope host;
  TablePtr t = MakeIntTable(2, {{2, 1}, {1, kNull}, {2, 1}, {1, 5}, {1, kNull}});
  ASSERT_NE(t, nullptr);
  TablePtr d(t->Distinct());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ReadIntRows(*d), (IntRows{{1, kNull}, {1, 5}, {2, 1}}));
  // Each reference is one of the operand's rows, the first of its run.
  const auto rows = RowsOf(*t);
  EXPECT_EQ(RowsOf(*d), (std::vector<const unsigned char*>{rows[0], rows[2], rows[3]}));
  // The operand is sorted, searchable, keyed by every column, unmarked.
  EXPECT_EQ(ReadIntRows(*t), (IntRows{{1, kNull}, {1, kNull}, {1, 5}, {2, 1}, {2, 1}}));
  EXPECT_EQ(TableAccess::Impl(*t)->sortMode, 4);
  EXPECT_TRUE(HasFullRowCriteria(*t, 2));
  EXPECT_TRUE(NoMarks(*t));
  // The result outlives its operand; an update through it is seen by all.
  ASSERT_EQ(d->Absolute(1), eTovTrue);
  CTovInteger seven(7);
  ASSERT_EQ(d->updateColumn(1, &seven), eTovTrue);
  EXPECT_EQ(ReadIntRows(*t)[2], (tmptbl_test::IntRow{1, 7}));
  t.reset();
  EXPECT_EQ(ReadIntRows(*d), (IntRows{{1, kNull}, {1, 7}, {2, 1}}));
}

TEST(SetOperators, ReferenceAsRowsAndCopyOnlyBsRowsOfAUnion) {
  HostTestScope host;
  TablePtr a = MakeIntTable(1, Ints({1, 1, 2, 3})), b = MakeIntTable(1, Ints({1, 1, 1, 3, 4}));
  ASSERT_TRUE(a && b);
  const auto bRows = RowsOf(*b);
  const std::set<const unsigned char*> fromB(bRows.begin(), bRows.end());
  for (const NamedOperator& o : kOperators) {
    SCOPED_TRACE(o.name);
    TablePtr got((a.get()->*o.op)(*b));
    ASSERT_NE(got, nullptr);
    const auto aRows = RowsOf(*a);
    const std::set<const unsigned char*> fromA(aRows.begin(), aRows.end());
    for (const unsigned char* row : RowsOf(*got)) {
      EXPECT_EQ(fromB.count(row), 0u);  // never one of B's own rows
      if (std::string(o.name).find("Union") == std::string::npos) {
        EXPECT_EQ(fromA.count(row), 1u);
      }
    }
    if (std::string(o.name) == "IntersectAll") {
      const auto rows = RowsOf(*got);
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[0], rows[1]);  // both 1s are the first row of A's run
    }
    // Every operator but UnionAll leaves both operands sorted and searchable.
    for (CTovTempTable* operand : {a.get(), b.get()}) {
      EXPECT_TRUE(NoMarks(*operand));
      if (std::string(o.name) != "UnionAll") {
        EXPECT_EQ(TableAccess::Impl(*operand)->sortMode, 4);
        EXPECT_TRUE(HasFullRowCriteria(*operand, 1));
      }
    }
  }
  // A union's copies of B's rows stay readable once B is gone.
  TablePtr u(a->Union(*b));
  TablePtr all(a->UnionAll(*b));
  b.reset();
  EXPECT_EQ(ReadIntRows(*u), Ints({1, 2, 3, 4}));
  EXPECT_EQ(ReadIntRows(*all), Ints({1, 1, 2, 3, 1, 1, 1, 3, 4}));
}

TEST(SetOperators, CopyARowWholeWhenItsTextWasMadeNull) {
  // B's row: (text, bits, integer), its text then made null; the copy must
  // still take the bit string and the packed integer that lie after the
  // text's old place (read under AddressSanitizer).
  HostTestScope host;
  ValuePool v;
  const unsigned char bits = 0xB0;
  CTovData* proto[] = {v.Text(u""), v.Make<CTovBitString>(), v.NullInt()};
  TablePtr a = MakeTable({proto[0], proto[1], proto[2]}, {{v.Text(u"a"), v.Make<CTovBitString>(&bits, 4), v.Int(1)}});
  TablePtr b = MakeTable({proto[0], proto[1], proto[2]},
                         {{v.Text(u"a long text that the row keeps"), v.Make<CTovBitString>(&bits, 5), v.Int(-70000)}});
  ASSERT_TRUE(a && b);
  ASSERT_EQ(b->First(), eTovTrue);
  CTovChar nullText;
  ASSERT_EQ(b->updateColumn(0, &nullText), eTovTrue);
  TablePtr u(a->Union(*b));
  ASSERT_NE(u, nullptr);
  b.reset();
  ASSERT_EQ(u->getRowQty(), 2);
  ASSERT_EQ(u->Absolute(1), eTovTrue);
  CTovBitString gotBits;
  CTovInteger gotInt;
  ASSERT_EQ(u->getColumn(1, &gotBits), eTovTrue);
  ASSERT_EQ(u->getColumn(2, &gotInt), eTovTrue);
  EXPECT_EQ(gotBits.bitLength(), 5u);
  EXPECT_EQ(gotBits.Bytes()[0] & 0xF8, 0xB0);
  EXPECT_EQ(gotInt.getValue(), -70000);
}

TEST(SetOperators, TakeOneTableAsBothOperands) {
  struct Case {
    Operator op;
    IntRows want;
  } cases[] = {
      {&CTovTempTable::Union, Ints({1, 2, 3})},         {&CTovTempTable::UnionAll, Ints({2, 1, 2, 3, 2, 1, 2, 3})},
      {&CTovTempTable::Except, Ints({})},               {&CTovTempTable::ExceptAll, Ints({})},
      {&CTovTempTable::Intersect, Ints({1, 2, 3})},     {&CTovTempTable::IntersectAll, Ints({1, 2, 2, 3})},
  };
  for (const Case& c : cases) {
    HostTestScope host;
    TablePtr t = MakeIntTable(1, Ints({2, 1, 2, 3}));
    ASSERT_NE(t, nullptr);
    TablePtr got((t.get()->*c.op)(*t));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(ReadIntRows(*got), c.want);
    EXPECT_TRUE(NoMarks(*t));
    t.reset();
    EXPECT_EQ(ReadIntRows(*got), c.want);  // the result outlives its operand
  }
}

TEST(SetOperators, RefuseOperandsOfDifferentLayouts) {
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    ValuePool v;
    TablePtr ints = MakeIntTable(1, Ints({1, 2}));
    TablePtr texts = MakeTable({v.Text(u"")}, {{v.Text(u"x")}});
    TablePtr pairs = MakeIntTable(2, {{1, 2}});
    // Both packed, in slots alike: the types differ, so their packed forms do.
    TablePtr doubles = MakeTable({v.Make<CTovDouble>()}, {{v.Make<CTovDouble>(1.0)}});
    ASSERT_TRUE(ints && texts && pairs && doubles);
    for (const NamedOperator& o : kOperators) {
      for (CTovTempTable* other : {texts.get(), pairs.get(), doubles.get()}) {
        SCOPED_TRACE(testing::Message() << o.name << (raise ? " raised" : " quiet"));
        host.ResetCounts();
        int code = 0;
        CTovTempTable* got = CatchCode(&code, [&] { return (ints.get()->*o.op)(*other); });
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(code, raise ? kBadArgument : 0);
        EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
        EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 0);
        EXPECT_EQ(TableAccess::Impl(*ints)->sortMode, 0);  // nothing sorted
        EXPECT_EQ(ReadIntRows(*ints), Ints({1, 2}));
      }
    }
  }
}

// --- The case tables ---------------------------------------------------------

enum class State { kMissing, kConstructed, kCreated, kInserting, kCommittedEmpty, kFilled };
const State kStates[] = {State::kMissing,   State::kConstructed,    State::kCreated,
                         State::kInserting, State::kCommittedEmpty, State::kFilled};
const char* NameOf(State s) {
  switch (s) {
    case State::kMissing: return "missing";
    case State::kConstructed: return "constructed, never created";
    case State::kCreated: return "created";
    case State::kInserting: return "inserting";
    case State::kCommittedEmpty: return "committed empty";
    case State::kFilled: return "filled";
  }
  return "";
}

// A table of `columns` integer columns in state `s` (filled: 2, 1, 2).
TablePtr TableIn(State s, int columns) {
  TablePtr t(new CTovTempTable());
  if (s == State::kMissing) {
    t->Drop();
    return t;
  }
  if (s == State::kConstructed) return t;
  ValuePool v;
  CTovRow defs(columns);
  for (int k = 0; k < columns; ++k) defs[k].setData(v.NullInt());
  t->Create(CTovUcStr(u"t"), defs);
  if (s == State::kCreated) return t;
  t->StartInsert();
  if (s == State::kFilled) {
    for (std::int64_t x : {2, 1, 2}) {
      CTovIRow row(columns);
      for (int k = 0; k < columns; ++k) row.set(k, v.Int(x));
      t->Insert(row);
    }
  }
  if (s != State::kInserting) t->CommitInsert();
  return t;
}

// What an operator must give: no table (40972), an empty table with A's or
// B's columns, a copy of A or B, A's or B's Distinct, or the merge.
enum class Want { kNoOperand, kEmptyA, kEmptyB, kCopyA, kCopyB, kDistinctA, kDistinctB, kMerge };

Want Expected(const std::string& op, State a, State b) {
  const bool aMissing = a == State::kMissing, bMissing = b == State::kMissing;
  const bool aFilled = a == State::kFilled, bFilled = b == State::kFilled;
  if (aMissing && bMissing) return Want::kNoOperand;
  if (aFilled && bFilled) return Want::kMerge;
  const bool all = op == "UnionAll" || op == "ExceptAll";
  if (op.rfind("Union", 0) == 0) {
    if (aFilled) return all ? Want::kCopyA : Want::kDistinctA;
    if (bFilled) return all ? Want::kCopyB : Want::kDistinctB;
    return aMissing ? Want::kEmptyB : Want::kEmptyA;
  }
  if (aMissing) return Want::kEmptyB;
  if (op.rfind("Except", 0) == 0 && aFilled) return all ? Want::kCopyA : Want::kDistinctA;
  return Want::kEmptyA;
}

TEST(SetOperatorCases, AnswerOperandsThatAreNotBothFilled) {
  for (bool raise : {true, false}) {
    for (const NamedOperator& o : kOperators) {
      for (State sa : kStates) {
        for (State sb : kStates) {
          SCOPED_TRACE(testing::Message() << o.name << " A " << NameOf(sa) << " B " << NameOf(sb)
                                          << (raise ? " raised" : " quiet"));
          HostTestScope host(raise);
          TablePtr a = TableIn(sa, 1), b = TableIn(sb, 2);  // B's columns tell B's
          if (sa == State::kFilled && sb == State::kFilled) b = TableIn(sb, 1);
          const std::vector<const unsigned char*> aRows = RowsOf(*a);
          host.ResetCounts();
          int code = 0;
          TablePtr got(CatchCode(&code, [&] { return (a.get()->*o.op)(*b); }));
          const Want want = Expected(o.name, sa, sb);
          const std::int64_t increases = host.Calls(HostOp::kIncreaseAccount);
          const std::int64_t decreases = host.Calls(HostOp::kDecreaseAccount);
          if (want == Want::kNoOperand) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(code, raise ? kNoOperand : 0);
            EXPECT_EQ(increases, 1);
            EXPECT_EQ(decreases, 0);
            continue;
          }
          ASSERT_NE(got, nullptr);
          EXPECT_EQ(code, 0);
          EXPECT_EQ(decreases, increases);  // every guarded step left once
          const TempTableImpl* impl = TableAccess::Impl(*got);
          ASSERT_NE(impl, nullptr);
          const TempTableImpl* source =
              want == Want::kEmptyB || want == Want::kCopyB || want == Want::kDistinctB ? TableAccess::Impl(*b)
                                                                                        : TableAccess::Impl(*a);
          switch (want) {
            case Want::kEmptyA:
            case Want::kEmptyB:
              EXPECT_EQ(got->getRowQty(), 0);
              EXPECT_EQ(impl->fillState, kFillEmpty);
              EXPECT_EQ(impl->directory, nullptr);
              EXPECT_EQ(impl->storage, nullptr);
              if (source->descriptor == nullptr) {  // an operand without columns gives none
                EXPECT_EQ(impl->descriptor, nullptr);
                break;
              }
              ASSERT_NE(impl->descriptor, nullptr);
              EXPECT_EQ(impl->descriptor->state(), source->descriptor->state());
              break;
            case Want::kCopyA:
            case Want::kCopyB:
              EXPECT_EQ(ReadIntRows(*got), ReadIntRows(want == Want::kCopyA ? *a : *b));
              EXPECT_EQ(RowsOf(*got), RowsOf(want == Want::kCopyA ? *a : *b));  // in its order, unsorted
              EXPECT_EQ(source->sortMode, 0);
              break;
            case Want::kDistinctA:
            case Want::kDistinctB:
              EXPECT_EQ(ReadIntRows(*got).size(), 2u);
              EXPECT_EQ(source->sortMode, 4);  // Distinct sorted it
              break;
            case Want::kMerge:
              EXPECT_GT(increases, 0);
              break;
            case Want::kNoOperand:
              break;
          }
          if (want != Want::kMerge && want != Want::kDistinctA && TableAccess::Impl(*a) != nullptr) {
            EXPECT_EQ(RowsOf(*a), aRows);  // A untouched
          }
        }
      }
    }
  }
}

TEST(DistinctCases, CopyATableThatIsNotFilled) {
  for (State s : kStates) {
    if (s == State::kFilled) continue;
    SCOPED_TRACE(NameOf(s));
    HostTestScope host;
    TablePtr t = TableIn(s, 1);
    host.ResetCounts();
    TablePtr got(t->Distinct());
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got.get(), t.get());
    EXPECT_EQ(got->getRowQty(), 0);
    EXPECT_EQ(TableAccess::Impl(*got) == nullptr, s == State::kMissing);
    // Only the copy's own guarded steps touch the account.
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
  }
}

}  // namespace
}  // namespace tmptbl
