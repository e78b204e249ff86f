// The aggregates with their fast paths and without (the plain walk: the
// cursor moved to each row, getColumn, CompareStoredRows), over one-column
// tables of every class holding the values where two ways of reading could
// part: nulls first, between and last, ties of every kind (case variants
// under either collation, -0 and +0, NaN, times that differ in their zone
// alone, bit strings that agree on their common bytes), packed integers
// around 2^53 that share a double. Everything a caller can read must be
// the same: each answer and code, the value left in `result` (its text, so
// -0 and a spelling show), nullEliminated, the count, the account's calls,
// and the table (which row stands at each position, its marks, cursor, sort
// mode and keys), in both account modes, on a table that is sorting and on
// one that is not. The host calls may differ: the last tests count those of
// the fast paths, where they are fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "aggregate/aggregate_harness.h"
#include "support/cell_model.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fast_paths.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using namespace tmptbl_test;  // NOLINT: the model's many names

// --- Values -----------------------------------------------------------------

using Values = std::vector<CTovData*>;  // a null pointer: the column's null
using MakeValues = std::function<Values(ValuePool&)>;

Cell Null() { return Cell{}; }
Cell Date(std::int64_t major, std::uint32_t minor) {
  Cell c = Whole(major);
  c.minor = minor;
  return c;
}
Cell Time(double ofDay, std::optional<double> zone = std::nullopt) {
  Cell c = Real(ofDay);
  c.zone = zone.has_value();
  c.zoneMagnitude = zone ? std::fabs(*zone) : 0;
  c.zoneSign = zone && *zone < 0 ? 1 : 0;
  return c;
}
Cell Stamp(std::int64_t major, std::uint32_t minor, double ofDay, std::optional<double> zone = std::nullopt) {
  Cell c = Time(ofDay, zone);
  c.whole = major;
  c.minor = minor;
  return c;
}

// Rows of `type` made from cells.
MakeValues Cells(Type type, std::vector<Cell> cells) {
  return [type, cells](ValuePool& pool) {
    Values values;
    for (const Cell& c : cells) values.push_back(c.null ? nullptr : ValueOf(pool, type, c));
    return values;
  };
}

