// Search: the bisection and the walk back to the first match, the key
// value's comparison for every storage class, the collation a text key
// compares under, the key checks, long keys, host faults, and a model check
// against a linear scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/search_fixture.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/fast_paths.h"
#include "support/tables.h"

namespace {

using namespace tmptbl_test;
using tmptbl::TableAccess;

constexpr TovLong kNotFound = -1;
constexpr int kInjected = 777;  // the code an injected host throw carries

const unsigned char* RowAddress(const CTovTempTable& table, TovLong p) {
  return tmptbl::RowDirAddress(TableAccess::Impl(table)->directory, p);
}

// Runs Search from a cursor on `entryRow` and checks where the cursor ends:
// on `want` (found), or back where it was (kNotFound).
void ExpectSearch(CTovTempTable& table, const CTovIRow& key, TovLong entryRow, TovLong want) {
  ASSERT_EQ(table.Absolute(entryRow), eTovTrue);
  const Cursor before = CursorOf(table);
  const ETovBoolean found = table.Search(key);
  if (want == kNotFound) {
    EXPECT_EQ(found, eTovFalse);
    EXPECT_EQ(CursorOf(table), before);
  } else {
    EXPECT_EQ(found, eTovTrue);
    EXPECT_EQ(CursorOf(table), (Cursor{want, RowAddress(table, want)}));
  }
}

// A key value that counts every question put to it, for keys that must not
// be read.
class WatchedValue : public CTovInteger {
 public:
  WatchedValue() : CTovInteger(1) {}
  mutable int asked = 0;
  ETovBoolean isNull() const override { return Ask(CTovInteger::isNull()); }
  ETovBoolean isEqual(const CTovData* o) const override { return Ask(CTovInteger::isEqual(o)); }
  ETovBoolean isGreater(const CTovData* o) const override { return Ask(CTovInteger::isGreater(o)); }
  TovLong typeCode() const override { return Ask(CTovInteger::typeCode()); }
  ETovBoolean isNumeric() const override { return Ask(CTovInteger::isNumeric()); }
  ETovBoolean isCharacter() const override { return Ask(CTovInteger::isCharacter()); }
  ETovBoolean isBitString() const override { return Ask(CTovInteger::isBitString()); }
  ETovBoolean isDateTime() const override { return Ask(CTovInteger::isDateTime()); }
  ETovBoolean isYearMonth() const override { return Ask(CTovInteger::isYearMonth()); }
  ETovBoolean isDayTime() const override { return Ask(CTovInteger::isDayTime()); }
  TovLong dateTimeKind() const override { return Ask(CTovInteger::dateTimeKind()); }
  ETovBoolean getDouble(double* out) const override { return Ask(CTovInteger::getDouble(out)); }
  TovULong bitLength() const override { return Ask(CTovInteger::bitLength()); }
  ETovBoolean getBits(void* to, TovULong capacity, TovULong* count) const override {
    return Ask(CTovInteger::getBits(to, capacity, count));
  }

