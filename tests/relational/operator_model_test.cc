// The relational operators against a model: random pairs of tables (0 to 700
// rows, across a directory page; small domains so that duplicates abound;
// NULLs, case variants under collation 1, a packed column of odd and even
// lengths) through each operator, the result checked against multiset counts
// of the decoded rows, each operator's order rule and which row represents a
// run, a union's copies read again after the right operand is destroyed, and
// the operands' state afterwards. Then every operator and Projection under
// the fault sweep: a success is exactly the model's result, a failure the
// documented one, with each operand holding its rows, unmarked and never
// half-sorted yet searchable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "storage/table_impl.h"
#include "support/cell_model.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fault_sweep.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using namespace tmptbl_test;

enum class Op { kDistinct, kUnion, kUnionAll, kExcept, kExceptAll, kIntersect, kIntersectAll };
const char* NameOf(Op op) {
  switch (op) {
    case Op::kDistinct: return "Distinct";
    case Op::kUnion: return "Union";
    case Op::kUnionAll: return "UnionAll";
    case Op::kExcept: return "Except";
    case Op::kExceptAll: return "ExceptAll";
    case Op::kIntersect: return "Intersect";
    case Op::kIntersectAll: return "IntersectAll";
  }
  return "";
}

CTovTempTable* Apply(Op op, CTovTempTable& a, CTovTempTable& b) {
  switch (op) {
    case Op::kDistinct: return a.Distinct();
    case Op::kUnion: return a.Union(b);
    case Op::kUnionAll: return a.UnionAll(b);
    case Op::kExcept: return a.Except(b);
    case Op::kExceptAll: return a.ExceptAll(b);
    case Op::kIntersect: return a.Intersect(b);
    case Op::kIntersectAll: return a.IntersectAll(b);
  }
  return nullptr;
}

// The multiset an operator gives, by equivalence key.
std::map<std::string, int> ModelCounts(Op op, const Types& types, const ModelRows& a, const ModelRows& b) {
  const auto m = CountsOf(types, a), n = CountsOf(types, b);
  auto countIn = [](const std::map<std::string, int>& c, const std::string& key) {
    auto it = c.find(key);
    return it == c.end() ? 0 : it->second;
  };
  std::map<std::string, int> want;
  auto put = [&want](const std::string& key, int count) {
    if (count > 0) want[key] = count;
  };
  for (const auto& [key, inA] : m) {
    const int inB = countIn(n, key);
    switch (op) {
      case Op::kDistinct:
      case Op::kUnion: put(key, 1); break;
      case Op::kUnionAll: put(key, inA + inB); break;
      case Op::kExcept: put(key, inB == 0 ? 1 : 0); break;
      case Op::kExceptAll: put(key, inA - inB); break;
      case Op::kIntersect: put(key, inB > 0 ? 1 : 0); break;
      case Op::kIntersectAll: put(key, std::min(inA, inB)); break;
    }
  }
  for (const auto& [key, inB] : n) {
    if (countIn(m, key) != 0) continue;
    if (op == Op::kUnion) put(key, 1);
    if (op == Op::kUnionAll) put(key, inB);
  }
  return want;
}

bool SameRow(const ModelRow& x, const ModelRow& y) { return SameRows({x}, {y}); }

// The row that represents each run of a sorted operand: its first (`last`:
// its last), by equivalence key.
std::map<std::string, ModelRow> Representatives(const Types& types, const ModelRows& sorted, bool last) {
  std::map<std::string, ModelRow> rows;
  for (const ModelRow& r : sorted) {
    const std::string key = EquivalenceKey(types, r);
    if (last || rows.count(key) == 0) rows[key] = r;
  }
  return rows;
}

