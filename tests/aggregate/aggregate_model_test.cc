// Every aggregate, with and without DISTINCT, over random sub-ranges of
// random tables of every column type with nulls, against a reference
// computed from the rows read back before the call (fixed seeds): the value,
// the null-eliminated flag, the refusal of columns that cannot be summed,
// and afterwards the same rows, the cursor back, and with DISTINCT the range
// sorted by the column with every other position kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "KySqlDataTesting.h"
#include "aggregate/aggregate_harness.h"
#include "support/cell_model.h"
#include "support/directory.h"

namespace tmptbl {
namespace {

using namespace tmptbl_test;  // NOLINT: the model's many names

bool IsNumeric(Type t) { return t == Type::kInteger || t == Type::kDouble || t == Type::kRawDouble; }
bool IsSummable(Type t) { return IsNumeric(t) || t == Type::kYm || t == Type::kDt; }

// A summable cell as the sum's arithmetic sees it: a double, months or
// seconds.
double NumberOf(Type t, const Cell& c) { return t == Type::kInteger || t == Type::kYm ? static_cast<double>(c.whole) : c.real; }

// The range's non-null cells with their positions, in position order.
struct Taken {
  std::vector<std::pair<TovLong, Cell>> cells;
  bool nullMet = false;
};
Taken NonNull(const ModelRows& rows, int column, TovLong lo, TovLong hi) {
  Taken t;
  for (TovLong p = lo; p <= hi; ++p) {
    const Cell& c = rows[static_cast<std::size_t>(p)][static_cast<std::size_t>(column)];
    if (c.null) {
      t.nullMet = true;
    } else {
      t.cells.emplace_back(p, c);
    }
  }
  return t;
}

// One cell of each class of equal cells, ascending: the order the distinct
// pass visits them in.
std::vector<Cell> DistinctAscending(Type type, const Taken& t) {
  std::vector<Cell> cells;
  for (const auto& [p, c] : t.cells) cells.push_back(c);
  std::stable_sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) { return OrderCells(type, a, b) < 0; });
  std::vector<Cell> distinct;
  for (const Cell& c : cells) {
    if (distinct.empty() || OrderCells(type, distinct.back(), c) != 0) distinct.push_back(c);
  }
  return distinct;
}

// The extreme cell, the lowest-numbered of equal ones; nullopt when none.
std::optional<Cell> Extreme(Type type, const Taken& t, bool max) {
  std::optional<Cell> best;
  for (const auto& [p, c] : t.cells) {
    if (!best || (max ? OrderCells(type, c, *best) > 0 : OrderCells(type, c, *best) < 0)) best = c;
  }
  return best;
}

// The sum (or average) of the values in visiting order, with the host's
// rules: the first value copied, the others added; the average divided by
// the count (months truncated toward zero). nullopt when no value.
std::optional<double> SumOf(Type type, const std::vector<Cell>& visited, bool average) {
  if (visited.empty()) return std::nullopt;
  if (type == Type::kYm) {
    std::int64_t months = 0;
    for (const Cell& c : visited) months += c.whole;
    if (average) months /= static_cast<std::int64_t>(visited.size());
    return static_cast<double>(months);
  }
  double sum = NumberOf(type, visited[0]);
  for (std::size_t k = 1; k < visited.size(); ++k) sum += NumberOf(type, visited[k]);
  if (average) sum /= static_cast<double>(visited.size());
  return sum;
}

std::vector<unsigned char> PackedOf(const CTovData& v) {
  std::vector<unsigned char> bytes(v.packValueSize());
  CTovObjPack pack;
  pack.setBuffer(bytes.data(), bytes.size());
  EXPECT_EQ(v.packValueTo(pack), bytes.size());
  return bytes;
}

// A value to receive a result from a column of `type`, preset to a value
// the aggregate must overwrite (or, when it refuses, leave).
CTovData* ResultFor(ValuePool& pool, Type type, Agg a) {
  const bool extreme = a == Agg::kMin || a == Agg::kMax;
  if (IsNumeric(type) || (!IsSummable(type) && !extreme)) return pool.Make<CTovDouble>(-777.0);
  if (extreme) return ValueOf(pool, type, Cell{});  // a null value of the column's type
  if (type == Type::kYm) return pool.Make<CTovYM>(777, 1);
  return pool.Make<CTovDT>(777.0, 1);
}

// The result as a number (numeric, interval or count); nullopt when null.
std::optional<double> NumberIn(const CTovData& v) {
  if (v.isNull() == eTovTrue) return std::nullopt;
  if (v.isYearMonth() == eTovTrue) return static_cast<double>(static_cast<const CTovYM&>(v).Months());
  if (v.isDayTime() == eTovTrue) return static_cast<const CTovDT&>(v).Seconds();
  double d = 0;
  v.getDouble(&d);
  return d;
}

