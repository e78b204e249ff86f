// The five aggregates over small tables: the worked examples over an integer
// column with and without DISTINCT, the argument checks and their order,
// interval sums and averages with the host's arithmetic (overflow too), the
// columns that cannot be summed, the results that cannot take a value, text
// under the case-insensitive collation, and the cursor put back.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "aggregate/aggregate_harness.h"
#include "foundation/error_codes.h"
#include "storage/descriptor.h"
#include "support/directory.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::Agg;
using tmptbl_test::Aggregate;
using tmptbl_test::Aggregated;
using tmptbl_test::CallAggregate;
using tmptbl_test::CatchCode;
using tmptbl_test::CursorOf;
using tmptbl_test::CursorState;
using tmptbl_test::IntRows;
using tmptbl_test::kAllAggs;
using tmptbl_test::MakeIntTable;
using tmptbl_test::MakeTable;
using tmptbl_test::MarkedRows;
using tmptbl_test::NameOf;
using tmptbl_test::ReadIntRows;
using tmptbl_test::ReadText;
using tmptbl_test::TablePtr;
using tmptbl_test::TakesQuantifier;
using tmptbl_test::ValuePool;

constexpr std::nullopt_t kNull = std::nullopt;
constexpr ETovSetQuant kQuantifiers[] = {eTovAll, eTovDistinct};

IntRows Ints(std::initializer_list<std::optional<std::int64_t>> values) {
  IntRows rows;
  for (const auto& v : values) rows.push_back({v});
  return rows;
}

Aggregated Gave(std::optional<double> value, bool nullEliminated) {
  return {0, eTovTrue, nullEliminated ? eTovTrue : eTovFalse, value};
}

// Whether every guarded operation entered was left (a plain false is a normal
// return); the distinct pass's sort nests guarded operations of its own.
bool AccountLeft(const HostTestScope& host) {
  return host.Calls(HostOp::kIncreaseAccount) >= 1 &&
         host.Calls(HostOp::kDecreaseAccount) == host.Calls(HostOp::kIncreaseAccount);
}

// ---------------------------------------------------------------------------
// Worked examples over one integer column, the whole table as the range.

TEST(Aggregates, WorkedExamples) {
  struct Case {
    const char* name;
    IntRows rows;
    Agg agg;
    ETovSetQuant q;
    std::optional<double> want;
    bool nullEliminated;
  } cases[] = {
      {"sum 1 null 2", Ints({1, kNull, 2}), Agg::kSum, eTovAll, 3, true},
      {"avg 1 null 2", Ints({1, kNull, 2}), Agg::kAvg, eTovAll, 1.5, true},
      {"sum 1 1 2", Ints({1, 1, 2}), Agg::kSum, eTovAll, 4, false},
      {"avg 1 1 2", Ints({1, 1, 2}), Agg::kAvg, eTovAll, 4.0 / 3, false},
      {"distinct sum 1 1 2", Ints({1, 1, 2}), Agg::kSum, eTovDistinct, 3, false},
      {"distinct avg 1 1 2", Ints({1, 1, 2}), Agg::kAvg, eTovDistinct, 1.5, false},
      {"count 5 n 5 7 n", Ints({5, kNull, 5, 7, kNull}), Agg::kCount, eTovAll, 3, true},
      {"distinct count 5 n 5 7 n", Ints({5, kNull, 5, 7, kNull}), Agg::kCount, eTovDistinct, 2, true},
      {"min 3 n 1 n 1 9 n", Ints({kNull, 3, kNull, 1, 1, 9, kNull}), Agg::kMin, eTovAll, 1, true},
      {"max 3 n 1 n 1 9 n", Ints({kNull, 3, kNull, 1, 9, 9, kNull}), Agg::kMax, eTovAll, 9, true},
      {"min without nulls", Ints({4, 2, 8}), Agg::kMin, eTovAll, 2, false},
      {"one row: count", Ints({7}), Agg::kCount, eTovDistinct, 1, false},
      {"one row: sum", Ints({7}), Agg::kSum, eTovAll, 7, false},
      {"one row: avg", Ints({7}), Agg::kAvg, eTovDistinct, 7, false},
      {"one row: min", Ints({7}), Agg::kMin, eTovAll, 7, false},
      {"negative average", Ints({-3, -4}), Agg::kAvg, eTovAll, -3.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(1, c.rows);
    ASSERT_TRUE(table);
    const TovLong last = static_cast<TovLong>(c.rows.size()) - 1;
    host.ResetCounts();
    EXPECT_EQ(Aggregate(*table, c.agg, 0, 0, last, c.q), Gave(c.want, c.nullEliminated));
    EXPECT_TRUE(AccountLeft(host));
    if (c.q == eTovAll) {
      EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
    }
  }
}

// Every aggregate over ranges of nulls only, with either quantifier: count 0,
// sum and average 0 (not SQL's null), minimum and maximum null.
TEST(Aggregates, RangesOfNullsOnly) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Ints({5, kNull, kNull, 6}));
  ASSERT_TRUE(table);
  for (Agg a : kAllAggs) {
    for (ETovSetQuant q : kQuantifiers) {
      for (auto [from, to] : {std::pair<TovLong, TovLong>{1, 2}, {2, 2}}) {
        SCOPED_TRACE(testing::Message() << NameOf(a) << " q=" << q << " " << from << ".." << to);
        const std::optional<double> want =
            a == Agg::kMin || a == Agg::kMax ? std::nullopt : std::optional<double>(0);
        EXPECT_EQ(Aggregate(*table, a, 0, from, to, q), Gave(want, true));
      }
    }
  }
}