constexpr std::int64_t k2To53 = std::int64_t{1} << 53;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One table's column, its rows, and what MIN and MAX give over all of them
// (the text of the value, "null" for a null one).
struct Case {
  const char* name;
  Type type;
  MakeValues values;
  const char* min;
  const char* max;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"integers around 2^53, sharing doubles", Type::kInteger,
       Cells(Type::kInteger, {Whole(k2To53), Whole(k2To53 + 1), Null(), Whole(k2To53 - 1), Whole(-(k2To53 + 1)),
                              Whole(k2To53 + 1), Whole(-k2To53), Null()}),
       "-9007199254740993", "9007199254740993"},
      {"integers, one value", Type::kInteger, Cells(Type::kInteger, {Null(), Whole(5), Whole(5), Null(), Whole(5)}),
       "5", "5"},
      {"integers, every value null", Type::kInteger, Cells(Type::kInteger, {Null(), Null(), Null()}), "null",
       "null"},
      {"packed doubles, -0 before +0", Type::kDouble,
       Cells(Type::kDouble, {Null(), Real(-0.0), Real(0.0), Null(), Real(-0.0)}), "-0", "-0"},
      {"packed doubles, +0 before -0, NaN", Type::kDouble,
       Cells(Type::kDouble, {Real(0.0), Real(-0.0), Real(kNaN), Real(-1.5), Real(kNaN), Null(), Real(-kInf)}),
       "-inf", "nan"},
      {"class-1 doubles, -0, NaN, infinities", Type::kRawDouble,
       Cells(Type::kRawDouble,
             {Real(-0.0), Real(kNaN), Null(), Real(0.0), Real(3.5), Real(kInf), Real(-kInf), Real(kNaN), Null()}),
       "-inf", "nan"},
      {"class-1 doubles, +0 first", Type::kRawDouble, Cells(Type::kRawDouble, {Null(), Real(0.0), Real(-0.0)}), "0",
       "0"},
      {"texts, binary collation", Type::kText,
       Cells(Type::kText, {Text(u"b"), Text(u"B"), Null(), Text(u"a"), Text(u"A"), Text(u"ab"), Text(u"")}), "",
       "b"},
      {"texts in case variants, case-insensitive", Type::kTextCi,
       Cells(Type::kTextCi, {Text(u"b"), Text(u"B"), Null(), Text(u"ab"), Text(u"Ab"), Text(u"AB"), Text(u"aB"),
                             Text(u"\u00c9t\u00e9"), Text(u"\u00e9T\u00c9"), Null()}),
       "ab", "\u00c9t\u00e9"},
      {"texts sharing long stems", Type::kTextCi,
       Cells(Type::kTextCi, {Text(u"stem-stem-stem-B"), Text(u"STEM-stem-stem-a"), Text(u"stem-stem-stem-A"),
                             Text(u"stem-stem-stem"), Text(u"stem-stem-stem-b")}),
       "stem-stem-stem", "stem-stem-stem-B"},
      {"bit strings agreeing on their common bytes", Type::kBits,
       Cells(Type::kBits, {Text(u"1010"), Text(u"101000000"), Null(), Text(u""), Text(u"10100000"), Text(u"1"),
                           Text(u"0")}),
       "", "101000000"},
      {"dates, equal major words", Type::kDate,
       Cells(Type::kDate, {Date(2024, 40), Null(), Date(2024, 33), Date(2023, 400), Date(2025, 1), Date(2024, 33)}),
       nullptr, nullptr},
      {"times differing in their zone alone", Type::kTime,
       Cells(Type::kTime, {Time(3600, 3600), Time(3600), Null(), Time(3600, -7200), Time(7200, 60), Time(7200)}),
       nullptr, nullptr},
      {"timestamps differing in their zone alone", Type::kTimestamp,
       Cells(Type::kTimestamp, {Stamp(2024, 40, 10, 3600), Null(), Stamp(2024, 40, 10), Stamp(2024, 40, 5, -60),
                                Stamp(2024, 40, 5), Stamp(2023, 400, 99)}),
       nullptr, nullptr},
      {"year-month intervals, -0 and +0", Type::kYm,
       [](ValuePool& pool) {
         return Values{pool.Make<CTovYM>(0u, 1u), pool.Make<CTovYM>(0u, 0u), nullptr, pool.Make<CTovYM>(3u, 1u),
                       pool.Make<CTovYM>(5u, 0u), pool.Make<CTovYM>(3u, 1u), pool.Make<CTovYM>(5u, 0u)};
       },
       nullptr, nullptr},
      {"day-time intervals, -0 and +0", Type::kDt,
       [](ValuePool& pool) {
         return Values{nullptr, pool.Make<CTovDT>(0.0, 0u), pool.Make<CTovDT>(0.0, 1u), pool.Make<CTovDT>(1.5, 1u),
                       pool.Make<CTovDT>(2.25, 0u), pool.Make<CTovDT>(1.5, 1u), nullptr};
       },
       nullptr, nullptr},
      {"day-time intervals, every value null", Type::kDt, Cells(Type::kDt, {Null(), Null(), Null()}), "null",
       "null"},
  };
  return cases;
}

// A table of the case's rows; its column 0 is of the case's type.
TablePtr MakeCaseTable(const Case& c) {
  ValuePool pool;
  CTovData* prototype = Prototype(pool, c.type);
  std::vector<std::vector<CTovData*>> rows;
  for (CTovData* v : c.values(pool)) {
    CTovData* value = v;
    if (value == nullptr) value = ValueOf(pool, c.type, Null());
    rows.push_back({value});
  }
  const std::vector<int> raw = c.type == Type::kRawDouble ? std::vector<int>{0} : std::vector<int>{};
  return MakeTableWithRawDoubles({prototype}, raw, rows);
}