 private:
  template <typename T>
  T Ask(T answer) const {
    ++asked;
    return answer;
  }
};

// --- The bisection and the walk back ----------------------------------------

TEST(Search, FindsTheFirstMatchingRow) {
  using Ints = std::vector<std::optional<std::int64_t>>;
  constexpr auto kNull = std::nullopt;
  struct Case {
    const char* name;
    IntRows rows;  // inserted in this order, then sorted by `keys`
    Keys keys;
    Ints key;
    TovLong want;
  } cases[] = {
      {"one row", {{7}}, {{0}}, {7}, 0},
      {"one row, no match", {{7}}, {{0}}, {8}, kNotFound},
      {"equal rows at 4-6, bisection meets 4", {{5}, {9}, {0}, {5}, {3}, {8}, {1}, {5}, {2}}, {{0}}, {5}, 4},
      {"equal rows at 4-6, bisection meets 5",
       {{5}, {9}, {0}, {5}, {3}, {8}, {1}, {5}, {2}, {10}, {11}}, {{0}}, {5}, 4},
      {"equal rows at 4-6, bisection meets 6",
       {{5}, {9}, {0}, {5}, {3}, {8}, {1}, {5}, {2}, {10}, {11}, {12}, {13}}, {{0}}, {5}, 4},
      {"every row matches", {{4}, {4}, {4}, {4}, {4}}, {{0}}, {4}, 0},
      {"key between two rows", {{3}, {1}}, {{0}}, {2}, kNotFound},
      {"key below every row", {{3}, {1}, {2}}, {{0}}, {0}, kNotFound},
      {"key above every row", {{3}, {1}, {2}}, {{0}}, {4}, kNotFound},
      {"null key matches the first stored null", {{2}, {kNull}, {1}, {kNull}}, {{0}}, {kNull}, 0},
      {"value key passes the stored nulls", {{2}, {kNull}, {1}, {kNull}}, {{0}}, {1}, 2},
      {"null key, no stored null", {{2}, {1}}, {{0}}, {kNull}, kNotFound},
      {"value key among nulls only", {{kNull}, {kNull}}, {{0}}, {1}, kNotFound},
      {"descending", {{1}, {3}, {5}, {3}, {kNull}}, {{0, eTovDescending}}, {3}, 1},
      {"descending, nulls last", {{1}, {3}, {5}, {3}, {kNull}}, {{0, eTovDescending}}, {kNull}, 4},
      {"descending, between rows", {{1}, {3}, {5}, {3}, {kNull}}, {{0, eTovDescending}}, {4}, kNotFound},
      {"two keys, the second descending",
       {{2, 1}, {1, 1}, {2, 2}, {1, 2}, {2, 2}}, {{0}, {1, eTovDescending}}, {2, 2}, 2},
      {"two keys, second differs", {{2, 1}, {1, 1}, {2, 2}, {1, 2}}, {{0}, {1}}, {2, 3}, kNotFound},
      {"keys over the second column only", {{1, 9}, {2, 8}, {3, 8}}, {{1}}, {8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = MakeIntTable(static_cast<int>(c.rows[0].size()), c.rows);
    ASSERT_TRUE(table);
    ASSERT_TRUE(SortForSearch(*table, c.keys));
    ValuePool pool;
    std::vector<CTovData*> values;
    for (const auto& v : c.key) values.push_back(v ? pool.Int(*v) : pool.NullInt());
    std::unique_ptr<CTovIRow> key = ValueRow(values);
    host.ResetCounts();
    ExpectSearch(*table, *key, table->getRowQty() - 1, c.want);
    // One guarded call, no memory, nothing reported.
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
    if (c.want != kNotFound) {
      // The row found holds the key, and the row before it does not.
      IntRows sorted = ReadIntRows(*table);
      for (std::size_t k = 0; k < c.keys.size(); ++k) {
        EXPECT_EQ(sorted[static_cast<std::size_t>(c.want)][c.keys[k].column], c.key[k]);
      }
      if (c.want > 0) {
        bool previousMatches = true;
        for (std::size_t k = 0; k < c.keys.size(); ++k) {
          previousMatches &= sorted[static_cast<std::size_t>(c.want - 1)][c.keys[k].column] == c.key[k];
        }
        EXPECT_FALSE(previousMatches);
      }
    }
  }
}

TEST(Search, RefusesATableThatIsNotSearchable) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, {{1}, {2}, {3}});
  ASSERT_TRUE(table);
  ValuePool pool;
  std::unique_ptr<CTovIRow> key = ValueRow({pool.Int(3)});
  auto refused = [&](const char* what) {
    SCOPED_TRACE(what);
    host.ResetCounts();
    ASSERT_EQ(table->Absolute(1), eTovTrue);
    const Cursor before = CursorOf(*table);
    EXPECT_EQ(table->Search(*key), eTovFalse);
    EXPECT_EQ(CursorOf(*table), before);
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
  };
  refused("no criteria");
  CriteriaPtr list = MakeCriteria({{0}});
  ASSERT_EQ(table->initSort(*list, eTovSortPlain), eTovTrue);
  refused("after initSort(list, 0): bit 2 missing");
  ASSERT_EQ(table->initSort(*list, eTovSortGroups), eTovTrue);
  refused("after initSort(list, 1): bit 2 missing");
  ASSERT_EQ(table->termSort(), eTovTrue);
  // Closed: searchable (the rows were inserted in order).
  ExpectSearch(*table, *key, 1, 2);
  ASSERT_EQ(table->Drop(), eTovTrue);
  host.ResetCounts();
  EXPECT_EQ(table->Search(*key), eTovFalse);
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
  // A created table without rows is not filled.
  TablePtr empty = MakeIntTable(1, {});
  ASSERT_TRUE(empty);
  ASSERT_EQ(TableAccess::Impl(*empty)->fillState, tmptbl::kFillEmpty);
  TableAccess::Impl(*empty)->sortMode = 4;
  EXPECT_EQ(empty->setCriteria(*list), eTovTrue);
  EXPECT_EQ(empty->Search(*key), eTovFalse);
}

TEST(Search, CriterionBeyondTheColumnsEndsTheComparisonAsEqual) {
  // The key value of such a criterion is never asked anything, and the
  // criteria after it do not count.
  HostTestScope host;
  TablePtr table = MakeIntTable(1, {{3}, {2}, {1}, {2}});
  ASSERT_TRUE(table);
  ValuePool pool;
  WatchedValue watched;
  {
    SCOPED_TRACE("second criterion beyond");
    ASSERT_TRUE(SortForSearch(*table, {{0}, {5}}));
    std::unique_ptr<CTovIRow> key = ValueRow({pool.Int(2), &watched});
    ExpectSearch(*table, *key, 3, 1);
    std::unique_ptr<CTovIRow> absent = ValueRow({pool.Int(4), &watched});
    ExpectSearch(*table, *absent, 3, kNotFound);
  }
  {
    SCOPED_TRACE("first criterion beyond: every row is equal");
    ASSERT_TRUE(SortForSearch(*table, {{0xFFFFFFFFu}, {0}}));
    std::unique_ptr<CTovIRow> key = ValueRow({&watched, pool.Int(99)});
    ExpectSearch(*table, *key, 3, 0);
  }
  {
    SCOPED_TRACE("in the scan of a key collated otherwise than its column");
    CTovChar proto(u"", kTovCollationCaseInsensitive, eTovImplicit);
    CTovChar a(u"a"), upperB(u"B"), b(u"b"), c(u"C");
    TablePtr text = MakeTable({&proto}, {{&a}, {&upperB}, {&b}, {&c}});
    ASSERT_TRUE(text);
    CriteriaPtr list = MakeCriteria({{0}, {5}});
    ASSERT_EQ(text->initSort(*list, eTovSortGroupsSearchable), eTovTrue);
    CTovChar binaryB(u"b", kTovCollationBinary, eTovExplicit);
    std::unique_ptr<CTovIRow> key = ValueRow({&binaryB, &watched});
    ExpectSearch(*text, *key, 0, 2);
  }
  EXPECT_EQ(watched.asked, 0);
}

// --- Every storage class ----------------------------------------------------

// A column of one storage class: distinct stored values in ascending order
// (null first), keys equal to none of them, keys of another kind equal to
// one, and a non-null value of another type.
struct ClassColumn {
  const char* name;
  CTovData* prototype;
  bool forgeDouble;  // the column is given class 1 after Create
  std::vector<CTovData*> ascending;
  std::vector<CTovData*> absent;
  std::vector<std::pair<CTovData*, TovLong>> equalTo;  // key, index in ascending
  CTovData* otherType;
};

CTovTime* TimeWithZone(ValuePool& pool, double timeOfDay, double zone) {
  CTovTime* t = pool.Make<CTovTime>(timeOfDay);
  t->setZone(zone, 0);
  return t;
}

std::vector<ClassColumn> ClassColumns(ValuePool& pool) {
  auto date = [&](int y, int m, int d) { return pool.Make<CTovDate>(y, m, d); };
  auto ts = [&](int d, double t) { return pool.Make<CTovTimestamp>(CTovDate(2000, 1, d), CTovTime(t)); };
  auto zonedTs = [&](int d, double t) {
    return pool.Make<CTovTimestamp>(CTovDate(2000, 1, d), *TimeWithZone(pool, t, 7200));
  };
  auto bits = [&](const char* digits) { return pool.Make<CTovBitString>(digits); };
  auto ym = [&](TovULong m, TovULong s) { return pool.Make<CTovYM>(m, s); };
  auto dt = [&](double m, TovULong s) { return pool.Make<CTovDT>(m, s); };
  auto time = [&](double t) { return pool.Make<CTovTime>(t); };
  auto dbl = [&](double v) { return pool.Make<CTovDouble>(v); };
  return {
      {"1 double", pool.Make<CTovDate>(), true,
       {pool.Make<CTovDouble>(), dbl(-2.5), dbl(0), dbl(1.5)},
       {pool.Int(1), dbl(-3), dbl(2)},
       {{pool.Int(0), 2}},
       pool.Text(u"0")},
      {"2 year-month", pool.Make<CTovYM>(), false,
       {pool.Make<CTovYM>(), ym(5, 1), ym(3, 1), ym(0, 0), ym(1, 0), ym(7, 0)},
       {ym(4, 1), ym(6, 1), ym(2, 0), ym(8, 0)},
       {},
       dt(3, 1)},
      {"3 day-time", pool.Make<CTovDT>(), false,
       {pool.Make<CTovDT>(), dt(2.5, 1), dt(0.5, 1), dt(0, 0), dt(1.25, 0)},
       {dt(1, 1), dt(3, 1), dt(1, 0), dt(2, 0)},
       {},
       ym(3, 1)},
      {"4 date", pool.Make<CTovDate>(), false,
       {pool.Make<CTovDate>(), date(1999, 12, 31), date(2000, 1, 1), date(2000, 2, 1), date(2001, 1, 1)},
       {date(2000, 1, 2), date(1999, 1, 1), date(2002, 1, 1), date(2000, 12, 31)},
       {},
       time(10)},
      {"5 time", pool.Make<CTovTime>(), false,
       {pool.Make<CTovTime>(), time(10), time(3600.5), time(80000)},
       {time(0), time(11), time(86000)},
       {{TimeWithZone(pool, 3600.5, 3600), 2}},
       ts(1, 10)},
      {"6 timestamp", pool.Make<CTovTimestamp>(), false,
       {pool.Make<CTovTimestamp>(), ts(1, 10), ts(1, 20), ts(2, 5)},
       {ts(1, 15), ts(1, 5), ts(2, 1), ts(3, 0)},
       {{zonedTs(1, 20), 2}},
       date(2000, 1, 1)},
      {"7 character", pool.NullText(), false,
       {pool.NullText(), pool.Text(u""), pool.Text(u"a"), pool.Text(u"ab"), pool.Text(u"b")},
       {pool.Text(u"aa"), pool.Text(u"A"), pool.Text(u"c")},
       {},
       bits("1")},
      {"8 bit string", pool.Make<CTovBitString>(), false,
       {pool.Make<CTovBitString>(), bits("0"), bits("00"), bits("000000001"), bits("01"), bits("1"),
        bits("10")},
       {bits("011"), bits("000"), bits("11"), bits("0000000010")},
       {},
       pool.Text(u"1")},
      {"9 packed", pool.NullInt(), false,
       {pool.NullInt(), pool.Int(-3), pool.Int(0), pool.Int(7)},
       {pool.Int(-4), pool.Int(1), pool.Int(8)},
       {},
       nullptr},
  };
}

// A table of one column of `column`'s class holding `values`, in order.
TablePtr ClassTable(const ClassColumn& column, const std::vector<CTovData*>& values) {
  TablePtr table = MakeEmptyTable({column.prototype});
  if (!table) return nullptr;
  if (column.forgeDouble) {
    TableAccess::Impl(*table)->descriptor->state()->columns[0].storageClass = tmptbl::kClassDouble;
  }
  std::vector<std::vector<CTovData*>> rows;
  for (CTovData* v : values) rows.push_back({v});
  return FillTable(*table, rows) ? std::move(table) : nullptr;
}

TEST(Search, ComparesEveryStorageClass) {
  for (ETovOrderSpec direction : {eTovAscending, eTovDescending}) {
    HostTestScope host;
    ValuePool pool;
    for (const ClassColumn& c : ClassColumns(pool)) {
      SCOPED_TRACE(testing::Message() << c.name << (direction == eTovDescending ? " descending" : ""));
      // Inserted last first; the sort puts them in order.
      std::vector<CTovData*> values(c.ascending.rbegin(), c.ascending.rend());
      TablePtr table = ClassTable(c, values);
      ASSERT_TRUE(table);
      ASSERT_TRUE(SortForSearch(*table, {{0, direction}}));
      const auto n = static_cast<TovLong>(c.ascending.size());
      auto position = [&](TovLong i) { return direction == eTovAscending ? i : n - 1 - i; };
      for (TovLong i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "stored value " << i);
        std::unique_ptr<CTovIRow> key = ValueRow({c.ascending[static_cast<std::size_t>(i)]});
        ExpectSearch(*table, *key, 0, position(i));
      }
      for (const auto& [value, i] : c.equalTo) {
        SCOPED_TRACE(testing::Message() << "equal to stored value " << i);
        std::unique_ptr<CTovIRow> key = ValueRow({value});
        ExpectSearch(*table, *key, 0, position(i));
      }
      {
        // A null key value of any type is compared as null: it finds the
        // stored null.
        SCOPED_TRACE("a null of another type");
        std::unique_ptr<CTovIRow> key = ValueRow({c.prototype->isCharacter() == eTovTrue ? pool.NullInt()
                                                                                        : pool.NullText()});
        ExpectSearch(*table, *key, n - 1, position(0));
      }
      for (std::size_t a = 0; a < c.absent.size(); ++a) {
        SCOPED_TRACE(testing::Message() << "absent key " << a);
        std::unique_ptr<CTovIRow> key = ValueRow({c.absent[a]});
        ExpectSearch(*table, *key, n - 1, kNotFound);
      }
    }
  }
}

