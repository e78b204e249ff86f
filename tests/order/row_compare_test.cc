// CompareStoredRows: the rule of each storage class on rows stored by
// Insert (the edge cases: intervals, dates word by word, bit counts, case,
// collations, zones, NaN), and on slots written by hand, where every pair
// and triple of a pool of values per class must form one total preorder that
// ranks the pool as listed. A double column holding NaN, -0 and +0 sorts
// into the same runs whatever order its rows come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/row_compare.h"
#include "storage/descriptor.h"
#include "storage/stored_row.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::Key;
using tmptbl_test::MakeCriteria;
using tmptbl_test::MakeTable;
using tmptbl_test::MakeTableWithRawDoubles;
using tmptbl_test::MarkedRows;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

// With this value the text cases are decided by the collation of the column prototype: "abc" and
// "ABC" are equal on the case-insensitive column and unequal on the binary one. An explicit
// collation passed in its place overrides the column's.
constexpr TovULong kOwn = CTovOrderCriterias::kColumnCollation;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reduces a result to -1, 0 or 1, for example -8 to 0 - 1 = -1. The tests compare signs because
// the size of the result is pinned down for two bit string cases alone.
int Sign(int r) { return (r > 0) - (r < 0); }

// Column 0 of stored rows `a` and `b` of `table`.
int CompareRowsOf(CTovTempTable& table, TovLong a, TovLong b, TovULong collation) {
  // Rows are addressed by their number in the row directory, so in these unsorted tables 0 and 1
  // are the first and second row inserted.
  const TempTableImpl* impl = TableAccess::Impl(table);
  return CompareStoredRows(impl->descriptor, RowDirAddress(impl->directory, a),
                           RowDirAddress(impl->directory, b), 0, collation);
}

// ---------------------------------------------------------------------------
// Edge cases on rows stored by Insert.

struct EdgeCase {
  const char* name;
  // Columns and values are held as functions because the case array is built before any host scope
  // or value pool exists. Each case creates its objects later, in its own pool.
  std::function<CTovData*(ValuePool&)> column;  // the column's prototype
  std::function<CTovData*(ValuePool&)> left;
  std::function<CTovData*(ValuePool&)> right;
  // Passed unchanged to the comparison: kOwn for the column's own collation, or a criterion's
  // collation that overrides it.
  TovULong collation;
  int want;          // the sign; or the exact value when `exact`
  bool exact = false;
};

// Without `zone` the setZone call is skipped, so the two zone arguments are ignored and the time
// stays one that has no zone, which is a different stored form from a zone of 0.
CTovData* TimeAt(ValuePool& v, double timeOfDay, bool zone, double zoneMagnitude, TovULong zoneSign) {
  auto* t = v.Make<CTovTime>(timeOfDay);
  if (zone) t->setZone(zoneMagnitude, zoneSign);
  return t;
}

CTovData* StampAt(ValuePool& v, int year, int month, int day, double timeOfDay, bool zone,
                  double zoneMagnitude, TovULong zoneSign) {
  // The zone is set on the time part before the timestamp is built from it; without `zone` the
  // time part carries none.
  CTovTime time(timeOfDay);
  if (zone) time.setZone(zoneMagnitude, zoneSign);
  return v.Make<CTovTimestamp>(CTovDate(year, month, day), time);
}