// A value that can take the aggregate's result over a column of `type`;
// for a sum, with `wrong`, one that cannot (an interval of the other kind,
// which the reading of an interval column refuses, or which cannot take a
// numeric sum).
CTovData* ResultFor(ValuePool& pool, Agg agg, Type type, bool wrong = false) {
  const bool sum = agg == Agg::kSum || agg == Agg::kAvg;
  if (!sum) return type == Type::kRawDouble ? pool.Make<CTovDouble>(-7.0) : Prototype(pool, type);
  if (wrong) return type == Type::kYm ? static_cast<CTovData*>(pool.Make<CTovDT>(7.0, 1u)) : pool.Make<CTovYM>(7u, 1u);
  if (type == Type::kYm) return pool.Make<CTovYM>(7u, 1u);
  if (type == Type::kDt) return pool.Make<CTovDT>(7.0, 1u);
  return pool.Make<CTovDouble>(-7.0);
}

// --- One call, and all a caller can read after it ------------------------------

struct Call {
  Agg agg;
  ETovSetQuant quantifier;
  TovLong from, to;
  bool sorting;  // the table is in a sorting phase, with keys and marks of its own
  bool raise;
  bool wrongResult = false;  // a sum into a value that cannot take it
};

std::string Describe(const Call& call) {
  std::ostringstream out;
  out << NameOf(call.agg) << (call.quantifier == eTovDistinct ? " distinct" : "") << " " << call.from << ".."
      << call.to << (call.sorting ? ", sorting" : "") << (call.raise ? "" : ", quiet account")
      << (call.wrongResult ? ", a result of another kind" : "");
  return out.str();
}

// The table as a caller reads it: which inserted row stands at each position
// (told by `origin`), the marks, the cursor, the sort mode and keys.
std::string TableState(const CTovTempTable& t, const std::map<const unsigned char*, int>& origin) {
  std::ostringstream out;
  const TempTableImpl* impl = Impl(t);
  out << "fill " << impl->fillState << " mode " << impl->sortMode;
  if (impl->criteria != nullptr) {
    for (const Key& k : KeysOf(*impl->criteria)) out << " key " << k.column << "/" << k.direction << "/" << k.collation;
  }
  const RowDirectory* dir = impl->directory;
  out << " cursor " << dir->cursor << " at "
      << (dir->current != nullptr ? std::to_string(origin.at(dir->current)) : std::string("-")) << " rows";
  for (TovLong p = 0; p < dir->rowCount; ++p) {
    out << " " << origin.at(RowDirAddress(dir, p)) << (RowEntryMarked(RowDirRef(dir, p)) ? "*" : "");
  }
  return out.str();
}

// Runs `call` on a fresh table of the case and tells all it let a caller
// read.
std::string Transcript(const Case& c, const Call& call) {
  HostTestScope host(call.raise);
  TablePtr table = MakeCaseTable(c);
  if (!table) return "no table";
  std::map<const unsigned char*, int> origin;
  const std::vector<const unsigned char*> rows = RowAddresses(*table);
  for (std::size_t r = 0; r < rows.size(); ++r) origin[rows[r]] = static_cast<int>(r);
  if (call.sorting) {
    CriteriaPtr keys = MakeCriteria({{0, eTovDescending}});
    if (!keys || table->initSort(*keys, eTovSortGroupsSearchable) != eTovTrue) return "no sorting phase";
    SetMarks(*table, {1, static_cast<TovLong>(rows.size()) - 1});
  }
  table->Absolute(1);
  ValuePool pool;
  CTovData* result = ResultFor(pool, call.agg, c.type, call.wrongResult);
  TovLong counted = -5;
  ETovBoolean nullEliminated = eTovUnknown;
  host.ResetCounts();
  const Caught<ETovBoolean> got = Catch([&] {
    return CallAggregate(*table, call.agg, 0, result, &counted, call.from, call.to, call.quantifier, &nullEliminated);
  });
  std::ostringstream out;
  out << "code " << got.code << " result " << got.result << " nullEliminated " << nullEliminated;
  if (call.agg == Agg::kCount) {
    out << " count " << counted;
  } else {
    out << " value " << ValueText(*result);
  }
  out << " account +" << host.Calls(HostOp::kIncreaseAccount) << " -" << host.Calls(HostOp::kDecreaseAccount) << " ?"
      << host.Calls(HostOp::kCheckAccount);
  out << " | " << TableState(*table, origin);
  return out.str();
}