// --- Keys of another type than their column ---------------------------------

TEST(SearchKeyTypes, ComparesThePackedKeyAsGivenNotItsConversion) {
  // A packed column's stored value is compared with the key value itself:
  // a key the column's type would round, or could not hold at all, is not
  // found (and raises nothing); a key equal to a stored value of another
  // type is. The same answers with key prefixes and without, in both account
  // modes, one guarded call each, no memory taken. Sixteen fillers above the
  // values give the table its prefixes.
  constexpr std::int64_t k2p53 = std::int64_t{1} << 53;
  ValuePool pool;
  auto dbl = [&](double v) { return pool.Make<CTovDouble>(v); };
  CTovInteger intColumn;
  CTovDouble doubleColumn;
  struct Case {
    const char* name;
    CTovData* prototype;
    std::vector<CTovData*> stored;  // ascending; fillers follow
    CTovData* key;
    TovLong want;
  } cases[] = {
      {"83.5 among integers", &intColumn, {pool.Int(10), pool.Int(83), pool.Int(90)}, dbl(83.5), kNotFound},
      {"83.0 finds the integer 83", &intColumn, {pool.Int(10), pool.Int(83), pool.Int(90)}, dbl(83.0), 1},
      {"2.5 among integers", &intColumn, {pool.Int(1), pool.Int(2), pool.Int(3)}, dbl(2.5), kNotFound},
      {"-0.5 among integers", &intColumn, {pool.Int(-1), pool.Int(0), pool.Int(1)}, dbl(-0.5), kNotFound},
      {"-0.0 finds the integer 0", &intColumn, {pool.Int(-1), pool.Int(0), pool.Int(1)}, dbl(-0.0), 1},
      {"1e300: no integer holds it", &intColumn, {pool.Int(10), pool.Int(83)}, dbl(1e300), kNotFound},
      {"NaN among integers", &intColumn, {pool.Int(10), pool.Int(83)}, dbl(std::nan("")), kNotFound},
      {"a text \"7\" among integers", &intColumn, {pool.Int(5), pool.Int(7), pool.Int(9)}, pool.Text(u"7"),
       kNotFound},
      {"an interval among integers", &intColumn, {pool.Int(1), pool.Int(2)}, pool.Make<CTovYM>(2, 0), kNotFound},
      {"a date among integers", &intColumn, {pool.Int(1), pool.Int(2)}, pool.Make<CTovDate>(2000, 1, 1),
       kNotFound},
      {"2^53 + 1 among doubles", &doubleColumn, {dbl(0.5), dbl(static_cast<double>(k2p53))}, pool.Int(k2p53 + 1),
       kNotFound},
      {"2^53 finds the double", &doubleColumn, {dbl(0.5), dbl(static_cast<double>(k2p53))}, pool.Int(k2p53), 1},
      {"83 finds the double 83", &doubleColumn, {dbl(0.5), dbl(83), dbl(83.5)}, pool.Int(83), 1},
      {"a null integer finds the stored null", &doubleColumn, {pool.Make<CTovDouble>(), dbl(1)}, pool.NullInt(), 0},
  };
  for (const Case& c : cases) {
    for (bool raise : {true, false}) {
      for (bool prefixes : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (raise ? " (raised)" : " (quiet)")
                                        << (prefixes ? "" : ", no prefixes"));
        std::optional<PrefixesOff> off;
        if (!prefixes) off.emplace();
        HostTestScope host(raise);
        std::vector<std::vector<CTovData*>> rows;
        for (CTovData* v : c.stored) rows.push_back({v});
        ValuePool fillers;
        for (int f = 0; f < 16; ++f) {
          rows.push_back({c.prototype == &intColumn ? fillers.Int(1000 + f) : fillers.Make<CTovDouble>(1e20 + f)});
        }
        TablePtr table = MakeTable({c.prototype}, rows);
        ASSERT_TRUE(table);
        ASSERT_TRUE(SortForSearch(*table, {{0}}));
        EXPECT_EQ(tmptbl::PrefixesCurrent(TableAccess::Impl(*table)), prefixes);
        std::unique_ptr<CTovIRow> key = ValueRow({c.key});
        host.ResetCounts();
        ExpectSearch(*table, *key, 2, c.want);
        EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
        EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
        EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
        EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
      }
    }
  }
}