// Checks one result against the model: its multiset, its order and the rows
// that stand for runs. `a0`/`b0` are the operands' rows before the call,
// `aAfter`/`bAfter` after it.
void CheckResult(Op op, const Types& types, const ModelRows& a0, const ModelRows& b0, const ModelRows& aAfter,
                 const ModelRows& bAfter, const ModelRows& got) {
  EXPECT_EQ(CountsOf(types, got), ModelCounts(op, types, a0, op == Op::kDistinct ? ModelRows{} : b0));
  const Keys full = FullRowKeys(types);
  const bool aRows = !a0.empty(), bRows = !b0.empty() && op != Op::kDistinct;
  // A copy answers an ALL form with one operand alone filled: every row, in
  // its order.
  const bool copyOfA = aRows && !bRows && (op == Op::kUnionAll || op == Op::kExceptAll);
  if (op == Op::kUnionAll || copyOfA) {
    ModelRows want = a0;
    want.insert(want.end(), b0.begin(), b0.end());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(SameRow(got[k], want[k])) << "row " << k;
    return;
  }
  // Rows taken from A: the first of each of A's runs, ascending; a union's
  // rows from B follow, ascending, each the last row of its B run.
  const bool fromB = op == Op::kUnion && !aRows;  // A unfilled: B's Distinct
  const auto firstOfA = Representatives(types, fromB ? bAfter : aAfter, false);
  const auto lastOfB = Representatives(types, bAfter, true);
  std::size_t split = got.size();
  if (op == Op::kUnion && aRows) split = std::min(got.size(), CountsOf(types, a0).size());
  const ModelRows head(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(split));
  const ModelRows tail(got.begin() + static_cast<std::ptrdiff_t>(split), got.end());
  EXPECT_TRUE(IsOrdered(types, full, head));
  EXPECT_TRUE(IsOrdered(types, full, tail));
  for (const ModelRow& r : head) EXPECT_TRUE(SameRow(r, firstOfA.at(EquivalenceKey(types, r))));
  for (const ModelRow& r : tail) EXPECT_TRUE(SameRow(r, lastOfB.at(EquivalenceKey(types, r))));
}

// The state an operand is left in after a successful sorting operator.
void CheckSortedOperand(const Types& types, CTovTempTable& t, const ModelRows& before) {
  const ModelRows after = ReadModelRows(t, types);
  EXPECT_TRUE(SameRows(after, before));
  EXPECT_TRUE(IsOrdered(types, FullRowKeys(types), after));
  EXPECT_TRUE(MarkedRows(t).empty());
  EXPECT_EQ(Impl(t)->sortMode, 4);
  // One ascending key per column, with the column's own collation written
  // out.
  Keys want = FullRowKeys(types);
  for (std::size_t k = 0; k < want.size(); ++k) {
    want[k].collation = types[k] == Type::kTextCi ? kTovCollationCaseInsensitive : kTovCollationBinary;
  }
  EXPECT_EQ(KeysOf(*Impl(t)->criteria), want);
}

std::string OpName(const testing::TestParamInfo<Op>& param) { return NameOf(param.param); }

const Op kOps[] = {Op::kDistinct, Op::kUnion,     Op::kUnionAll,    Op::kExcept,
                   Op::kExceptAll, Op::kIntersect, Op::kIntersectAll};

class OperatorModel : public testing::TestWithParam<Op> {};