// Every call the table asks of each case: each aggregate with both
// quantifiers where it takes one, over the whole table, its middle with the
// bounds reversed, and one row, on a table that is sorting and one that is
// not, in both account modes; a sum and an average also into a result of
// another kind.
std::vector<Call> CallsFor(TovLong rows) {
  std::vector<Call> calls;
  const std::pair<TovLong, TovLong> ranges[] = {{0, rows - 1}, {rows - 2, 1}, {2, 2}};
  for (Agg agg : kAllAggs) {
    for (ETovSetQuant q : {eTovAll, eTovDistinct}) {
      if (q == eTovDistinct && !TakesQuantifier(agg)) continue;
      for (const auto& [from, to] : ranges) {
        for (bool sorting : {false, true}) {
          for (bool raise : {true, false}) {
            calls.push_back({agg, q, from, to, sorting, raise});
            if (agg == Agg::kSum || agg == Agg::kAvg) calls.push_back({agg, q, from, to, sorting, raise, true});
          }
        }
      }
    }
  }
  return calls;
}

TEST(AggregateFastPaths, EveryClassReadsTheSameEitherWay) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TovLong rows = 0;
    {
      HostTestScope host;
      ValuePool pool;
      rows = static_cast<TovLong>(c.values(pool).size());
    }
    ASSERT_GE(rows, 3);
    for (const Call& call : CallsFor(rows)) {
      SCOPED_TRACE(Describe(call));
      const std::string fast = Transcript(c, call);
      std::string plain;
      {
        AggregateFastPathsOff off;
        plain = Transcript(c, call);
      }
      EXPECT_EQ(fast, plain);
    }
  }
}

// What MIN and MAX give over each case's whole table: of equal extremes the
// first row's value, spelled and signed as stored.
TEST(AggregateFastPaths, TheExtremesOfEachCase) {
  for (const Case& c : Cases()) {
    if (c.min == nullptr) continue;
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeCaseTable(c);
    ASSERT_TRUE(table);
    const TovLong last = table->getRowQty() - 1;
    for (bool max : {false, true}) {
      ValuePool pool;
      CTovData* result = ResultFor(pool, Agg::kMin, c.type);
      ETovBoolean nullEliminated = eTovUnknown;
      const ETovBoolean got = max ? table->maxval(0, result, 0, last, &nullEliminated)
                                  : table->minval(0, result, 0, last, &nullEliminated);
      EXPECT_EQ(got, eTovTrue);
      EXPECT_EQ(ValueText(*result), max ? c.max : c.min) << (max ? "max" : "min");
    }
  }
}

// --- The host calls of the fast paths ------------------------------------------

// Host calls other than the account's and the ones listed.
std::int64_t OtherCalls(const HostTestScope& host, std::initializer_list<HostOp> listed) {
  std::int64_t n = 0;
  for (int op = 1; op < static_cast<int>(HostOp::kCount); ++op) {
    const auto h = static_cast<HostOp>(op);
    if (h == HostOp::kIncreaseAccount || h == HostOp::kDecreaseAccount || h == HostOp::kCheckAccount) continue;
    if (std::find(listed.begin(), listed.end(), h) != listed.end()) continue;
    n += host.Calls(h);
  }
  return n;
}

// Counting every value of a column with a null marker reads the markers
// alone: no host call but the account's. The plain way asks nothing of the
// host either; a packed column takes one unpack and one isNull a row.
TEST(AggregateFastPathCalls, CountReadsMarkersOrOneUnpackARow) {
  for (Type type : kAllTypes) {
    SCOPED_TRACE(static_cast<int>(type));
    HostTestScope host;
    std::mt19937 rng(5);
    ModelRows rows = RandomRows({type}, 40, rng);
    TablePtr table = MakeModelTable({type}, rows);
    ASSERT_TRUE(table);
    host.ResetCounts();
    TovLong n = 0;
    ETovBoolean nullEliminated;
    ASSERT_EQ(table->count(0, &n, 0, 39, eTovAll, &nullEliminated), eTovTrue);
    const bool packed = type == Type::kInteger || type == Type::kDouble;
    EXPECT_EQ(host.Calls(HostOp::kUnpackFrom), packed ? 40 : 0);
    EXPECT_EQ(host.Calls(HostOp::kIsNull), packed ? 40 : 0);
    EXPECT_EQ(OtherCalls(host, {HostOp::kUnpackFrom, HostOp::kIsNull}), 0);
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
  }
}