TEST(SearchKeyPrefixes, ReadTheSecondKeyAsTheRowsDo) {
  // A year-month interval is held whole in the prefix, so a text key
  // follows it there: over (year-month, text) rows with NULL texts, every
  // key (stored, absent, null in either place) gives the same answer and
  // cursor with prefixes as without.
  ValuePool pool;
  CTovYM ymColumn;
  CTovChar textColumn;
  std::vector<std::vector<CTovData*>> rows;
  const char16_t* texts[] = {u"pear", nullptr, u"apple", u"pea", u"", nullptr};
  for (int k = 0; k < 24; ++k) {
    const char16_t* text = texts[k % 6];
    rows.push_back({pool.Make<CTovYM>(static_cast<TovULong>(k % 4), k % 8 < 4 ? 0u : 1u),
                    text != nullptr ? pool.Text(text) : pool.NullText()});
  }
  std::vector<std::vector<CTovData*>> keys = rows;
  keys.push_back({pool.Make<CTovYM>(2, 0), pool.Text(u"peach")});
  keys.push_back({pool.Make<CTovYM>(9, 0), pool.Text(u"pear")});
  keys.push_back({pool.Make<CTovYM>(), pool.Text(u"pear")});
  keys.push_back({pool.Make<CTovYM>(1, 1), pool.Text(u"a")});
  for (const Keys& order : {Keys{{0}, {1}}, Keys{{0, eTovDescending}, {1}}, Keys{{0}, {1, eTovDescending}}}) {
    std::vector<std::pair<ETovBoolean, std::int32_t>> answers[2];
    for (bool prefixes : {true, false}) {
      std::optional<PrefixesOff> off;
      if (!prefixes) off.emplace();
      HostTestScope host;
      TablePtr table = MakeTable({&ymColumn, &textColumn}, rows);
      ASSERT_TRUE(table);
      ASSERT_TRUE(SortForSearch(*table, order));
      ASSERT_EQ(tmptbl::PrefixesCurrent(TableAccess::Impl(*table)), prefixes);
      for (const auto& values : keys) {
        std::unique_ptr<CTovIRow> key = ValueRow(values);
        ASSERT_EQ(table->Absolute(5), eTovTrue);
        const ETovBoolean found = table->Search(*key);
        const Cursor at = CursorOf(*table);
        EXPECT_EQ(at.current, RowAddress(*table, at.row));
        answers[prefixes].push_back({found, at.row});
      }
    }
    EXPECT_EQ(answers[true], answers[false]);
  }
}

// --- The key checks ---------------------------------------------------------

// A copy (constructed or assigned) of a sorted table holds the same
// references with their marks, the sorting state and its own copy of the
// keys: Search and getboundsM answer on it as on its source. 600 rows: the
// copy's directory has a second page.
TEST(Search, ACopyOfASortedTableSearchesAsItsSource) {
  HostTestScope host;
  std::mt19937 rng(600);
  IntRows rows;
  for (int r = 0; r < 600; ++r) {
    auto cell = [&]() -> std::optional<std::int64_t> {
      if (rng() % 6 == 0) return std::nullopt;
      return static_cast<std::int64_t>(rng() % 4);
    };
    rows.push_back({cell(), cell()});
  }
  TablePtr source = MakeIntTable(2, rows);
  ASSERT_TRUE(source);
  ASSERT_TRUE(SortForSearch(*source, {{0}, {1, eTovDescending}}));
  for (TovLong p : {3, 200, 530}) SetMark(*source, p);
  TablePtr copy(new CTovTempTable(*source));
  TablePtr assigned(new CTovTempTable());
  ASSERT_TRUE(copy && assigned);
  *assigned = *source;

  ValuePool pool;
  std::vector<CTovData*> values = {pool.NullInt()};
  for (std::int64_t v = -1; v <= 4; ++v) values.push_back(pool.Int(v));
  for (CTovTempTable* t : {copy.get(), assigned.get()}) {
    SCOPED_TRACE(t == copy.get() ? "copy constructor" : "assignment");
    ASSERT_NE(TableAccess::Impl(*t), nullptr);
    EXPECT_EQ(SortModeOf(*t), SortModeOf(*source));
    EXPECT_EQ(TableKeys(*t), TableKeys(*source));
    for (CTovData* a : values) {
      for (CTovData* b : values) {
        std::unique_ptr<CTovIRow> key = ValueRow({a, b});
        const TovLong entry = static_cast<TovLong>(rng() % rows.size());
        ASSERT_EQ(source->Absolute(entry), eTovTrue);
        ASSERT_EQ(t->Absolute(entry), eTovTrue);
        EXPECT_EQ(t->Search(*key), source->Search(*key));
        EXPECT_EQ(t->getRowNum(), source->getRowNum());
      }
    }
    for (TovLong lo = 0; lo < static_cast<TovLong>(rows.size()); ++lo) {
      TovLong sourceLo = lo, sourceHi = 0, lo2 = lo, hi = 0;
      EXPECT_EQ(t->getboundsM(&lo2, &hi), source->getboundsM(&sourceLo, &sourceHi));
      EXPECT_EQ(hi, sourceHi) << "from " << lo;
    }
  }
  EXPECT_EQ(ReadIntRows(*copy), ReadIntRows(*source));
}