// Checks one call against the reference.
void CheckOne(CTovTempTable& table, const Types& types, int column, TovLong from, TovLong to, Agg a,
              ETovSetQuant q, std::mt19937& rng) {
  const Type type = types[static_cast<std::size_t>(column)];
  const ModelRows before = ReadModelRows(table, types);
  const auto addresses = RowAddresses(table);
  const TovLong lo = std::min(from, to), hi = std::max(from, to);
  const Taken taken = NonNull(before, column, lo, hi);
  const bool distinct = q == eTovDistinct && TakesQuantifier(a);

  // A cursor on some row, or on none (as a fresh table has).
  if (rng() % 4 == 0) {
    Dir(table)->current = nullptr;
  } else {
    ASSERT_EQ(table.Absolute(static_cast<long long>(rng() % before.size())), eTovTrue);
  }
  const CursorState cursor = CursorOf(table);

  ValuePool pool;
  CTovData* result = ResultFor(pool, type, a);
  const std::optional<double> preset = NumberIn(*result);
  TovLong counted = -5;
  ETovBoolean flag = eTovUnknown;
  const ETovBoolean got = CallAggregate(table, a, static_cast<unsigned>(column), result, &counted, from, to, q, &flag);
  // A column that cannot be summed is refused before any row is looked at.
  const bool refused = (a == Agg::kSum || a == Agg::kAvg) && !IsSummable(type);
  EXPECT_EQ(flag, taken.nullMet && !refused ? eTovTrue : eTovFalse);

  std::vector<Cell> visited;
  if (distinct) {
    visited = DistinctAscending(type, taken);
  } else {
    for (const auto& [p, c] : taken.cells) visited.push_back(c);
  }
  switch (a) {
    case Agg::kMin:
    case Agg::kMax: {
      EXPECT_EQ(got, eTovTrue);
      const std::optional<Cell> want = Extreme(type, taken, a == Agg::kMax);
      if (!want) {
        EXPECT_EQ(result->isNull(), eTovTrue);
      } else if (IsNumeric(type)) {
        EXPECT_TRUE(SameDouble(*NumberIn(*result), NumberOf(type, *want)));
      } else {
        EXPECT_EQ(PackedOf(*result), PackedOf(*ValueOf(pool, type, *want)));
      }
      break;
    }
    case Agg::kCount:
      EXPECT_EQ(got, eTovTrue);
      EXPECT_EQ(counted, static_cast<TovLong>(visited.size()));
      break;
    case Agg::kSum:
    case Agg::kAvg: {
      if (refused) {
        EXPECT_EQ(got, eTovFalse);
        EXPECT_EQ(NumberIn(*result), preset);
        break;
      }
      EXPECT_EQ(got, eTovTrue);
      std::optional<double> want = SumOf(type, visited, a == Agg::kAvg);
      // No value: a numeric result gets 0, an interval keeps its value.
      if (!want) want = IsNumeric(type) ? 0.0 : *preset;
      const std::optional<double> have = NumberIn(*result);
      ASSERT_TRUE(have.has_value());
      EXPECT_TRUE(SameDouble(*have, *want)) << *have << " against " << *want;
      break;
    }
  }

  EXPECT_EQ(CursorOf(table), cursor);
  Dir(table)->current = nullptr;  // reading the rows back moves the cursor
  const ModelRows after = ReadModelRows(table, types);
  EXPECT_TRUE(SameRows(after, before));
  EXPECT_TRUE(MarkedRows(table).empty());
  EXPECT_EQ(Impl(table)->sortMode, 0);
  const auto now = RowAddresses(table);
  for (TovLong p = 0; p < static_cast<TovLong>(now.size()); ++p) {
    if (!distinct || p < lo || p > hi) {
      EXPECT_EQ(now[p], addresses[p]) << "position " << p;
    } else if (p < hi) {
      EXPECT_LE(OrderCells(type, after[p][column], after[p + 1][column]), 0) << "position " << p;
    }
  }
}

TEST(AggregateModel, EveryAggregateOverRandomRangesMatchesTheReference) {
  const Types types(std::begin(kAllTypes), std::end(kAllTypes));
  for (unsigned seed : {11u, 12u, 13u}) {
    std::mt19937 rng(seed);
    HostTestScope host;
    const int rowCount = 1 + static_cast<int>(rng() % 40);
    TablePtr table = MakeModelTable(types, RandomRows(types, rowCount, rng));
    ASSERT_TRUE(table);
    for (int trial = 0; trial < 250; ++trial) {
      const int column = static_cast<int>(rng() % types.size());
      const TovLong from = static_cast<TovLong>(rng() % rowCount), to = static_cast<TovLong>(rng() % rowCount);
      const Agg a = kAllAggs[rng() % std::size(kAllAggs)];
      const ETovSetQuant q = rng() % 2 == 0 ? eTovDistinct : eTovAll;
      SCOPED_TRACE(testing::Message() << "seed " << seed << " trial " << trial << ": " << NameOf(a) << " q=" << q
                                      << " column " << column << " rows " << from << ".." << to);
      CheckOne(*table, types, column, from, to, a, q, rng);
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tmptbl