// Each case stores its left value as row 0 and its right value as row 1, then compares them in
// both directions, so a rule that is right one way but not antisymmetric still fails.
TEST(CompareStoredRows, EdgeCasesOfEveryClass) {
  // Each helper returns a function that captures its arguments by copy, so it stays valid after
  // the helper returns. For intervals the second argument is the sign, where 1 means negative:
  // ym(3, 1) is -3.
  auto ym = [](TovULong m, TovULong s) { return [=](ValuePool& v) { return v.Make<CTovYM>(m, s); }; };
  auto dt = [](double m, TovULong s) { return [=](ValuePool& v) { return v.Make<CTovDT>(m, s); }; };
  auto date = [](int y, int m, int d) { return [=](ValuePool& v) { return v.Make<CTovDate>(y, m, d); }; };
  // The captured pointer refers to a string literal, which lives as long as the program, so
  // copying the pointer is enough. Values made without a second argument carry the binary
  // collation.
  auto text = [](const char16_t* s, TovULong c = kTovCollationBinary) {
    return [=](ValuePool& v) { return v.Text(s, c); };
  };
  auto bits = [](const char* b) { return [=](ValuePool& v) { return v.Make<CTovBitString>(b); }; };
  auto num = [](double d) { return [=](ValuePool& v) { return v.Make<CTovDouble>(d); }; };
  auto integer = [](std::int64_t i) { return [=](ValuePool& v) { return v.Int(i); }; };
  // Builds a value of the right type first and then sets it to null, so a null works for any of
  // the helpers here, whatever type they make.
  auto nullOf = [](auto make) { return [=](ValuePool& v) {
    CTovData* value = make(v);
    value->setNull();
    return value;
  }; };
  auto time = [](double t, bool zone, double zm, TovULong zs) {
    return [=](ValuePool& v) { return TimeAt(v, t, zone, zm, zs); };
  };
  auto stamp = [](int y, int mo, int d, double t, bool zone, double zm, TovULong zs) {
    return [=](ValuePool& v) { return StampAt(v, y, mo, d, t, zone, zm, zs); };
  };
  // Only the prototype is case-insensitive; the texts compared in that column are still made with
  // the binary collation. A result of 0 for "abc" and "ABC" therefore shows that the column's
  // collation counts, not the one of the values.
  const auto ciColumn = text(u"", kTovCollationCaseInsensitive);
  const auto binColumn = text(u"");

  // Bit strings compare by their common bytes, then by bit count. "1010" is A0 and "101000001111"
  // is A0 F0: the first byte agrees, so the result is 4 - 12 = -8. "1" is 80 and "0111111111" is
  // 7F C0, so the first byte decides for the longer string to come first. For dates, 2001-01-01
  // follows 2000-12-31 because the year is compared before month and day.
  const EdgeCase cases[] = {
      {"two nulls are equal", integer(0), nullOf(integer(0)), nullOf(integer(0)), kOwn, 0},
      {"a null first", integer(0), nullOf(integer(0)), integer(INT64_MIN), kOwn, -1},
      {"integers", integer(0), integer(INT64_MIN), integer(INT64_MAX), kOwn, -1},
      {"ym -3 before +1", ym(0, 0), ym(3, 1), ym(1, 0), kOwn, -1},
      {"ym -5 before -3", ym(0, 0), ym(3, 1), ym(5, 1), kOwn, 1},
      {"ym +3 before +5", ym(0, 0), ym(3, 0), ym(5, 0), kOwn, -1},
      {"ym null first", ym(0, 0), nullOf(ym(0, 0)), ym(7, 1), kOwn, -1},
      {"dt -3.5 before +1.25", dt(0, 0), dt(3.5, 1), dt(1.25, 0), kOwn, -1},
      {"dt -5.25 before -3.5", dt(0, 0), dt(3.5, 1), dt(5.25, 1), kOwn, 1},
      {"dt +3.5 before +5.25", dt(0, 0), dt(3.5, 0), dt(5.25, 0), kOwn, -1},
      {"dt -0.25 before +0", dt(0, 0), dt(0.25, 1), dt(0, 0), kOwn, -1},
      {"date: 32-bit word first", date(1, 1, 1), date(2001, 1, 1), date(2000, 12, 31), kOwn, 1},
      {"date: then the 16-bit word", date(1, 1, 1), date(2000, 1, 31), date(2000, 2, 1), kOwn, -1},
      {"date equal", date(1, 1, 1), date(2000, 2, 1), date(2000, 2, 1), kOwn, 0},
      {"time of day", time(0, false, 0, 0), time(10, false, 0, 0), time(20, true, 0, 0), kOwn, -1},
      {"times differing only in zone", time(0, false, 0, 0), time(3600, true, 3600, 0),
       time(3600, true, 7200, 1), kOwn, 0},
      {"time with and without zone", time(0, false, 0, 0), time(3600, false, 0, 0),
       time(3600, true, 50400, 1), kOwn, 0},
      {"timestamp: date first", stamp(1, 1, 1, 0, false, 0, 0), stamp(2001, 1, 1, 0, false, 0, 0),
       stamp(2000, 12, 31, 86399, false, 0, 0), kOwn, 1},
      {"timestamp: then time of day", stamp(1, 1, 1, 0, false, 0, 0), stamp(2000, 1, 1, 10, false, 0, 0),
       stamp(2000, 1, 1, 20, false, 0, 0), kOwn, -1},
      {"timestamps differing only in zone", stamp(1, 1, 1, 0, false, 0, 0),
       stamp(2000, 6, 15, 43200.5, true, 3600, 1), stamp(2000, 6, 15, 43200.5, false, 0, 0), kOwn, 0},
      {"text: case-insensitive column", ciColumn, text(u"abc"), text(u"ABC"), kOwn, 0},
      {"text: Latin-1 case-insensitive", ciColumn, text(u"\u00e9t\u00e9"), text(u"\u00c9T\u00c9"), kOwn, 0},
      {"text: binary criterion on a ci column", ciColumn, text(u"abc"), text(u"ABC"),
       kTovCollationBinary, 1},
      {"text: own collation of a binary column", binColumn, text(u"abc"), text(u"ABC"), kOwn, 1},
      {"text: ci criterion on a binary column", binColumn, text(u"abc"), text(u"ABC"),
       kTovCollationCaseInsensitive, 0},
      {"text: prefix first", ciColumn, text(u"ab"), text(u"abc"), kOwn, -1},
      {"text: empty before every text", binColumn, text(u""), text(u"\u0001"), kOwn, -1},
      {"text: null first", binColumn, nullOf(text(u"")), text(u""), kOwn, -1},
      {"bits: 4 against 12 gives -8", bits(""), bits("1010"), bits("101000001111"), kOwn, -8, true},
      {"bits: 12 against 4 gives +8", bits(""), bits("101000001111"), bits("1010"), kOwn, 8, true},
      {"bits: the bytes decide", bits(""), bits("1"), bits("0111111111"), kOwn, 1},
      {"bits: equal", bits(""), bits("110011001"), bits("110011001"), kOwn, 0},
      {"bits: null first", bits(""), nullOf(bits("")), bits("0"), kOwn, -1},
      {"double: NaN after every number", num(0), num(kNaN), num(kInf), kOwn, 1},
      {"double: NaN equals NaN", num(0), num(kNaN), num(-kNaN), kOwn, 0},
      {"double: -0 equals +0", num(0), num(-0.0), num(0.0), kOwn, 0},
      {"double: null before NaN", num(0), nullOf(num(0)), num(kNaN), kOwn, -1},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the pool and the table, so it is destroyed after them and the host scope
    // still stands while they release what they hold.
    HostTestScope host;
    ValuePool v;
    // One column and two rows. The column comes from its own prototype, which may differ from the
    // values in collation.
    TablePtr table = MakeTable({c.column(v)}, {{c.left(v)}, {c.right(v)}});
    ASSERT_TRUE(table);
    const int forward = CompareRowsOf(*table, 0, 1, c.collation);
    const int backward = CompareRowsOf(*table, 1, 0, c.collation);
    // Bit count differences are checked as numbers: +8 one way must be -8 the other way. The
    // remaining cases promise a sign and nothing about its size.
    if (c.exact) {
      EXPECT_EQ(forward, c.want);
      EXPECT_EQ(backward, -c.want);
    } else {
      EXPECT_EQ(Sign(forward), c.want);
      EXPECT_EQ(Sign(backward), -c.want);
    }
  }
}

TEST(CompareStoredRows, RawDoublesOrderNaNLastAndZerosEqual) {
  HostTestScope host;
  // Its date type just provides a column with a slot of the right width; the values inserted into
  // it below are doubles.
  CTovDate slot8;  // an 8-byte slot, stored as a raw double
  ValuePool v;
  // The position in this list is the row number used below: 0 is NaN, 1 is -0, 2 is +0, 3 is -inf
  // and 4 is 1. The null appended after the loop becomes row 5.
  const std::vector<double> values = {kNaN, -0.0, 0.0, -kInf, 1.0};
  std::vector<std::vector<CTovData*>> rows;
  for (double d : values) rows.push_back({v.Make<CTovDouble>(d)});
  // A CTovDouble constructed without a value is null.
  rows.push_back({v.Make<CTovDouble>()});
  // The second argument lists the columns to turn into raw doubles, here column 0.
  TablePtr table = MakeTableWithRawDoubles({&slot8}, {0}, rows);
  ASSERT_TRUE(table);
  EXPECT_EQ(Sign(CompareRowsOf(*table, 0, 4, kOwn)), 1);   // NaN after 1
  EXPECT_EQ(Sign(CompareRowsOf(*table, 0, 0, kOwn)), 0);   // NaN equals itself
  EXPECT_EQ(Sign(CompareRowsOf(*table, 1, 2, kOwn)), 0);   // -0 equals +0
  EXPECT_EQ(Sign(CompareRowsOf(*table, 3, 1, kOwn)), -1);  // -inf before -0
  EXPECT_EQ(Sign(CompareRowsOf(*table, 5, 3, kOwn)), -1);  // null before -inf
}