// Only the direction word -1 descends: a table sorted under any other word
// is searched as one sorted ascending, and finds the same rows.
TEST(Search, EveryDirectionButMinusOneSearchesAscending) {
  std::mt19937 rng(3);
  IntRows rows;
  for (int r = 0; r < 40; ++r) rows.push_back({static_cast<std::int64_t>(rng() % 5), static_cast<std::int64_t>(r)});
  for (std::int32_t word : {0, 2, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(testing::Message() << "direction " << word);
    HostTestScope host;
    TablePtr odd = MakeIntTable(2, rows);
    TablePtr ascending = MakeIntTable(2, rows);
    ASSERT_TRUE(odd && ascending);
    ASSERT_TRUE(SortForSearch(*odd, {{0, static_cast<ETovOrderSpec>(word)}}));
    ASSERT_TRUE(SortForSearch(*ascending, {{0, eTovAscending}}));
    EXPECT_EQ(ReadIntRows(*odd), ReadIntRows(*ascending));
    ValuePool pool;
    for (std::int64_t v = -1; v <= 5; ++v) {
      std::unique_ptr<CTovIRow> key = ValueRow({pool.Int(v)});
      ASSERT_EQ(odd->Absolute(0), eTovTrue);
      ASSERT_EQ(ascending->Absolute(0), eTovTrue);
      EXPECT_EQ(odd->Search(*key), ascending->Search(*key)) << v;
      EXPECT_EQ(odd->getRowNum(), ascending->getRowNum()) << v;
    }
  }
}

TEST(SearchKeyChecks, RefuseAKeyThatDoesNotFitTheCriteria) {
  // Each case: 40971 when codes are raised, else false; the cursor and the
  // current row as they were; the wrong value's components never read.
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    ValuePool pool;
    std::vector<ClassColumn> columns = ClassColumns(pool);
    struct Case {
      std::string name;
      const ClassColumn* column;
      bool storedNulls;  // the column holds nulls only
      std::vector<CTovData*> key;
      bool beforeGuard;  // refused before the account is entered
    };
    std::vector<Case> cases;
    CTovData* one = pool.Int(1);
    const ClassColumn* packed = &columns.back();
    cases.push_back({"fewer values than criteria", packed, false, {one}, true});
    cases.push_back({"a null value pointer", packed, false, {one, nullptr}, true});
    for (const ClassColumn& c : columns) {
      if (c.otherType == nullptr) continue;
      cases.push_back({std::string(c.name) + ": another type", &c, false, {c.otherType, one}, false});
      cases.push_back({std::string(c.name) + ": another type, stored nulls", &c, true, {c.otherType, one}, false});
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (raise ? " (raised)" : " (quiet)"));
      std::vector<CTovData*> values = c.column->ascending;
      if (c.storedNulls) values.assign(3, c.column->ascending[0]);
      TablePtr table = ClassTable(*c.column, values);
      ASSERT_TRUE(table);
      // Two criteria, so that a key of one value is short; the second
      // names the same column.
      ASSERT_TRUE(SortForSearch(*table, {{0}, {0}}));
      std::unique_ptr<CTovIRow> key = ValueRow(c.key);
      ASSERT_EQ(table->Absolute(1), eTovTrue);
      const Cursor before = CursorOf(*table);
      host.ResetCounts();
      Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
      EXPECT_EQ(got.result, eTovFalse);
      EXPECT_EQ(got.code, raise ? 40971 : 0);
      EXPECT_EQ(CursorOf(*table), before);
      EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), c.beforeGuard ? 0 : 1);
      EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 0);
      // Raised inside the guard, the code is reported again by the handler.
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), raise && !c.beforeGuard ? 2 : 1);
      EXPECT_EQ(host.Calls(HostOp::kGetBits) + host.Calls(HostOp::kBitLength) +
                    host.Calls(HostOp::kUcStrSize) + host.Calls(HostOp::kUcStrCopy),
                0);
    }
  }
}

TEST(SearchKeyChecks, ACursorThatNeverMovedStaysUnset) {
  HostTestScope host(false);
  TablePtr table = MakeIntTable(1, {{1}, {2}});
  ASSERT_TRUE(table);
  ASSERT_TRUE(SortForSearch(*table, {{0}}));
  tmptbl::RowDirectory* dir = TableAccess::Impl(*table)->directory;
  dir->cursor = 0;
  dir->current = nullptr;
  ValuePool pool;
  for (CTovData* v : {pool.Int(5), pool.Text(u"x")}) {
    std::unique_ptr<CTovIRow> key = ValueRow({v});
    EXPECT_EQ(table->Search(*key), eTovFalse);
    EXPECT_EQ(CursorOf(*table), (Cursor{0, nullptr}));
  }
}

// --- Collation of a text key ------------------------------------------------

// What a column of coercibility `column` and a key of coercibility `key`
// collate by: 'K' the key's, 'C' the column's, 'S' the column's when both
// identifiers are equal, 'E' neither (a conflict).
char CollationRule(int column, int key) {
  static const char* const kRule[] = {
      "KKEK",  // coercible column
      "CSEK",  // implicit
      "EEEK",  // no collating sequence
      "CCCS",  // explicit
  };
  return column < 4 ? kRule[column][key] : 'E';
}

TEST(SearchCollation, FollowsTheCoercibilityOfColumnAndKey) {
  // Over A, B, C a key "b" matches only under the case-insensitive
  // collation, so where the cursor ends shows the collation used.
  constexpr int kOtherAttr = 7;
  for (bool raise : {true, false}) {
    for (int columnAttr : {0, 1, 2, 3, kOtherAttr}) {
      for (TovULong columnId : {kTovCollationBinary, kTovCollationCaseInsensitive}) {
        for (int keyAttr : {0, 1, 2, 3}) {
          for (TovULong keyId : {kTovCollationBinary, kTovCollationCaseInsensitive}) {
            SCOPED_TRACE(testing::Message() << "column " << columnAttr << "/" << columnId << ", key " << keyAttr
                                            << "/" << keyId << (raise ? " (raised)" : " (quiet)"));
            HostTestScope host(raise);
            CTovChar proto(u"", columnId, static_cast<ETovCAttr>(columnAttr == kOtherAttr ? 0 : columnAttr));
            CTovChar a(u"A"), b(u"B"), c(u"C");
            TablePtr table = MakeTable({&proto}, {{&a}, {&b}, {&c}});
            ASSERT_TRUE(table);
            TableAccess::Impl(*table)->descriptor->state()->columns[0].coercibility =
                static_cast<ETovCAttr>(columnAttr);
            ASSERT_TRUE(SortForSearch(*table, {{0}}));
            CTovChar keyText(u"b", keyId, static_cast<ETovCAttr>(keyAttr));
            std::unique_ptr<CTovIRow> key = ValueRow({&keyText});
            const char rule = CollationRule(columnAttr, keyAttr);
            const bool conflict = rule == 'E' || (rule == 'S' && keyId != columnId);
            const TovULong used = conflict ? 0 : (rule == 'K' ? keyId : columnId);
            ASSERT_EQ(table->Absolute(2), eTovTrue);
            const Cursor before = CursorOf(*table);
            host.ResetCounts();
            Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
            EXPECT_EQ(got.code, conflict && raise ? 14248 : 0);
            if (!conflict || !raise) {
              // Without an exception the conflict compares under collation 0.
              EXPECT_EQ(got.result, used == kTovCollationCaseInsensitive ? eTovTrue : eTovFalse);
              EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
            }
            EXPECT_EQ(host.Calls(HostOp::kCheckAccount), conflict ? 1 + (raise ? 1 : 0) : 0);
            if (got.result == eTovTrue) {
              EXPECT_EQ(CursorOf(*table), (Cursor{1, RowAddress(*table, 1)}));
            } else {
              EXPECT_EQ(CursorOf(*table), before);
            }
          }
        }
      }
    }
  }
}