// from > to is the swapped range; a range that leaves rows out sees none of
// them.
TEST(Aggregates, BoundsInEitherOrderAndOnlyTheRange) {
  HostTestScope host;
  const IntRows rows = Ints({100, 4, kNull, 4, 1, -100});
  for (Agg a : kAllAggs) {
    for (ETovSetQuant q : kQuantifiers) {
      SCOPED_TRACE(testing::Message() << NameOf(a) << " q=" << q);
      TablePtr up = MakeIntTable(1, rows), down = MakeIntTable(1, rows);
      ASSERT_TRUE(up && down);
      const Aggregated forward = Aggregate(*up, a, 0, 1, 4, q);
      EXPECT_EQ(Aggregate(*down, a, 0, 4, 1, q), forward);
      const double want[] = {1, 4, q == eTovDistinct ? 2.0 : 3.0, q == eTovDistinct ? 5.0 : 9.0,
                             q == eTovDistinct ? 2.5 : 3.0};
      EXPECT_EQ(forward, Gave(want[static_cast<int>(a)], true));
    }
  }
}

// ---------------------------------------------------------------------------
// The argument checks, in their order.

// Calls `a` with a result and flag that record whether they were written.
struct Recorded {
  Aggregated got;
  bool resultWritten;
};
Recorded CallRecorded(CTovTempTable& t, Agg a, unsigned column, TovLong from, TovLong to, bool nullResult,
                      bool nullFlag) {
  CTovDouble result(-1);
  TovLong counted = -1;
  ETovBoolean flag = eTovUnknown;
  Recorded r;
  r.got.result = CatchCode(&r.got.code, [&] {
    return CallAggregate(t, a, column, nullResult ? nullptr : &result, nullResult ? nullptr : &counted, from, to,
                         eTovDistinct, nullFlag ? nullptr : &flag);
  });
  r.got.nullEliminated = flag;
  r.resultWritten = result.getValue() != -1 || result.isNull() == eTovTrue || counted != -1;
  return r;
}