TEST(CompareStoredRows, AnswersEqualWithoutAColumnRecord) {
  HostTestScope host;
  TablePtr table = tmptbl_test::MakeIntTable(1, {{1}, {2}});
  ASSERT_TRUE(table);
  const TempTableImpl* impl = TableAccess::Impl(*table);
  const unsigned char* a = RowDirAddress(impl->directory, 0);
  const unsigned char* b = RowDirAddress(impl->directory, 1);
  // Shows first that the two rows do differ in column 0, so the zeros expected below come from the
  // missing column record and not from equal data.
  EXPECT_LT(CompareStoredRows(impl->descriptor, a, b, 0, kOwn), 0);
  EXPECT_EQ(CompareStoredRows(impl->descriptor, a, b, 1, kOwn), 0);
  // Read as a signed 32-bit number this index is negative and would pass a signed "less than the
  // column count" test, so the bound has to be checked unsigned.
  EXPECT_EQ(CompareStoredRows(impl->descriptor, a, b, 0x80000000u, kOwn), 0);
  EXPECT_EQ(CompareStoredRows(nullptr, a, b, 0, kOwn), 0);
  CTovTTab empty;  // a state without columns
  EXPECT_EQ(CompareStoredRows(&empty, a, b, 0, kOwn), 0);
  // A class outside 1 to 9 (a projected packed column has none).
  impl->descriptor->state()->columns[0].storageClass = kNoStorageClass;
  // The rows still hold 1 and 2, so an answer of 0 means that the class was rejected before the
  // values were looked at.
  EXPECT_EQ(CompareStoredRows(impl->descriptor, a, b, 0, kOwn), 0);
  // The descriptor belongs to a table that is still alive, so the real class is put back before
  // the table is destroyed.
  impl->descriptor->state()->columns[0].storageClass = kClassPacked;
}