TEST(SearchCollation, ACriterionCollationIsUsedAsItStands) {
  // No derivation, so no conflict, even between two values without a
  // collating sequence.
  HostTestScope host;
  CTovChar proto(u"", kTovCollationBinary, eTovNoCollation);
  CTovChar a(u"A"), b(u"B"), c(u"C");
  TablePtr table = MakeTable({&proto}, {{&c}, {&a}, {&b}});
  ASSERT_TRUE(table);
  ASSERT_TRUE(SortForSearch(*table, {{0, eTovAscending, kTovCollationCaseInsensitive}}));
  CTovChar keyText(u"b", kTovCollationBinary, eTovNoCollation);
  std::unique_ptr<CTovIRow> key = ValueRow({&keyText});
  host.ResetCounts();
  ExpectSearch(*table, *key, 0, 1);
  EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
}

TEST(SearchCollation, AKeyCollatedOtherwiseThanItsColumnIsFoundByAScan) {
  // An implicit case-insensitive column; explicit binary keys. The rows are
  // in the column's order, not in the key's, so the bisection cannot be
  // trusted; the match is the first row equal under the key's collation.
  struct Case {
    const char* name;
    std::vector<std::u16string> rows;  // in the column's order
    std::u16string key;
    TovLong want;          // explicit binary key
    TovLong wantImplicit;  // the same text in the column's collation
  } cases[] = {
      {"a, B, b, C: C", {u"a", u"B", u"b", u"C"}, u"C", 3, 3},
      {"a, B, b, C: b", {u"a", u"B", u"b", u"C"}, u"b", 2, 1},
      {"a, B, b, C: B", {u"a", u"B", u"b", u"C"}, u"B", 1, 1},
      {"a, B, b, C: c", {u"a", u"B", u"b", u"C"}, u"c", kNotFound, 3},
      {"ABC, abc: abc", {u"ABC", u"abc"}, u"abc", 1, 0},
      {"ABC, abc: ABC", {u"ABC", u"abc"}, u"ABC", 0, 0},
      {"abc, ABC: ABC", {u"abc", u"ABC"}, u"ABC", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    ValuePool pool;
    CTovChar proto(u"", kTovCollationCaseInsensitive, eTovImplicit);
    std::vector<std::vector<CTovData*>> rows;
    for (const auto& text : c.rows) rows.push_back({pool.Text(text)});
    TablePtr table = MakeTable({&proto}, rows);
    ASSERT_TRUE(table);
    // Declared sorted as inserted: equal rows keep the order given.
    CriteriaPtr list = MakeCriteria({{0}});
    ASSERT_EQ(table->initSort(*list, eTovSortGroupsSearchable), eTovTrue);
    ASSERT_EQ(table->termSort(), eTovTrue);
    CTovChar keyText(c.key.c_str(), kTovCollationBinary, eTovExplicit);
    std::unique_ptr<CTovIRow> key = ValueRow({&keyText});
    ExpectSearch(*table, *key, 0, c.want);
    if (c.want != kNotFound) {
      EXPECT_EQ(ReadText(*table, 0), c.key);
    }
    // A key in the column's own collation bisects as usual.
    CTovChar implicitKey(c.key.c_str(), kTovCollationCaseInsensitive, eTovImplicit);
    std::unique_ptr<CTovIRow> sameKey = ValueRow({&implicitKey});
    ExpectSearch(*table, *sameKey, 0, c.wantImplicit);
  }
}

// --- Long keys --------------------------------------------------------------

std::u16string TextOf(std::size_t length, char16_t last) {
  std::u16string s(length, u'q');
  if (length != 0) s.back() = last;
  return s;
}

// `count` bits, all ones but the last, which is `last`.
CTovBitString* BitsOf(ValuePool& pool, std::size_t count, bool last) {
  std::vector<unsigned char> bytes((count + 7) / 8, 0xFF);
  const std::size_t lastBit = count - 1;
  const auto mask = static_cast<unsigned char>(0x80u >> (lastBit % 8));
  if (!last) bytes[lastBit / 8] = static_cast<unsigned char>(bytes[lastBit / 8] & ~mask);
  // The unused bits of the last byte are 0.
  const std::size_t used = count % 8;
  if (used != 0) bytes.back() = static_cast<unsigned char>(bytes.back() & (0xFF00u >> used));
  return pool.Make<CTovBitString>(bytes.data(), static_cast<TovULong>(count));
}

// A long key's value, or a stored one: a text, or a bit string.
struct LongValue {
  LongValue(std::u16string t = u"") : text(std::move(t)) {}  // NOLINT: a text converts
  LongValue(std::size_t count, bool last) : bits(count), lastBit(last) {}
  std::u16string text;
  std::size_t bits = 0;  // non-zero: `bits` bits, all ones but the last
  bool lastBit = true;
};
LongValue Bits(std::size_t count, bool last) { return LongValue(count, last); }

CTovData* MakeLongValue(ValuePool& pool, const LongValue& v, std::optional<TovULong> forced) {
  if (v.bits != 0) {
    CTovBitString* bits = BitsOf(pool, v.bits, v.lastBit);
    if (forced) HostForceBitLength(*bits, *forced);
    return bits;
  }
  auto* text = static_cast<CTovChar*>(pool.Text(v.text));
  if (forced) HostForceSize(*text, *forced);
  return text;
}

// A one-column table holding `stored` (inserted last first, then sorted),
// text or bits as they are, with the column definitions it borrows; no
// table when a step fails.
struct LongValueTable {
  LongValueTable(ValuePool& pool, const std::vector<LongValue>& stored) {
    CTovData* proto = stored[0].bits != 0 ? static_cast<CTovData*>(&bitsProto) : &textProto;
    std::vector<std::vector<CTovData*>> rows;
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
      rows.push_back({MakeLongValue(pool, *it, std::nullopt)});
    }
    table = MakeTable({proto}, rows);
    if (table && !SortForSearch(*table, {{0}})) table.reset();
  }
  CTovChar textProto;
  CTovBitString bitsProto;
  TablePtr table;
};