TEST(AggregateArguments, RefusedInOrderBeforeAnythingIsTouched) {
  struct Case {
    const char* name;
    bool filled;
    unsigned column;
    TovLong from, to;
    bool nullResult, nullFlag;
    int code;                 // when the account asks for codes
    ETovBoolean flagAfter;    // what the flag holds afterwards
  } cases[] = {
      {"null result", true, 0, 0, 1, true, false, kBadArgument, eTovUnknown},
      {"null flag", true, 0, 0, 1, false, true, kBadArgument, eTovUnknown},
      {"null result on an unfilled table", false, 0, 0, 1, true, false, kBadArgument, eTovUnknown},
      {"unfilled table", false, 9, 0, 99, false, false, 0, eTovFalse},
      {"column = column count", true, 2, 0, 1, false, false, kBadArgument, eTovFalse},
      {"to = row count", true, 0, 0, 3, false, false, kBadArgument, eTovFalse},
      {"from = row count", true, 0, 3, 0, false, false, kBadArgument, eTovFalse},
      {"from negative", true, 0, -1, 1, false, false, kBadArgument, eTovFalse},
      {"huge column", true, 0x80000000u, 0, 1, false, false, kBadArgument, eTovFalse},
  };
  for (const Case& c : cases) {
    for (Agg a : kAllAggs) {
      for (bool raise : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << " " << NameOf(a) << " raise=" << raise);
        HostTestScope host(raise);
        TablePtr table;
        if (c.filled) {
          table = MakeIntTable(2, {{1, 2}, {3, 4}, {5, 6}});
        } else {
          ValuePool pool;
          table = tmptbl_test::MakeEmptyTable({pool.NullInt(), pool.NullInt()});
        }
        ASSERT_TRUE(table);
        ASSERT_EQ(table->Absolute(1), c.filled ? eTovTrue : eTovFalse);
        const CursorState cursor = c.filled ? CursorOf(*table) : CursorState{};
        host.ResetCounts();
        const Recorded r = CallRecorded(*table, a, c.column, c.from, c.to, c.nullResult, c.nullFlag);
        EXPECT_EQ(r.got.code, raise ? c.code : 0);
        EXPECT_EQ(r.got.result, eTovFalse);
        EXPECT_EQ(r.got.nullEliminated, c.flagAfter);
        EXPECT_FALSE(r.resultWritten);
        EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
        EXPECT_EQ(host.Calls(HostOp::kCheckAccount), c.code != 0 ? 1 : 0);
        if (c.filled) {
          EXPECT_EQ(CursorOf(*table), cursor);
        }
        EXPECT_EQ(tmptbl_test::Impl(*table)->sortMode, 0);
      }
    }
  }
}