// MIN and MAX over packed values unpack each row once (the candidate stays
// unpacked; the plain way unpacks it and the row again for every
// comparison), ask isNull once a row, and compare by isGreater, which is all
// a minimum needs; a maximum asks isEqual too where isGreater is false. The
// chosen row is then read by getColumn: one more unpack, isNull and assign.
// Inside the host, isGreater, isEqual and assign ask the other value's
// typeCode.
TEST(AggregateFastPathCalls, MinAndMaxUnpackEachPackedValueOnce) {
  HostTestScope host;
  // 3 nulls, 7 values; for the maximum, isGreater is false at the first 9
  // (the candidate 7 is smaller) and at the second (equal).
  const IntRows rows = {{7}, {std::nullopt}, {4}, {9}, {std::nullopt}, {1}, {9}, {2}, {std::nullopt}, {3}};
  TablePtr table = MakeIntTable(1, rows);
  ASSERT_TRUE(table);
  for (bool max : {false, true}) {
    SCOPED_TRACE(max ? "max" : "min");
    host.ResetCounts();
    CTovInteger result;
    ETovBoolean nullEliminated;
    ASSERT_EQ(max ? table->maxval(0, &result, 0, 9, &nullEliminated) : table->minval(0, &result, 0, 9, &nullEliminated),
              eTovTrue);
    EXPECT_EQ(result.getValue(), max ? 9 : 1);
    EXPECT_EQ(host.Calls(HostOp::kUnpackFrom), 10 + 1);
    EXPECT_EQ(host.Calls(HostOp::kIsNull), 10 + 1);
    EXPECT_EQ(host.Calls(HostOp::kIsGreater), 7 - 1);
    EXPECT_EQ(host.Calls(HostOp::kIsEqual), max ? 2 : 0);
    EXPECT_EQ(host.Calls(HostOp::kAssign), 1);
    EXPECT_EQ(host.Calls(HostOp::kTypeCode), 7 - 1 + (max ? 2 : 0) + 1);
    EXPECT_EQ(OtherCalls(host, {HostOp::kUnpackFrom, HostOp::kIsNull, HostOp::kIsGreater, HostOp::kIsEqual,
                                HostOp::kAssign, HostOp::kTypeCode}),
              0);
  }
}

// MIN over text asks TovUcCiStrcmpB once for each value after the first and
// nothing else until getColumn checks the result's type and reads the chosen
// row into it; over a fixed-size class it asks the host nothing at all
// before that.
TEST(AggregateFastPathCalls, MinOverTextComparesOnceAValueAndOverDatesNever) {
  HostTestScope host;
  ValuePool pool;
  TablePtr texts = MakeTable({pool.Text(u"")}, {{pool.Text(u"q")}, {pool.NullText()}, {pool.Text(u"b")},
                                                  {pool.Text(u"k")}, {pool.Text(u"a")}});
  ASSERT_TRUE(texts);
  CTovChar text;
  ETovBoolean nullEliminated;
  host.ResetCounts();
  ASSERT_EQ(texts->minval(0, &text, 0, 4, &nullEliminated), eTovTrue);
  EXPECT_EQ(host.Calls(HostOp::kStrcmp), 4 - 1);
  EXPECT_EQ(OtherCalls(host, {HostOp::kStrcmp, HostOp::kTypePredicate, HostOp::kSetUcChar, HostOp::kMalloc,
                              HostOp::kUcStrCopy, HostOp::kUcStrSize}),
            0);

  std::mt19937 rng(9);
  TablePtr dates = MakeModelTable({Type::kDate}, RandomRows({Type::kDate}, 30, rng));
  ASSERT_TRUE(dates);
  CTovDate date;
  host.ResetCounts();
  ASSERT_EQ(dates->minval(0, &date, 0, 29, &nullEliminated), eTovTrue);
  EXPECT_EQ(OtherCalls(host, {HostOp::kTypePredicate, HostOp::kComponent}), 0);  // getColumn's alone
}

}  // namespace
}  // namespace tmptbl