TEST_P(OperatorModel, MatchesMultisetCountsAndOrder) {
  const Op op = GetParam();
  std::mt19937 rng(9001 + static_cast<unsigned>(op));
  const std::vector<Types> shapes = {
      {Type::kInteger, Type::kTextCi},
      {Type::kTextCi, Type::kDate, Type::kInteger},
      {Type::kBits, Type::kYm, Type::kText},
      {Type::kTimestamp, Type::kDouble},
      {Type::kInteger},
  };
  for (int round = 0; round < 30; ++round) {
    const Types& types = shapes[static_cast<std::size_t>(round) % shapes.size()];
    const int sizes[] = {0, 1, 3, 40, 520, 700};
    const int na = round % 7 == 6 ? sizes[rng() % 6] : static_cast<int>(rng() % 701);
    const int nb = round % 5 == 4 ? sizes[rng() % 6] : static_cast<int>(rng() % 701);
    SCOPED_TRACE(testing::Message() << NameOf(op) << " round " << round << " rows " << na << "/" << nb);
    HostTestScope host;
    const ModelRows a0 = RandomRows(types, na, rng), b0 = RandomRows(types, nb, rng);
    TablePtr a = MakeModelTable(types, a0), b = MakeModelTable(types, b0);
    ASSERT_TRUE(a && b);
    TablePtr got(Apply(op, *a, *b));
    ASSERT_NE(got, nullptr);
    const ModelRows result = ReadModelRows(*got, types);
    const ModelRows aAfter = ReadModelRows(*a, types), bAfter = ReadModelRows(*b, types);
    CheckResult(op, types, a0, b0, aAfter, bAfter, result);
    const bool bothFilled = na > 0 && nb > 0;
    if (op == Op::kDistinct ? na > 0 : bothFilled && op != Op::kUnionAll) {
      CheckSortedOperand(types, *a, a0);
      if (op != Op::kDistinct) {
        CheckSortedOperand(types, *b, b0);
      }
    }
    if (op == Op::kUnionAll) {
      EXPECT_TRUE(MarkedRows(*a).empty());
      EXPECT_EQ(Impl(*a)->sortMode, 0);
    }
    // A union's copies of B's rows live in A's arena: B may go first.
    b.reset();
    EXPECT_TRUE(SameRows(ReadModelRows(*got, types), result));
    a.reset();
    EXPECT_TRUE(SameRows(ReadModelRows(*got, types), result));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOperator, OperatorModel, testing::ValuesIn(kOps),
                         OpName);

// After a failure: the operand holds its rows, has no marks, and is either
// untouched (sortMode 0) or left unsorted-looking or fully sorted (4): never
// in an open phase that a failure interrupted.
void CheckOperandAfterFailure(const Types& types, CTovTempTable& t, const ModelRows& rows) {
  EXPECT_TRUE(SameRows(ReadModelRows(t, types), rows));
  EXPECT_TRUE(MarkedRows(t).empty());
  const std::uint16_t mode = Impl(t)->sortMode;
  EXPECT_TRUE(mode == 0 || mode == 4) << mode;
  if (mode == 4) {
    EXPECT_TRUE(IsOrdered(types, FullRowKeys(types), ReadModelRows(t, types)));
  }
}

// A table an operator hands back can be sorted: its engine has its stacks
// (a table without them would sort nothing and answer as if sorted).
void ExpectCanSort(const CTovTempTable& t) { EXPECT_TRUE(TableAccess::CanSort(t)); }

class OperatorFaults : public testing::TestWithParam<Op> {};

TEST_P(OperatorFaults, SucceedExactlyOrFailCleanly) {
  const Op op = GetParam();
  const Types types = {Type::kTextCi, Type::kInteger};
  std::mt19937 rng(4242);
  const ModelRows a0 = RandomRows(types, 6, rng), b0 = RandomRows(types, 5, rng);
  SweepFaults([&](FaultRun& run) {
    TablePtr a = MakeModelTable(types, a0), b = MakeModelTable(types, b0);
    ASSERT_TRUE(a && b);
    const auto [code, made] = run.Inject([&] { return Apply(op, *a, *b); });
    TablePtr got(made);
    if (code == 0 && got != nullptr) {
      CheckResult(op, types, a0, b0, ReadModelRows(*a, types), ReadModelRows(*b, types),
                  ReadModelRows(*got, types));
      ExpectCanSort(*got);
      return;
    }
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(run.Injected());
    EXPECT_TRUE(run.IsExpectedCode(code, {run.Raises() ? kNoMemory : 0})) << code;
    CheckOperandAfterFailure(types, *a, a0);
    CheckOperandAfterFailure(types, *b, b0);
  });
}

INSTANTIATE_TEST_SUITE_P(EveryOperator, OperatorFaults, testing::ValuesIn(kOps),
                         OpName);

TEST(ProjectionFaults, SucceedExactlyOrFailCleanly) {
  const Types types = {Type::kTextCi, Type::kDate, Type::kBits};
  std::mt19937 rng(515);
  const ModelRows rows = RandomRows(types, 7, rng);
  const int list[] = {2, 0, 0};
  const Types projected = {Type::kBits, Type::kTextCi, Type::kTextCi};
  SweepFaults([&](FaultRun& run) {
    TablePtr t = MakeModelTable(types, rows);
    ASSERT_TRUE(t);
    const auto [code, made] = run.Inject([&] { return t->Projection(3, list); });
    TablePtr got(made);
    if (code == 0 && got != nullptr) {
      const ModelRows sorted = ReadModelRows(*t, types);
      ModelRows want;
      for (const ModelRow& r : sorted) want.push_back({r[2], r[0], r[0]});
      const ModelRows have = ReadModelRows(*got, projected);
      ASSERT_EQ(have.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(SameRow(have[k], want[k])) << "row " << k;
      EXPECT_TRUE(IsOrdered(types, FullRowKeys(types), sorted));
      ExpectCanSort(*got);
      return;
    }
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(run.Injected());
    // A descriptor handle that came without its state is a result it
    // cannot use: 40972.
    EXPECT_TRUE(run.IsExpectedCode(code, {run.Raises() ? kNoMemory : 0, run.Raises() ? kNoOperand : 0})) << code;
    CheckOperandAfterFailure(types, *t, rows);
  });
}

}  // namespace
}  // namespace tmptbl