// A table that is not filled refuses silently: created only, inserting (with
// a row in), committed without rows, and without implementation.
TEST(AggregateArguments, TablesNotFilledRefuseWithoutAccountCalls) {
  enum class State { kCreated, kInserting, kCommittedEmpty, kDropped };
  for (State state : {State::kCreated, State::kInserting, State::kCommittedEmpty, State::kDropped}) {
    for (Agg a : kAllAggs) {
      SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(state) << " " << NameOf(a));
      HostTestScope host(/*raiseCodes=*/true);
      ValuePool pool;
      TablePtr table = tmptbl_test::MakeEmptyTable({pool.NullInt()});
      ASSERT_TRUE(table);
      if (state == State::kInserting || state == State::kCommittedEmpty) {
        ASSERT_EQ(table->StartInsert(), eTovTrue);
      }
      if (state == State::kInserting) {
        CTovIRow row(1);
        row.set(0, pool.Int(3));
        ASSERT_EQ(table->Insert(row), eTovTrue);
      }
      if (state == State::kCommittedEmpty) {
        ASSERT_EQ(table->CommitInsert(), eTovTrue);
      }
      if (state == State::kDropped) {
        ASSERT_EQ(table->Drop(), eTovTrue);
      }
      host.ResetCounts();
      const Recorded r = CallRecorded(*table, a, 0, 0, 0, false, false);
      EXPECT_EQ(r.got, (Aggregated{0, eTovFalse, eTovFalse, {}}));
      EXPECT_FALSE(r.resultWritten);
      for (HostOp op : {HostOp::kIncreaseAccount, HostOp::kCheckAccount, HostOp::kDecreaseAccount}) {
        EXPECT_EQ(host.Calls(op), 0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Interval columns: the host's CTovYM and CTovDT arithmetic.

struct IntervalCase {
  const char* name;
  std::vector<std::optional<std::int64_t>> values;  // months, or seconds
  Agg agg;
  ETovSetQuant q;
  std::optional<std::int64_t> months;  // the year-month result; nullopt: as passed
  std::optional<double> seconds;       // the day-time result; nullopt: as passed
  bool nullEliminated;
};

const IntervalCase kIntervalCases[] = {
    {"sum", {12, -5, kNull, 30}, Agg::kSum, eTovAll, 37, 37, true},
    {"avg (year-month truncates toward zero)", {12, -5, kNull, 30}, Agg::kAvg, eTovAll, 12, 37.0 / 3, true},
    {"negative avg", {-7, -2}, Agg::kAvg, eTovAll, -4, -4.5, false},
    {"distinct sum", {3, 3, 4, kNull, 4}, Agg::kSum, eTovDistinct, 7, 7, true},
    {"distinct avg", {3, 3, 4, 4, 4}, Agg::kAvg, eTovDistinct, 3, 3.5, false},
    {"one row", {9}, Agg::kAvg, eTovAll, 9, 9, false},
    {"all null: result as passed", {kNull, kNull}, Agg::kSum, eTovAll, kNull, kNull, true},
    {"all null avg", {kNull}, Agg::kAvg, eTovDistinct, kNull, kNull, true},
};

CTovData* IntervalOf(ValuePool& pool, bool dayTime, std::optional<std::int64_t> v) {
  if (!v) return dayTime ? static_cast<CTovData*>(pool.Make<CTovDT>()) : pool.Make<CTovYM>();
  const TovULong sign = *v < 0 ? 1 : 0;
  const std::int64_t magnitude = *v < 0 ? -*v : *v;
  if (dayTime) return pool.Make<CTovDT>(static_cast<double>(magnitude), sign);
  return pool.Make<CTovYM>(static_cast<TovULong>(magnitude), sign);
}

TEST(IntervalAggregates, SumAndAverageInTheIntervalArithmetic) {
  for (bool dayTime : {false, true}) {
    for (const IntervalCase& c : kIntervalCases) {
      SCOPED_TRACE(testing::Message() << (dayTime ? "day-time " : "year-month ") << c.name);
      HostTestScope host;
      ValuePool pool;
      std::vector<std::vector<CTovData*>> rows;
      for (const auto& v : c.values) rows.push_back({IntervalOf(pool, dayTime, v)});
      TablePtr table = MakeTable({IntervalOf(pool, dayTime, kNull)}, rows);
      ASSERT_TRUE(table);
      CTovYM ym(1000, 0);
      CTovDT dt(1000, 0);
      CTovData* result = dayTime ? static_cast<CTovData*>(&dt) : &ym;
      ETovBoolean flag = eTovUnknown;
      const TovLong last = static_cast<TovLong>(c.values.size()) - 1;
      EXPECT_EQ(CallAggregate(*table, c.agg, 0, result, nullptr, 0, last, c.q, &flag), eTovTrue);
      EXPECT_EQ(flag, c.nullEliminated ? eTovTrue : eTovFalse);
      if (dayTime) {
        EXPECT_DOUBLE_EQ(dt.Seconds(), c.seconds.value_or(1000));
      } else {
        EXPECT_EQ(ym.Months(), c.months.value_or(1000));
      }
    }
  }
}

// Day-time averages are not truncated: 12/2 - 5/2 + 30/2 over three values.
TEST(IntervalAggregates, DayTimeAverageKeepsFractions) {
  HostTestScope host;
  ValuePool pool;
  TablePtr table = MakeTable({pool.Make<CTovDT>()}, {{pool.Make<CTovDT>(6.0, 0)},
                                                    {pool.Make<CTovDT>(2.5, 1)},
                                                    {pool.Make<CTovDT>(15.0, 0)},
                                                    {pool.Make<CTovDT>(15.0, 0)}});
  ASSERT_TRUE(table);
  for (ETovSetQuant q : kQuantifiers) {
    CTovDT result;
    ETovBoolean flag;
    ASSERT_EQ(table->avgval(0, &result, 0, 3, q, &flag), eTovTrue);
    EXPECT_DOUBLE_EQ(result.Seconds(), q == eTovDistinct ? 18.5 / 3 : 33.5 / 4);
  }
}

// A sum beyond the interval's range is null in the host's arithmetic: the
// call fails without a code and leaves `result` as it was, also for the
// average and with DISTINCT; the cursor is back.
TEST(IntervalAggregates, AnOverflowingSumFailsWithResultUntouched) {
  const double kHuge = std::numeric_limits<double>::max();
  for (bool dayTime : {false, true}) {
    for (Agg a : {Agg::kSum, Agg::kAvg}) {
      for (ETovSetQuant q : kQuantifiers) {
        for (bool raise : {true, false}) {
          SCOPED_TRACE(testing::Message() << dayTime << " " << NameOf(a) << " q=" << q << " raise=" << raise);
          HostTestScope host(raise);
          ValuePool pool;
          TablePtr table =
              dayTime ? MakeTable({pool.Make<CTovDT>()}, {{pool.Make<CTovDT>(kHuge, 0)},
                                                         {pool.Make<CTovDT>()},
                                                         {pool.Make<CTovDT>(kHuge / 2, 0)}})
                      : MakeTable({pool.Make<CTovYM>()}, {{pool.Make<CTovYM>(0xFFFFFFF0u, 0)},
                                                         {pool.Make<CTovYM>()},
                                                         {pool.Make<CTovYM>(0x10u, 0)}});
          ASSERT_TRUE(table);
          ASSERT_EQ(table->Absolute(2), eTovTrue);
          CTovYM ym(5, 1);
          CTovDT dt(5, 1);
          CTovData* result = dayTime ? static_cast<CTovData*>(&dt) : &ym;
          ETovBoolean flag;
          host.ResetCounts();
          const tmptbl_test::Caught<ETovBoolean> got =
              tmptbl_test::Catch([&] { return CallAggregate(*table, a, 0, result, nullptr, 0, 2, q, &flag); });
          EXPECT_EQ(got, (tmptbl_test::Caught<ETovBoolean>{0, eTovFalse}));
          EXPECT_EQ(dayTime ? dt.Seconds() : static_cast<double>(ym.Months()), -5.0);
          EXPECT_TRUE(AccountLeft(host));
          EXPECT_EQ(CursorOf(*table), (CursorState{2, true}));
        }
      }
    }
  }
}

// A `result` of the wrong kind for an interval column is refused by
// getColumn's type check (40971), also when every value is null; nothing is
// written.
TEST(IntervalAggregates, AResultOfAnotherKindIsRefused) {
  for (bool allNull : {false, true}) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << "allNull=" << allNull << " raise=" << raise);
      HostTestScope host(raise);
      ValuePool pool;
      TablePtr table = MakeTable({pool.Make<CTovYM>()}, {{allNull ? pool.Make<CTovYM>() : pool.Make<CTovYM>(4, 0)}});
      ASSERT_TRUE(table);
      for (Agg a : {Agg::kSum, Agg::kAvg, Agg::kMin}) {
        CTovDT wrong(7, 0);
        ETovBoolean flag;
        int code = 0;
        EXPECT_EQ(CatchCode(&code, [&] { return CallAggregate(*table, a, 0, &wrong, nullptr, 0, 0, eTovAll, &flag); }),
                  eTovFalse);
        EXPECT_EQ(code, raise ? kBadArgument : 0) << NameOf(a);
        EXPECT_EQ(wrong.Seconds(), 7.0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Columns that cannot be summed, and results that cannot hold the sum.

TEST(SumAndAverage, RefuseColumnsThatCannotBeSummed) {
  HostTestScope host;
  ValuePool pool;
  struct Column {
    const char* name;
    CTovData* prototype;
    std::vector<CTovData*> values;  // in the order they are inserted
    std::vector<std::size_t> sorted;  // the insertion indexes, ascending
  } columns[] = {
      {"date", pool.Make<CTovDate>(),
       {pool.Make<CTovDate>(2001, 2, 3), pool.Make<CTovDate>(), pool.Make<CTovDate>(1999, 1, 1)},
       {1, 2, 0}},
      {"text", pool.Text(u""), {pool.Text(u"b"), pool.Text(u"c"), pool.Text(u"a")}, {2, 0, 1}},
      {"time", pool.Make<CTovTime>(), {pool.Make<CTovTime>(5.0), pool.Make<CTovTime>(1.0), pool.Make<CTovTime>(3.0)}, {1, 2, 0}},
      {"bits", pool.Make<CTovBitString>(), {pool.Make<CTovBitString>("1"), pool.Make<CTovBitString>("0"),
                                             pool.Make<CTovBitString>("11")}, {1, 0, 2}},
  };
  for (const Column& col : columns) {
    for (Agg a : {Agg::kSum, Agg::kAvg}) {
      for (ETovSetQuant q : kQuantifiers) {
        SCOPED_TRACE(testing::Message() << col.name << " " << NameOf(a) << " q=" << q);
        std::vector<std::vector<CTovData*>> rows;
        for (CTovData* v : col.values) rows.push_back({v});
        TablePtr table = MakeTable({col.prototype}, rows);
        ASSERT_TRUE(table);
        const auto before = tmptbl_test::RowAddresses(*table);
        ASSERT_EQ(table->Absolute(0), eTovTrue);
        host.ResetCounts();
        EXPECT_EQ(Aggregate(*table, a, 0, 0, 2, q, 42), (Aggregated{0, eTovFalse, eTovFalse, 42}));
        EXPECT_TRUE(AccountLeft(host));
        EXPECT_EQ(CursorOf(*table), (CursorState{0, true}));
        const auto after = tmptbl_test::RowAddresses(*table);
        if (q == eTovDistinct) {
          // The range is left sorted, with no marks and the table not sorting.
          for (std::size_t k = 0; k < col.sorted.size(); ++k) EXPECT_EQ(after[k], before[col.sorted[k]]) << k;
          EXPECT_TRUE(MarkedRows(*table).empty());
          EXPECT_EQ(tmptbl_test::Impl(*table)->sortMode, 0);
        } else {
          EXPECT_EQ(after, before);
        }
      }
    }
  }
}

// A result that cannot take the sum (an integer beyond 64 bits) refuses the
// assignment: false, no code, result untouched; a double result takes it.
TEST(SumAndAverage, AResultThatCannotHoldTheSumFails) {
  HostTestScope host;
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  TablePtr table = MakeIntTable(1, Ints({kMax, kMax}));
  ASSERT_TRUE(table);
  for (ETovSetQuant q : kQuantifiers) {
    CTovInteger narrow(5);
    ETovBoolean flag;
    int code = 0;
    // With DISTINCT the sum is the one value, which as a double rounds to
    // 2^63: beyond an integer too.
    EXPECT_EQ(CatchCode(&code, [&] { return table->sumval(0, &narrow, 0, 1, q, &flag); }), eTovFalse);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(narrow.getValue(), 5);
  }
  EXPECT_EQ(Aggregate(*table, Agg::kSum, 0, 0, 1), Gave(2.0 * static_cast<double>(kMax), false));
  CTovInteger intAverage(5);
  ETovBoolean flag;
  EXPECT_EQ(table->avgval(0, &intAverage, 0, 1, eTovAll, &flag), eTovFalse);
  EXPECT_EQ(intAverage.getValue(), 5);
}

// ---------------------------------------------------------------------------
// Text under a collation that ignores case.

TEST(TextAggregates, CaseVariantsAreEqualAndTheFirstSpellingWins) {
  HostTestScope host;
  ValuePool pool;
  const std::u16string values[] = {u"a", u"B", u"", u"A", u"b", u"\u00E9", u"\u00C9"};
  for (TovULong collation : {kTovCollationCaseInsensitive, kTovCollationBinary}) {
    const bool ci = collation == kTovCollationCaseInsensitive;
    SCOPED_TRACE(ci ? "case-insensitive" : "binary");
    std::vector<std::vector<CTovData*>> rows;
    for (const auto& v : values) rows.push_back({v.empty() ? pool.NullText() : pool.Text(v, collation)});
    TablePtr table = MakeTable({pool.Text(u"", collation)}, rows);
    ASSERT_TRUE(table);
    for (Agg a : {Agg::kMin, Agg::kMax}) {
      CTovChar result;
      ETovBoolean flag;
      // Rows 0..4: the smallest is "a" (row 0) ignoring case, "A" in code
      // units; the largest "B" (row 1) ignoring case, "b" in code units.
      ASSERT_EQ(CallAggregate(*table, a, 0, &result, nullptr, 4, 0, eTovAll, &flag), eTovTrue);
      EXPECT_EQ(flag, eTovTrue);
      const char16_t* want = a == Agg::kMin ? (ci ? u"a" : u"A") : (ci ? u"B" : u"b");
      EXPECT_EQ(std::u16string(result.Text().c_str()), want) << NameOf(a);
    }
    EXPECT_EQ(Aggregate(*table, Agg::kCount, 0, 0, 6, eTovAll), Gave(6, true));
    EXPECT_EQ(Aggregate(*table, Agg::kCount, 0, 0, 6, eTovDistinct), Gave(ci ? 3 : 6, true));
  }
}

// A column whose storage class is none of the nine (a descriptor the
// library never builds): no null test can be made, so every aggregate gives
// false, leaving the account and putting the cursor back; nothing is thrown.
TEST(Aggregates, AColumnOfNoStorageClassGivesFalse) {
  for (Agg a : kAllAggs) {
    for (ETovSetQuant q : kQuantifiers) {
      SCOPED_TRACE(testing::Message() << NameOf(a) << " q=" << q);
      HostTestScope host(/*raiseCodes=*/true);
      TablePtr table = MakeIntTable(1, Ints({1, 2}));
      ASSERT_TRUE(table);
      ColumnDesc& column = tmptbl_test::Impl(*table)->descriptor->state()->columns[0];
      const std::uint16_t storageClass = column.storageClass;
      column.storageClass = 10;
      ASSERT_EQ(table->Absolute(1), eTovTrue);
      host.ResetCounts();
      const Aggregated got = Aggregate(*table, a, 0, 0, 1, q, 5);
      EXPECT_EQ(got.code, 0);
      EXPECT_EQ(got.result, eTovFalse);
      if (a != Agg::kCount) {
        EXPECT_EQ(got.value, 5.0);
      }
      EXPECT_TRUE(AccountLeft(host));
      EXPECT_EQ(CursorOf(*table), (CursorState{1, true}));
      EXPECT_EQ(tmptbl_test::Impl(*table)->sortMode, 0);
      column.storageClass = storageClass;
    }
  }
}

// ---------------------------------------------------------------------------
// The cursor.

// Every aggregate puts the cursor back on its row number, and a table with
// no current row still has none.
TEST(AggregateCursor, PutBackAsItWas) {
  for (Agg a : kAllAggs) {
    for (ETovSetQuant q : kQuantifiers) {
      for (bool hasRow : {true, false}) {
        SCOPED_TRACE(testing::Message() << NameOf(a) << " q=" << q << " hasRow=" << hasRow);
        HostTestScope host;
        TablePtr table = MakeIntTable(1, Ints({9, 3, kNull, 1, 3}));
        ASSERT_TRUE(table);
        if (hasRow) {
          ASSERT_EQ(table->Absolute(3), eTovTrue);
        }
        const CursorState before = CursorOf(*table);
        ASSERT_EQ(before.hasRow, hasRow);
        EXPECT_EQ(Aggregate(*table, a, 0, 0, 4, q).result, eTovTrue);
        EXPECT_EQ(CursorOf(*table), before);
        if (!hasRow) {  // still no row to read
          CTovInteger v;
          EXPECT_EQ(table->getColumn(0, &v), eTovFalse);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tmptbl