TEST(SearchLongKeys, CompareTheWholeKeyAndGiveTheirMemoryBack) {
  // Stored values equal to the key and differing from it only in the last
  // character (or bit); a key differing from both in its end matches
  // neither. A key beyond the 12,288 bytes on the stack (a one-column text
  // key takes 84 bytes besides its text) is held in one block from the host;
  // a key any column could hold (up to a bit string of 65,535 bits) takes no
  // memory. A block not given is 40968 (or false) with the cursor back;
  // nothing stays taken. Bit keys longer than any column holds compare by
  // the bit-string rule, whatever their length: after every stored value
  // whose bits they begin with, never equal to one.
  struct Case {
    const char* name;
    std::vector<LongValue> stored;  // in ascending order
    LongValue key;
    std::optional<LongValue> absent;
    std::optional<TovULong> forced;  // the Size or bit length the keys report
    bool allocates;
    TovLong want;
  } cases[] = {
      {"300 characters", {{TextOf(300, u'k')}, {TextOf(300, u'm')}}, {TextOf(300, u'm')}, {{TextOf(300, u'p')}},
       std::nullopt, false, 1},
      {"6102 characters: the last that fit the stack", {{TextOf(6102, u'k')}, {TextOf(6102, u'm')}},
       {TextOf(6102, u'm')}, {{TextOf(6102, u'p')}}, std::nullopt, false, 1},
      {"6103 characters", {{TextOf(6103, u'k')}, {TextOf(6103, u'm')}}, {TextOf(6103, u'm')},
       {{TextOf(6103, u'p')}}, std::nullopt, true, 1},
      {"20000 characters", {{TextOf(20000, u'k')}, {TextOf(20000, u'm')}}, {TextOf(20000, u'm')},
       {{TextOf(20000, u'p')}}, std::nullopt, true, 1},
      {"10 characters reporting 20000 bytes", {{TextOf(10, u'k')}, {TextOf(10, u'm')}}, {TextOf(10, u'm')},
       {{TextOf(10, u'p')}}, 20000, true, 1},
      {"the empty text", {{u""}, {u"a"}}, {u""}, {{u"b"}}, std::nullopt, false, 0},
      {"a text reporting Size 0 is the empty text", {{u""}, {TextOf(300, u'm')}}, {TextOf(300, u'm')},
       std::nullopt, 0, false, 0},
      {"100 bits", {Bits(100, false), Bits(100, true)}, Bits(100, true), {Bits(99, true)}, std::nullopt, false, 1},
      {"65,535 bits ending in 1", {Bits(65535, false), Bits(65535, true)}, Bits(65535, true), {Bits(65534, true)},
       std::nullopt, false, 1},
      {"65,535 bits ending in 0", {Bits(65535, false), Bits(65535, true)}, Bits(65535, false), std::nullopt,
       std::nullopt, false, 0},
      {"65,536 bits: longer than any column holds", {Bits(65535, false), Bits(65535, true)}, Bits(65536, true),
       {Bits(65536, false)}, std::nullopt, false, kNotFound},
      {"100,000 bits", {Bits(65535, false), Bits(65535, true)}, Bits(100000, true), {Bits(100000, false)},
       std::nullopt, true, kNotFound},
      {"65,535 bits reporting 0xFFFFFFFF: its bits compare", {Bits(65535, false), Bits(65535, true)},
       Bits(65535, true), std::nullopt, 0xFFFFFFFFu, true, 1},
  };
  for (const Case& c : cases) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (raise ? " (raised)" : " (quiet)"));
      HostTestScope host(raise);
      ValuePool pool;
      LongValueTable stored(pool, c.stored);
      ASSERT_TRUE(stored.table);
      CTovTempTable* table = stored.table.get();
      std::unique_ptr<CTovIRow> key = ValueRow({MakeLongValue(pool, c.key, c.forced)});
      std::unique_ptr<CTovIRow> absent = c.absent ? ValueRow({MakeLongValue(pool, *c.absent, c.forced)}) : nullptr;
      const std::int64_t blocks = host.LiveBlocks();
      host.ResetCounts();
      ExpectSearch(*table, *key, 0, c.want);
      EXPECT_EQ(host.Calls(HostOp::kMalloc), c.allocates ? 1 : 0);
      EXPECT_EQ(host.LiveBlocks(), blocks);
      if (absent) ExpectSearch(*table, *absent, 1, kNotFound);
      // The block is not given.
      host.FailAllocationAfter(0);
      ASSERT_EQ(table->Absolute(0), eTovTrue);
      const Cursor before = CursorOf(*table);
      Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
      if (c.allocates) {
        EXPECT_EQ(got.result, eTovFalse);
        EXPECT_EQ(got.code, raise ? 40968 : 0);
        EXPECT_EQ(CursorOf(*table), before);
      } else {
        EXPECT_EQ(got.result, c.want != kNotFound ? eTovTrue : eTovFalse);
        EXPECT_EQ(host.InjectedFailures(), 0);
      }
      host.Disarm();
      EXPECT_EQ(host.LiveBlocks(), blocks);
    }
  }
}

TEST(SearchLongKeys, AKeyHoldingMoreThanItReportsIsRefused) {
  // The value cannot be taken whole: 40971 (or false), never a cut key
  // compared, nothing written past the room its report gave.
  struct Case {
    const char* name;
    LongValue value;
    TovULong reported;
  } cases[] = {
      {"300 characters reporting Size 1", {TextOf(300, u'm')}, 1},
      {"300 characters reporting Size 4", {TextOf(300, u'm')}, 4},
      {"300 characters reporting Size 100", {TextOf(300, u'm')}, 100},
      {"300 characters reporting Size 600", {TextOf(300, u'm')}, 600},
      {"20 bits reporting 8", Bits(20, true), 8},
      {"65,535 bits reporting 65,534", Bits(65535, true), 65534},
      // Longer than any column holds, so kept as bits: still taken whole.
      {"70,000 bits reporting 69,999", Bits(70000, true), 69999},
  };
  for (const Case& c : cases) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (raise ? " (raised)" : " (quiet)"));
      HostTestScope host(raise);
      ValuePool pool;
      // A column holds 65,535 bits at most.
      const LongValue held = c.value.bits > 65535 ? Bits(65535, true) : c.value;
      LongValueTable stored(pool, {held});
      ASSERT_TRUE(stored.table);
      CTovTempTable* table = stored.table.get();
      std::unique_ptr<CTovIRow> key = ValueRow({MakeLongValue(pool, c.value, c.reported)});
      ASSERT_EQ(table->First(), eTovTrue);
      const Cursor before = CursorOf(*table);
      Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
      EXPECT_EQ(got.result, eTovFalse);
      EXPECT_EQ(got.code, raise ? 40971 : 0);
      EXPECT_EQ(CursorOf(*table), before);
    }
  }
}