// The packed-value rule asks the host exactly this much, takes no memory,
// leaves the two prototypes holding the compared values, and lets a host
// code through.
TEST(CompareStoredRows, PackedValuesGoThroughBothPrototypes) {
  struct Case {
    const char* name;
    // An empty optional stands for a null value.
    std::optional<std::int64_t> left, right;
    int want;
    // Expected number of host calls. For 1 against 2 "greater" is asked and denied, then "equal"
    // is asked and denied, which leaves less. For 9 against 2 the first answer settles it, so
    // "equal" is not asked. With a null on either side the null checks decide and neither question
    // is asked.
    std::int64_t isGreater, isEqual;
  } cases[] = {
      {"less", 1, 2, -1, 1, 1},
      {"equal", 5, 5, 0, 1, 1},
      {"greater", 9, 2, 1, 1, 0},
      {"null first", std::nullopt, 2, -1, 0, 0},
      {"two nulls", std::nullopt, std::nullopt, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr table = tmptbl_test::MakeIntTable(1, {{c.left}, {c.right}});
    ASSERT_TRUE(table);
    const ColumnDesc& column = *TTabColumn(TableAccess::Impl(*table)->descriptor, 0);
    // Building the table calls the host too, so the counters are cleared right before the one
    // comparison they are meant to measure.
    host.ResetCounts();
    EXPECT_EQ(Sign(CompareRowsOf(*table, 0, 1, kOwn)), c.want);
    // One unpack and one null check per row. Both null checks are made even when the left value is
    // null already.
    EXPECT_EQ(host.Calls(HostOp::kUnpackFrom), 2);
    EXPECT_EQ(host.Calls(HostOp::kIsNull), 2);
    EXPECT_EQ(host.Calls(HostOp::kIsGreater), c.isGreater);
    EXPECT_EQ(host.Calls(HostOp::kIsEqual), c.isEqual);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
    // Runs after the counts have been checked, so the isNull calls made here cannot disturb them.
    // The cast holds because the table's column is an integer column.
    auto value = [](const CTovData* v) {
      const auto* i = static_cast<const CTovInteger*>(v);
      return i->isNull() == eTovTrue ? std::nullopt : std::optional<std::int64_t>(i->getValue());
    };
    // The left row must end up in the first prototype and the right row in the second. Unpacking
    // both into one object would overwrite the left value before it is compared.
    EXPECT_EQ(value(column.prototype), c.left);
    EXPECT_EQ(value(column.prototype2), c.right);
  }
  for (HostOp op : {HostOp::kUnpackFrom, HostOp::kIsNull, HostOp::kIsGreater}) {
    // The number of calls that succeed before the failure: 0 makes the first call throw, 1 the
    // second.
    for (std::int64_t successes : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(op) << " after " << successes);
      HostTestScope host;
      TablePtr table = tmptbl_test::MakeIntTable(1, {{1}, {2}});
      ASSERT_TRUE(table);
      // Armed after the table is built, so that the failure hits the comparison and not the
      // inserts.
      host.ThrowAfter(op, successes, 777);
      const int code = tmptbl_test::CodeOf([&] { CompareRowsOf(*table, 0, 1, kOwn); });
      // Comparing 1 with 2 unpacks twice and checks null twice, but asks "greater" once. Letting
      // one "greater" succeed therefore leaves nothing to throw, and the expected code is 0
      // instead of 777.
      EXPECT_EQ(code, host.InjectedThrows() == 1 ? 777 : 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Pools of hand-written slots: one column at offset 0, its variable part
// right after the fixed part.

using Row = std::vector<unsigned char>;

// Appends raw bytes in the machine's own byte order and without padding, so fields lie back to
// back as in a stored row. A double may land on an unaligned offset, as the time of a timestamp
// does at offset 6.
void Put(Row& row, const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  row.insert(row.end(), b, b + n);
}
void Put16(Row& row, std::uint16_t v) { Put(row, &v, 2); }
void Put32(Row& row, std::uint32_t v) { Put(row, &v, 4); }
void PutBits64(Row& row, std::uint64_t v) { Put(row, &v, 8); }
void PutF64(Row& row, double v) { Put(row, &v, 8); }
// Fills bytes that a stored value leaves unwritten. A rule that read them would be comparing A5
// bytes with real data, and slots ranked equal would come out different.
void PutPoison(Row& row, std::size_t n) { row.insert(row.end(), n, 0xA5); }

std::uint64_t BitsOf(double d) {
  std::uint64_t bits;
  // Copying the bytes keeps the exact pattern, including the sign of -0 and of a NaN, and avoids
  // reading a double through an integer pointer.
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

constexpr std::uint64_t kNullDouble = ~std::uint64_t{0};  // the 8-byte marker

// A value of a pool: its stored row and its rank (values of equal rank are
// equal; -1: no rank expected, only the order's consistency).
struct Entry {
  // Used in failure messages only; it need not be unique.
  std::string name;
  Row row;
  int rank;
};

// A descriptor of one column of `prototype`'s type; `storageClass` 1 turns
// a date column (an 8-byte slot) into a raw double column.
std::unique_ptr<CTovTTab> OneColumn(CTovData& prototype, std::uint16_t storageClass) {
  // Builds the descriptor from the prototype as for a real table, so the slot layout is the
  // production one and not a copy kept in this test.
  std::unique_ptr<CTovTTab> handle(new CTovTTab());
  CTovRow columns(1);
  columns[0].setData(&prototype);
  EXPECT_EQ(TTabBuild(columns, handle->state()), eTovTrue);
  // Overridden after the build, because the class derived from a date prototype is the date class.
  // Both use an 8-byte slot, so the layout stays valid.
  if (storageClass == kClassDouble) handle->state()->columns[0].storageClass = kClassDouble;
  // Catches a prototype that maps to another class than the pool's slots are written for. It is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(handle->state()->columns[0].storageClass, storageClass);
  return handle;
}

// Usage is Group() and then one or more Add() calls. Slots are listed from lowest to highest, so
// the position of a group is its expected rank.
struct Pool {
  // Takes ownership of `columnPrototype`, which callers create with new.
  Pool(const char* poolName, CTovData* columnPrototype, std::uint16_t storageClass)
      : name(poolName), prototype(columnPrototype), descriptor(OneColumn(*prototype, storageClass)) {}

  const char* name;
  // Must stay declared before `descriptor`: members are initialized in this order, and the
  // descriptor is built from *prototype.
  std::unique_ptr<CTovData> prototype;  // the column's type (text: its collation)
  std::unique_ptr<CTovTTab> descriptor;
  std::vector<Entry> entries;
  // Number of groups started so far; the current group has rank `ranks` - 1.
  int ranks = 0;

  // Starts the next group of equal values.
  Pool& Group() {
    // The first call makes the current rank 0. An Add before any Group would store -1 and so count
    // as unranked, which drops its rank check without an error.
    ++ranks;
    return *this;
  }
  Pool& Add(const std::string& entryName, Row row) {
    entries.push_back(Entry{entryName, std::move(row), ranks - 1});
    return *this;
  }
  Pool& AddUnranked(const std::string& entryName, Row row) {
    // Leaves `ranks` alone, so unranked entries can be added between groups without shifting later
    // ranks.
    entries.push_back(Entry{entryName, std::move(row), -1});
    return *this;
  }
};

// Checks every pair and triple of `pool` under `collation`: reflexive,
// antisymmetric in sign, transitive (for both < and <=), and, for ranked
// entries, the order of their ranks. Stops after a few failures.
void CheckTotalPreorder(const Pool& pool, TovULong collation) {
  SCOPED_TRACE(testing::Message() << pool.name << " collation " << collation);
  const std::size_t n = pool.entries.size();
  // Signs of all n * n comparisons, row a against row b at a * n + b. They are computed once, so
  // the triple loop below reads the table and does not call the comparison again.
  std::vector<int> s(n * n);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      s[a * n + b] = Sign(CompareStoredRows(pool.descriptor.get(), pool.entries[a].row.data(),
                                            pool.entries[b].row.data(), 0, collation));
    }
  }
  auto at = [&](std::size_t a, std::size_t b) { return s[a * n + b]; };
  auto name = [&](std::size_t a) { return pool.entries[a].name; };
  int failures = 0;
  // Records a failure and returns true from the fifth one on, which ends the check. It stands
  // behind && in each condition, so it runs only when that condition has failed.
  auto fail = [&](const std::string& what) {
    ADD_FAILURE() << what;
    return ++failures >= 5;
  };
  for (std::size_t a = 0; a < n; ++a) {
    if (at(a, a) != 0 && fail("not reflexive: " + name(a))) return;
    for (std::size_t b = 0; b < n; ++b) {
      // Covers both orders of the pair; comparing a with b must give the opposite sign of
      // comparing b with a.
      if (at(a, b) != -at(b, a) && fail("not antisymmetric: " + name(a) + ", " + name(b))) return;
      // Ranks are compared only when both entries have one. Equal ranks give Sign(0) = 0, so
      // members of one group must compare equal and not merely stay adjacent.
      const int ra = pool.entries[a].rank, rb = pool.entries[b].rank;
      if (ra >= 0 && rb >= 0 && at(a, b) != Sign(ra - rb) &&
          fail("out of rank: " + name(a) + ", " + name(b) + " gave " + std::to_string(at(a, b)))) {
        return;
      }
      // Triples matter only for a <= b and b <= c. The opposite directions are reached when the
      // loops visit the same entries in another order.
      if (at(a, b) > 0) continue;
      for (std::size_t c = 0; c < n; ++c) {
        if (at(b, c) > 0) continue;
        // If one of the two steps is strictly less, a must be strictly less than c. If both are
        // equal, a result above 0 fails here, and one below 0 fails at the mirrored triple c, b,
        // a.
        const bool strict = at(a, b) < 0 || at(b, c) < 0;
        if ((at(a, c) > 0 || (strict && at(a, c) == 0)) &&
            fail("not transitive: " + name(a) + ", " + name(b) + ", " + name(c))) {
          return;
        }
      }
    }
  }
}

// Takes the bit pattern and not a double, so that NaN payloads and the null marker reach the slot
// unchanged. Other pools use it for the first 8 bytes of their null slots.
Row RawDouble(std::uint64_t bits) {
  Row row;
  PutBits64(row, bits);
  return row;
}

Pool RawDoublePool() {
  Pool p("class 1", new CTovDate, kClassDouble);
  p.Group().Add("null", RawDouble(kNullDouble));
  p.Group().Add("-inf", RawDouble(BitsOf(-kInf)));
  p.Group().Add("-max", RawDouble(BitsOf(-DBL_MAX)));
  p.Group().Add("-1", RawDouble(BitsOf(-1.0)));
  // The smallest denormals must stay apart from zero, so the comparison may not flush them to 0 or
  // use a tolerance.
  p.Group().Add("-denormal", RawDouble(BitsOf(-DBL_TRUE_MIN)));
  p.Group().Add("-0", RawDouble(BitsOf(-0.0))).Add("+0", RawDouble(0));
  p.Group().Add("denormal", RawDouble(BitsOf(DBL_TRUE_MIN)));
  p.Group().Add("min", RawDouble(BitsOf(DBL_MIN)));
  p.Group().Add("1", RawDouble(BitsOf(1.0)));
  p.Group().Add("max", RawDouble(BitsOf(DBL_MAX)));
  p.Group().Add("inf", RawDouble(BitsOf(kInf)));
  // All of these are NaN and share the top rank, whatever their sign or payload. The last three
  // come close to the null marker, which is all 64 bits set: they match it in the low word, in the
  // high word, and in all bits but the lowest. A null test on one 32-bit half would move one of
  // them to the front.
  p.Group()
      .Add("quiet NaN", RawDouble(0x7FF8000000000000ull))
      .Add("negative NaN", RawDouble(0xFFF8000000000000ull))
      .Add("signalling NaN", RawDouble(0x7FF0000000000001ull))
      .Add("NaN, low word all ones", RawDouble(0x7FF80000FFFFFFFFull))
      .Add("NaN, high word all ones", RawDouble(0xFFFFFFFF00000000ull))
      .Add("NaN, all ones but one", RawDouble(0xFFFFFFFFFFFFFFFEull));
  return p;
}

Row YearMonth(std::uint32_t magnitude, std::uint32_t sign) {
  // An 8-byte slot: the magnitude at offset 0 and the sign at offset 4.
  Row row;
  Put32(row, magnitude);
  Put32(row, sign);
  return row;
}

Pool YearMonthPool() {
  Pool p("class 2", new CTovYM, kClassYearMonth);
  // A null has the marker in the magnitude. The sign is poison here and 1 in the next entry, so it
  // must not influence the null test or the order.
  Row nullPoison;
  Put32(nullPoison, kNullWord32);
  PutPoison(nullPoison, 4);
  p.Group().Add("null", nullPoison).Add("null, sign 1", YearMonth(kNullWord32, 1));
  p.Group().Add("-max", YearMonth(0xFFFFFFFEu, 1));
  // Among negatives the larger magnitude comes first: -5 is 5 with sign 1 and ranks before -3,
  // which is 3 with sign 1.
  p.Group().Add("-5", YearMonth(5, 1));
  p.Group().Add("-3", YearMonth(3, 1));
  p.Group().Add("-1", YearMonth(1, 1));
  // Zero has no sign, so all four sign words must give equal values; otherwise 0 with sign 1 would
  // fall between -1 and 0.
  p.Group()
      .Add("0", YearMonth(0, 0))
      .Add("0 sign 1", YearMonth(0, 1))
      .Add("0 sign 2", YearMonth(0, 2))
      .Add("0 sign ones", YearMonth(0, 0xFFFFFFFFu));
  // Sign 1 alone means negative. A rule that took every nonzero sign as negative would rank 1 with
  // sign 2 together with -1.
  p.Group()
      .Add("1", YearMonth(1, 0))
      .Add("1 sign 2", YearMonth(1, 2))
      .Add("1 sign ones", YearMonth(1, 0xFFFFFFFFu));
  p.Group().Add("3", YearMonth(3, 0)).Add("3 sign 2", YearMonth(3, 2));
  p.Group().Add("5", YearMonth(5, 0));
  p.Group().Add("max", YearMonth(0xFFFFFFFEu, 0)).Add("max sign 2", YearMonth(0xFFFFFFFEu, 2));
  return p;
}

Row DayTime(double magnitude, std::uint32_t sign) {
  // A 12-byte slot: the magnitude as a double at offset 0 and the sign at offset 8.
  Row row;
  PutF64(row, magnitude);
  Put32(row, sign);
  return row;
}

Pool DayTimePool() {
  Pool p("class 3", new CTovDT, kClassDayTime);
  // The marker fills the magnitude, and the sign word behind it is poison.
  Row null = RawDouble(kNullDouble);
  PutPoison(null, 4);
  p.Group().Add("null", null);
  p.Group().Add("-inf", DayTime(kInf, 1));
  p.Group().Add("-max", DayTime(DBL_MAX, 1));
  p.Group().Add("-3.25", DayTime(3.25, 1));
  p.Group().Add("-1.5", DayTime(1.5, 1));
  // The magnitude may be -0 and the sign may be 1, and each mix of the two is still zero.
  // Comparing bit patterns would split this group.
  p.Group()
      .Add("0", DayTime(0, 0))
      .Add("0 sign 1", DayTime(0, 1))
      .Add("-0 sign 1", DayTime(-0.0, 1))
      .Add("-0 sign 0", DayTime(-0.0, 0))
      .Add("0 sign 2", DayTime(0, 2));
  p.Group().Add("1.5", DayTime(1.5, 0)).Add("1.5 sign 2", DayTime(1.5, 2));
  p.Group().Add("3.25", DayTime(3.25, 0));
  p.Group().Add("max", DayTime(DBL_MAX, 0));
  p.Group().Add("inf", DayTime(kInf, 0)).Add("inf sign 2", DayTime(kInf, 2));
  // Magnitudes no host value holds: still one consistent order.
  p.AddUnranked("NaN sign 1", DayTime(kNaN, 1))
      .AddUnranked("NaN sign 0", DayTime(kNaN, 0))
      .AddUnranked("-1.5 sign 0", DayTime(-1.5, 0))
      .AddUnranked("-1.5 sign 1", DayTime(-1.5, 1));
  return p;
}

Row Date(std::uint32_t major, std::uint16_t minor, std::uint16_t unused) {
  // An 8-byte slot: the 4-byte major word, the 2-byte minor word and 2 unused bytes.
  Row row;
  Put32(row, major);
  Put16(row, minor);
  Put16(row, unused);
  return row;
}

Pool DatePool() {
  Pool p("class 4", new CTovDate, kClassDate);
  p.Group().Add("null", Date(kNullWord32, kNullWord16, kNullWord16));
  p.Group().Add("0/0", Date(0, 0, 0));
  p.Group().Add("0/1", Date(0, 1, 0xA5A5));
  p.Group().Add("1/0", Date(1, 0, 0));
  // The minor word is month * 32 + day: December 31 is 12 * 32 + 31 = 415 and January 1 is 33. The
  // year 2001 still ranks later, because the major word is compared first. The unused bytes differ
  // between these two entries and must not count.
  p.Group()
      .Add("2000-12-31", Date(2000, 12 * 32 + 31, 0))
      .Add("2000-12-31, unused set", Date(2000, 12 * 32 + 31, 0xA5A5));
  p.Group().Add("2001-01-01", Date(2001, 1 * 32 + 1, 0));
  p.Group().Add("max/ffff", Date(0xFFFFFFFEu, 0xFFFF, 0xFFFF));
  // An all-ones major word is not yet a null. With the rest of the slot not all ones as well, it
  // ranks as the highest date, so the null test has to look beyond the first word.
  p.Group().Add("ones/0", Date(0xFFFFFFFFu, 0, 0xFFFF));
  p.Group().Add("ones/ffff, unused set", Date(0xFFFFFFFFu, 0xFFFF, 0xA5A5));
  return p;
}

// A zone: magnitude and sign, or the marker and 4 bytes never written.
void PutZone(Row& row, bool zone, double magnitude, std::uint32_t sign) {
  // Both branches write 12 bytes, so the slot has the same size with and without a zone.
  if (zone) {
    PutF64(row, magnitude);
    Put32(row, sign);
  } else {
    PutBits64(row, kNullDouble);
    PutPoison(row, 4);
  }
}

Row Time(double timeOfDay, bool zone, double zoneMagnitude, std::uint32_t zoneSign) {
  // A 20-byte slot: the time of day at offset 0 and the zone at offset 8.
  Row row;
  PutF64(row, timeOfDay);
  PutZone(row, zone, zoneMagnitude, zoneSign);
  return row;
}

Pool TimePool() {
  Pool p("class 5", new CTovTime, kClassTime);
  Row null = RawDouble(kNullDouble);
  // The marker sits in the time of day; the 12 zone bytes behind it are poison.
  PutPoison(null, 12);
  p.Group().Add("null", null);
  p.Group().Add("-inf", Time(-kInf, false, 0, 0));
  p.Group().Add("-1", Time(-1, true, 60, 1));
  // The zone takes no part in the order. No zone, +3600 and -3600 seconds are equal, and the
  // stored time of day is not shifted by the zone before comparing.
  p.Group()
      .Add("0", Time(0, false, 0, 0))
      .Add("-0 zone +1h", Time(-0.0, true, 3600, 0))
      .Add("0 zone -1h", Time(0, true, 3600, 1));
  p.Group().Add("1.5", Time(1.5, false, 0, 0)).Add("1.5 zone -14h", Time(1.5, true, 50400, 1));
  p.Group().Add("86399.5", Time(86399.5, true, 0, 0));
  p.Group().Add("inf", Time(kInf, false, 0, 0));
  p.Group().Add("NaN", Time(kNaN, false, 0, 0)).Add("-NaN zone", Time(-kNaN, true, 1, 1));
  return p;
}

Row Stamp(std::uint32_t major, std::uint16_t minor, double timeOfDay, bool zone, double zoneMagnitude) {
  // A 26-byte slot: the major word at 0, the minor word at 4, the time of day at 6 and the zone at
  // 14. The zone sign is fixed at 1, as the zone does not affect the order.
  Row row;
  Put32(row, major);
  Put16(row, minor);
  PutF64(row, timeOfDay);
  PutZone(row, zone, zoneMagnitude, 1);
  return row;
}

Pool TimestampPool() {
  Pool p("class 6", new CTovTimestamp, kClassTimestamp);
  Row null = RawDouble(kNullDouble);
  // The 8-byte marker runs over both date words and the first 2 bytes of the time, which leaves 26
  // - 8 = 18 bytes of poison.
  PutPoison(null, 18);
  p.Group().Add("null", null);
  p.Group().Add("0/0 0", Stamp(0, 0, 0, false, 0));
  // 33 is 1 * 32 + 1, so 2000/33 is 1 January 2000.
  p.Group().Add("2000/33 -1", Stamp(2000, 33, -1, false, 0));
  p.Group().Add("2000/33 0", Stamp(2000, 33, 0, false, 0)).Add("-0 zone", Stamp(2000, 33, -0.0, true, 3600));
  p.Group().Add("2000/33 1.5", Stamp(2000, 33, 1.5, true, 60)).Add("2h", Stamp(2000, 33, 1.5, true, 7200));
  p.Group().Add("2000/33 NaN", Stamp(2000, 33, kNaN, false, 0)).Add("-NaN", Stamp(2000, 33, -kNaN, false, 0));
  p.Group().Add("2000/34 0", Stamp(2000, 34, 0, false, 0));
  // The date words decide before the time is looked at: even -inf in 2001 comes after a NaN time
  // in 2000.
  p.Group().Add("2001/0 -inf", Stamp(2001, 0, -kInf, false, 0));
  p.Group().Add("ones/0 0", Stamp(0xFFFFFFFFu, 0, 0, false, 0));
  return p;
}

Row Text(const std::u16string& text) {
  Row row;
  Put16(row, 2);  // the text right after the 2-byte slot
  for (char16_t c : text) Put16(row, c);
  // The text ends with a zero code unit; no length is stored.
  Put16(row, 0);
  return row;
}

// Under the case-insensitive collation, groups ascending.
Pool TextPool() {
  // The collation is given to the prototype, because the slots hold bare code units and nothing
  // about how to compare them.
  Pool p("class 7", new CTovChar(u"", kTovCollationCaseInsensitive), kClassChar);
  Row null;
  Put16(null, kNullWord16);
  p.Group().Add("null", null);
  p.Group().Add("empty", Text(u""));
  p.Group().Add("1", Text(u"1"));
  p.Group().Add("[", Text(u"["));  // between 'Z' and 'a': case folding decides
  p.Group().Add("_", Text(u"_"));
  p.Group().Add("a", Text(u"a")).Add("A", Text(u"A"));
  p.Group().Add("ab", Text(u"ab")).Add("aB", Text(u"aB")).Add("Ab", Text(u"Ab")).Add("AB", Text(u"AB"));
  p.Group().Add("b", Text(u"b")).Add("B", Text(u"B"));
  p.Group().Add("z", Text(u"z")).Add("Z", Text(u"Z"));
  // Sharp s is U+00DF. E acute is stored as U+00C9, below it, but folds to U+00E9 and must
  // therefore rank above it.
  p.Group().Add("sharp s", Text(u"\u00df"));
  p.Group().Add("e acute", Text(u"\u00e9")).Add("E acute", Text(u"\u00c9"));
  // The capital is U+0178, outside Latin-1, but folds to U+00FF. It must rank before U+0100
  // although its own code is higher.
  p.Group().Add("y diaeresis", Text(u"\u00ff")).Add("Y diaeresis", Text(u"\u0178"));
  p.Group().Add("A macron", Text(u"\u0100"));
  return p;
}

Row Bits(const std::string& digits, unsigned char strayBits) {
  // Rounds the bit count up to whole bytes and fills them from the highest bit down: "101" gives
  // one byte, A0. No digits give no bytes at all.
  Row bytes((digits.size() + 7) / 8, 0);
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (digits[k] == '1') bytes[k / 8] |= static_cast<unsigned char>(0x80 >> (k % 8));
  }
  // Sets extra bits in the last byte after the digits are packed: "1" with stray 01 is stored as
  // 81 while the bit count stays 1.
  if (!bytes.empty()) bytes.back() |= strayBits;
  Row row;
  Put16(row, 8);  // the bytes right after the 8-byte slot
  // The byte count and the bit count are both stored; the bit count tells "1" from "10", which
  // both pack to the byte 80.
  Put16(row, static_cast<std::uint16_t>(bytes.size()));
  Put16(row, static_cast<std::uint16_t>(digits.size()));
  PutPoison(row, 2);
  row.insert(row.end(), bytes.begin(), bytes.end());
  return row;
}

// Bit strings of 0 to 17 bits in four patterns each; ranked by their digits
// (of two strings that agree on the shorter one's length, the shorter first).
Pool BitsPool() {
  Pool p("class 8", new CTovBitString, kClassBits);
  Row null;
  Put32(null, kNullWord32);
  PutPoison(null, 4);
  std::vector<std::string> digits;
  for (std::size_t n = 0; n <= 17; ++n) {
    std::string zeros(n, '0'), ones(n, '1'), alternating, shifted;
    for (std::size_t k = 0; k < n; ++k) {
      alternating += k % 2 == 0 ? '1' : '0';
      shifted += k % 3 == 2 ? '1' : '0';
    }
    for (const std::string& d : {zeros, ones, alternating, shifted}) {
      // Short patterns coincide: at length 0 all four are empty, and at length 1 they are just "0"
      // and "1". A duplicate would get a second rank although its slot is identical, and the rank
      // check would fail.
      if (std::find(digits.begin(), digits.end(), d) == digits.end()) digits.push_back(d);
    }
  }
  std::vector<std::string> sorted = digits;
  // The order of std::string on '0' and '1' is the wanted one: the first differing digit decides,
  // and a prefix comes before the longer string. It serves as a reference computed without the
  // packed bytes.
  std::sort(sorted.begin(), sorted.end());
  p.Group().Add("null", null);
  for (const std::string& d : sorted) p.Group().Add("'" + d + "'", Bits(d, 0));
  // Stray bits past the bit count: no value writes them; still one order.
  p.AddUnranked("'1' stray", Bits("1", 0x01)).AddUnranked("'101' stray", Bits("101", 0x1F));
  return p;
}

Row Packed(const CTovData& value) {
  Row row;
  Put16(row, 4);  // the packed value right after the 4-byte slot
  // The buffer is sized by the value itself and must be attached to the pack before the value is
  // written. The check below confirms that both calls agree on the size.
  Row bytes(value.packValueSize());
  CTovObjPack pack;
  pack.setBuffer(bytes.data(), bytes.size());
  EXPECT_EQ(value.packValueTo(pack), bytes.size());
  Put16(row, static_cast<std::uint16_t>(bytes.size()));
  row.insert(row.end(), bytes.begin(), bytes.end());
  return row;
}

// Stores bytes exactly as given, for encodings of a value that differ from the one Packed
// produces.
Row PackedBytes(const Row& bytes) {
  Row row;
  Put16(row, 4);
  Put16(row, static_cast<std::uint16_t>(bytes.size()));
  row.insert(row.end(), bytes.begin(), bytes.end());
  return row;
}

Pool IntegerPool() {
  Pool p("class 9 integer", new CTovInteger, kClassPacked);
  // Does not start a group, so each new value needs a Group() call first and another form of the
  // same value is added without one.
  auto add = [&](const char* name, std::int64_t v) { p.Add(name, Packed(CTovInteger(v))); };
  p.Group().Add("null", Packed(CTovInteger()));
  p.Group();
  add("min", INT64_MIN);
  p.Group();
  add("-129", -129);
  p.Group();
  add("-128", -128);
  p.Group();
  add("-1", -1);
  p.Group();
  add("0", 0);
  // The same number in a wider encoding must rank equal, which holds only if values are compared
  // after unpacking and not byte by byte.
  p.Add("0 in eight bytes", PackedBytes({8, 0, 0, 0, 0, 0, 0, 0, 0}));
  p.Group();
  add("1", 1);
  p.Group();
  add("127", 127);
  p.Group();
  add("128", 128);
  // The first byte gives the number of bytes that follow, lowest byte first: 80 00 00 00 is 128.
  p.Add("128 in four bytes", PackedBytes({4, 0x80, 0, 0, 0}));
  p.Group();
  add("2^40", std::int64_t{1} << 40);
  p.Group();
  add("max", INT64_MAX);
  return p;
}

Pool DoublePool() {
  Pool p("class 9 double", new CTovDouble, kClassPacked);
  auto add = [&](const char* name, double v) { p.Add(name, Packed(CTovDouble(v))); };
  p.Group().Add("null", Packed(CTovDouble()));
  // Each inner list is one group of equal values, from lowest to highest; the two zeros share a
  // group, and so do the two NaNs.
  const std::vector<std::vector<std::pair<const char*, double>>> groups = {
      {{"-inf", -kInf}}, {{"-max", -DBL_MAX}}, {{"-1", -1.0}}, {{"-denormal", -DBL_TRUE_MIN}},
      {{"-0", -0.0}, {"+0", 0.0}}, {{"denormal", DBL_TRUE_MIN}}, {{"1", 1.0}}, {{"max", DBL_MAX}},
      {{"inf", kInf}}, {{"NaN", kNaN}, {"-NaN", -kNaN}}};
  for (const auto& group : groups) {
    p.Group();
    for (const auto& [name, value] : group) add(name, value);
  }
  // The exponent bits are all set and the mantissa is not zero, so this is a NaN with another
  // payload. It is added without a new group and must equal the NaNs already there.
  Row otherNaN = {0x01};
  PutBits64(otherNaN, 0xFFF0000000000001ull);
  p.Add("NaN packed with a payload", PackedBytes(otherNaN));
  return p;
}

TEST(CompareStoredRows, EveryPoolIsOneTotalPreorderInRankOrder) {
  HostTestScope host;
  {
    std::vector<Pool> pools;
    // A Pool owns its prototype and descriptor through unique pointers, so it is moved into the
    // vector and cannot be copied.
    pools.push_back(RawDoublePool());
    pools.push_back(YearMonthPool());
    pools.push_back(DayTimePool());
    pools.push_back(DatePool());
    pools.push_back(TimePool());
    pools.push_back(TimestampPool());
    pools.push_back(BitsPool());
    pools.push_back(IntegerPool());
    pools.push_back(DoublePool());
    for (const Pool& pool : pools) CheckTotalPreorder(pool, kOwn);
  }
}

TEST(CompareStoredRows, TextPoolUnderEveryCollation) {
  HostTestScope host;
  {
    Pool ci = TextPool();  // the column's own collation folds case
    CheckTotalPreorder(ci, kOwn);
    CheckTotalPreorder(ci, kTovCollationCaseInsensitive);
    // Binary and unknown collations order differently: no ranks, only the
    // order's consistency.
    for (Entry& e : ci.entries) e.rank = -1;
    // In binary order 'A' is 0x41, '[' is 0x5B and 'a' is 0x61, so '[' falls between two entries
    // that shared one rank under case folding.
    CheckTotalPreorder(ci, kTovCollationBinary);
    CheckTotalPreorder(ci, 77);
  }
}

// ---------------------------------------------------------------------------
// NaN, -0 and +0 through a sort.

// The order class of a double read back (NaN last, -0 with +0), for runs.
int DoubleClass(const std::optional<double>& d) {
  // The order of the tests matters. NaN fails all comparisons and would reach the last line as an
  // ordinary positive number, and zero is below DBL_MIN in magnitude and would count as a
  // denormal.
  if (!d) return -1000;
  if (std::isnan(*d)) return 1000;
  if (*d == 0) return 0;
  if (std::isinf(*d)) return *d < 0 ? -3 : 3;
  if (std::fabs(*d) < DBL_MIN) return *d < 0 ? -1 : 1;
  // All normal numbers of one sign share a class. That works while the test data has 1.0 and -1.0
  // as its only ones; adding 2.0 would need a class of its own, or two runs would look like one.
  return *d < 0 ? -2 : 2;
}

std::optional<double> ReadDouble(CTovTempTable& table, int column) {
  CTovDouble out;
  // Reads from the table's current row. A failed read and a null both come back as an empty
  // optional.
  if (table.getColumn(column, &out) != eTovTrue || out.isNull() == eTovTrue) return std::nullopt;
  return out.getValue();
}

TEST(CompareStoredRows, NaNAndZerosSortIntoTheSameRunsWhateverTheInputOrder) {
  // Column 0 packed (the host's double), column 1 a raw double.
  const std::vector<std::optional<double>> values = {
      std::nullopt, kNaN, -0.0, 0.0, kNaN, 1.0,    -kInf, kInf,         -0.0,
      kNaN,         -1.0, 0.0,  std::nullopt, DBL_TRUE_MIN, 1.0, -kNaN, 0.0};
  // The expected result is derived from the classes alone, without using the comparison under
  // test.
  std::vector<int> classes;
  for (const auto& v : values) classes.push_back(DoubleClass(v));
  std::sort(classes.begin(), classes.end());
  std::vector<TovLong> wantMarks;
  for (std::size_t p = 0; p < classes.size(); ++p) {
    // A mark belongs to the last row of each run. The 17 values give runs of 2 nulls, 1 -inf, 1
    // -1, 5 zeros, 1 denormal, 2 ones, 1 inf and 4 NaNs, so the marks are 1, 2, 3, 8, 9, 11, 12
    // and 16.
    if (p + 1 == classes.size() || classes[p] != classes[p + 1]) wantMarks.push_back(static_cast<TovLong>(p));
  }
  const auto last = static_cast<TovLong>(values.size()) - 1;

  // A fixed seed makes a failing round repeatable. Each round shuffles the result of the one
  // before, so a given round depends on all earlier ones.
  std::mt19937 rng(53);
  std::vector<std::optional<double>> input = values;
  for (int round = 0; round < 60; ++round) {
    std::shuffle(input.begin(), input.end(), rng);
    for (int column : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "seed 53 round " << round << " column " << column);
      HostTestScope host;
      CTovDouble packedProto;
      CTovDate rawProto;  // an 8-byte slot, stored as a raw double
      ValuePool v;
      std::vector<std::vector<CTovData*>> rows;
      for (const auto& d : input) {
        // One value object fills both columns, so the packed and the raw column hold the same data
        // and must sort into the same runs.
        CTovData* value = d ? v.Make<CTovDouble>(*d) : v.Make<CTovDouble>();
        rows.push_back({value, value});
      }
      TablePtr table = MakeTableWithRawDoubles({&packedProto, &rawProto}, {1}, rows);
      ASSERT_TRUE(table);
      // The sort key is the column under test; the other column just travels along.
      auto keys = MakeCriteria({Key{static_cast<std::uint32_t>(column)}});
      ASSERT_EQ(table->initSort(*keys, eTovSortGroupsSearchable), eTovTrue);
      EXPECT_EQ(table->utl_WaveOrderH(4, 0, last), 0);  // the two nulls
      EXPECT_EQ(MarkedRows(*table), wantMarks);
      std::vector<int> got;
      for (bool ok = table->First() == eTovTrue; ok; ok = table->Next() == eTovTrue) {
        got.push_back(DoubleClass(ReadDouble(*table, column)));
      }
      // Classes are compared and not the doubles themselves: a NaN does not equal itself, and
      // within the zero run -0 and +0 may come in either order.
      EXPECT_EQ(got, classes);
    }
  }
}

}  // namespace
}  // namespace tmptbl