TEST(SearchLongKeys, TwoLongTextCriteriaShareOneBlock) {
  // Both key texts are written once, into one block taken for the key rows
  // and given back at the end.
  HostTestScope host;
  ValuePool pool;
  CTovChar proto;
  // Each fits the stack alone; the two do not.
  const std::u16string x = TextOf(4000, u'x'), y = TextOf(4000, u'y');
  TablePtr table = MakeTable({&proto, &proto}, {{pool.Text(x), pool.Text(y)},
                                                 {pool.Text(x), pool.Text(x)},
                                                 {pool.Text(y), pool.Text(x)}});
  ASSERT_TRUE(table);
  ASSERT_TRUE(SortForSearch(*table, {{0}, {1}}));
  std::unique_ptr<CTovIRow> key = ValueRow({pool.Text(x), pool.Text(y)});
  const std::int64_t blocks = host.LiveBlocks();
  ExpectSearch(*table, *key, 2, 1);
  EXPECT_EQ(host.LiveBlocks(), blocks);
  for (int n = 0;; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
    ASSERT_EQ(table->Absolute(2), eTovTrue);
    const Cursor before = CursorOf(*table);
    const std::int64_t injected = host.InjectedFailures();
    host.FailAllocationAfter(n);
    Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
    const bool failed = host.InjectedFailures() != injected;
    host.Disarm();
    EXPECT_EQ(host.LiveBlocks(), blocks);
    if (!failed) {
      EXPECT_EQ(got.result, eTovTrue);
      break;
    }
    EXPECT_EQ(got.code, 40968);
    EXPECT_EQ(CursorOf(*table), before);
    ASSERT_LT(n, 100);
  }
}

// --- Host faults ------------------------------------------------------------

TEST(SearchFaults, EachHostFailureLeavesTheCursorAndNoMemory) {
  // An integer and a long text criterion: the key takes a block, and every
  // comparison asks the host. Each allocation fails in turn, then each host
  // call throws in turn.
  for (bool raise : {true, false}) {
    for (bool throws : {false, true}) {
      for (int n = 0;; ++n) {
        SCOPED_TRACE(testing::Message() << (raise ? "raised" : "quiet") << (throws ? ", host call " : ", allocation ")
                                        << n);
        HostTestScope host(raise);
        ValuePool pool;
        CTovInteger intProto;
        CTovChar textProto;
        const std::u16string longText = TextOf(7000, u'm');
        std::vector<std::vector<CTovData*>> rows;
        for (int v : {4, 2, 2, 9, 2, 7}) rows.push_back({pool.Int(v), pool.Text(v == 2 ? longText : u"b")});
        TablePtr table = MakeTable({&intProto, &textProto}, rows);
        ASSERT_TRUE(table);
        ASSERT_TRUE(SortForSearch(*table, {{0}, {1, eTovDescending}}));
        std::unique_ptr<CTovIRow> key = ValueRow({pool.Int(2), pool.Text(longText)});
        ASSERT_EQ(table->Absolute(5), eTovTrue);
        const Cursor before = CursorOf(*table);
        host.ResetCounts();
        if (throws) {
          host.ThrowAfter(HostOp::kAny, n, kInjected);
        } else {
          host.FailAllocationAfter(n);
        }
        Caught<ETovBoolean> got = Catch([&] { return table->Search(*key); });
        const bool failed = host.InjectedFailures() != 0;
        // The key checks come before the guard: a code there goes straight
        // to the caller.
        const bool guarded = host.Calls(HostOp::kIncreaseAccount) != 0;
        host.Disarm();
        if (!failed) {
          EXPECT_EQ(got.result, eTovTrue);
          EXPECT_EQ(CursorOf(*table), (Cursor{0, RowAddress(*table, 0)}));
          break;
        }
        EXPECT_EQ(got.result, eTovFalse);
        EXPECT_EQ(got.code, raise || !guarded ? (throws ? kInjected : 40968) : 0);
        EXPECT_EQ(CursorOf(*table), before);
        ASSERT_LT(n, 1000);
      }
    }
  }
}

// --- Model ------------------------------------------------------------------

TEST(SearchModel, FindsTheRowALinearScanFinds) {
  // Random tables of three integer columns with nulls, sorted by random
  // keys (some descending, some naming a column beyond the table), and
  // random keys, some of their values doubles (whole, or halfway between two
  // integers): Search finds the first row equal to the key exactly when a
  // scan of the sorted rows does.
  constexpr std::uint32_t kSeed = 301;
  constexpr unsigned kColumns = 3;
  std::mt19937 rng(kSeed);
  auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto cell = [&](int lo, int hi) -> std::optional<std::int64_t> {
    if (draw(0, 4) == 0) return std::nullopt;
    return draw(lo, hi);
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << ", round " << round);
    HostTestScope host;
    const int n = draw(1, 40);
    IntRows rows;
    for (int r = 0; r < n; ++r) rows.push_back({cell(0, 3), cell(0, 3), cell(0, 3)});
    Keys keys;
    for (int k = draw(1, 3); k > 0; --k) {
      const unsigned column = draw(0, 9) == 0 ? kColumns : static_cast<unsigned>(draw(0, kColumns - 1));
      keys.push_back({column, draw(0, 1) == 0 ? eTovAscending : eTovDescending});
    }
    TablePtr table = MakeIntTable(kColumns, rows);
    ASSERT_TRUE(table);
    ASSERT_TRUE(SortForSearch(*table, keys));
    const IntRows sorted = ReadIntRows(*table);
    enum Kind { kInteger, kWholeDouble, kHalfDouble };
    for (int q = 0; q < 12; ++q) {
      IntRow key;
      std::vector<Kind> kinds;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        key.push_back(cell(-1, 4));
        kinds.push_back(static_cast<Kind>(draw(0, 3) == 0 ? draw(1, 2) : 0));
      }
      TovLong want = kNotFound;
      for (std::size_t r = 0; r < sorted.size() && want == kNotFound; ++r) {
        bool equal = true;
        for (std::size_t k = 0; k < keys.size() && keys[k].column < kColumns; ++k) {
          equal &= sorted[r][keys[k].column] == key[k] && (!key[k] || kinds[k] != kHalfDouble);
        }
        if (equal) want = static_cast<TovLong>(r);
      }
      ValuePool pool;
      std::vector<CTovData*> values;
      for (std::size_t k = 0; k < key.size(); ++k) {
        const auto& v = key[k];
        if (!v) {
          values.push_back(pool.NullInt());
        } else if (kinds[k] == kInteger) {
          values.push_back(pool.Int(*v));
        } else {
          values.push_back(pool.Make<CTovDouble>(static_cast<double>(*v) + (kinds[k] == kHalfDouble ? 0.5 : 0)));
        }
      }
      std::unique_ptr<CTovIRow> keyRow = ValueRow(values);
      SCOPED_TRACE(testing::Message() << "query " << q);
      ExpectSearch(*table, *keyRow, draw(0, n - 1), want);
    }
  }
}

}  // namespace
