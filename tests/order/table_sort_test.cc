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
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "order/criteria_access.h"
#include "order/order_access.h"
#include "order/table_fixture.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::CriteriaPtr;
using tmptbl_test::Dir;
using tmptbl_test::EntriesPastEnd;
using tmptbl_test::Impl;
using tmptbl_test::IntRow;
using tmptbl_test::IntRows;
using tmptbl_test::Key;
using tmptbl_test::Keys;
using tmptbl_test::KeysOf;
using tmptbl_test::MakeCriteria;
using tmptbl_test::MakeIntTable;
using tmptbl_test::MakeTableWithRawDoubles;
using tmptbl_test::MarkedRows;
using tmptbl_test::ReadIntRow;
using tmptbl_test::ReadIntRows;
using tmptbl_test::RowAddresses;
using tmptbl_test::SamePermutation;
using tmptbl_test::SetMarks;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

using Positions = std::vector<TovLong>;

constexpr TovULong kOwn = CTovOrderCriterias::kColumnCollation;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs `call`, giving the int code it throws (0 when none) and its result.
template <typename F>
int CodeOf(F&& call, int* result = nullptr) {
  try {
    const int r = static_cast<int>(call());
    if (result != nullptr) *result = r;
    return 0;
  } catch (int code) {
    return code;
  }
}

// ---------------------------------------------------------------------------
// The model: decoded cells, their order under a criterion, rows under keys.

enum class Type { kInteger, kDouble, kRawDouble, kText, kTextCi, kBits, kDate, kTime, kTimestamp, kYm, kDt };
constexpr Type kTypes[] = {Type::kInteger, Type::kDouble, Type::kRawDouble, Type::kText,
                           Type::kTextCi,  Type::kBits,   Type::kDate,      Type::kTime,
                           Type::kTimestamp, Type::kYm,   Type::kDt};
constexpr int kTypeCount = static_cast<int>(std::size(kTypes));

// A value as read back: integers, months and date words in `whole` and
// `minor`, doubles, times of day and seconds in `real`, text and bit digits
// in `text`.
struct Cell {
  bool null = true;
  std::int64_t whole = 0;
  std::uint32_t minor = 0;
  double real = 0;
  std::u16string text;
};
using ModelRow = std::vector<Cell>;

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Doubles: NaN after every number and equal to NaN; -0 equal to +0.
int OrderReal(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) - std::isnan(b);
  return Order(a, b);
}

std::u16string Folded(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
  }
  return s;
}

// Ascending, nulls first, as the table must order column cells of `type`.
int OrderCells(Type type, const Cell& a, const Cell& b, TovULong collation) {
  if (a.null || b.null) return Order(!a.null, !b.null);
  switch (type) {
    case Type::kInteger:
    case Type::kYm:
      return Order(a.whole, b.whole);
    case Type::kDouble:
    case Type::kRawDouble:
    case Type::kTime:
    case Type::kDt:
      return OrderReal(a.real, b.real);
    case Type::kText:
    case Type::kTextCi: {
      const TovULong own = type == Type::kTextCi ? kTovCollationCaseInsensitive : kTovCollationBinary;
      const TovULong c = collation == kOwn ? own : collation;
      if (c == kTovCollationCaseInsensitive) return Order(Folded(a.text), Folded(b.text));
      return Order(a.text, b.text);
    }
    case Type::kBits:
      return Order(a.text, b.text);  // digit strings: a prefix sorts first
    case Type::kDate:
      return a.whole != b.whole ? Order(a.whole, b.whole) : Order(a.minor, b.minor);
    case Type::kTimestamp:
      if (a.whole != b.whole) return Order(a.whole, b.whole);
      return a.minor != b.minor ? Order(a.minor, b.minor) : OrderReal(a.real, b.real);
  }
  return 0;
}

// Rows under `keys` (each column's type in `types`): the first differing
// key decides, reversed when descending.
int OrderRows(const std::vector<Type>& types, const Keys& keys, const ModelRow& a, const ModelRow& b) {
  for (const Key& k : keys) {
    const int r = OrderCells(types[k.column], a[k.column], b[k.column], k.collation);
    if (r != 0) return k.direction == eTovDescending ? -r : r;
  }
  return 0;
}

// A row as bytes, for comparing the multisets of rows before and after.
std::string Serialized(const ModelRow& row) {
  std::string s;
  for (const Cell& c : row) {
    s.push_back(c.null ? 'n' : 'v');
    s.append(reinterpret_cast<const char*>(&c.whole), sizeof c.whole);
    s.append(reinterpret_cast<const char*>(&c.minor), sizeof c.minor);
    const double real = std::isnan(c.real) ? kNaN : c.real;
    s.append(reinterpret_cast<const char*>(&real), sizeof real);
    s.append(reinterpret_cast<const char*>(c.text.data()), c.text.size() * 2);
    s.push_back('|');
  }
  return s;
}

bool SameRows(const std::vector<ModelRow>& a, const std::vector<ModelRow>& b) {
  std::vector<std::string> sa, sb;
  for (const ModelRow& r : a) sa.push_back(Serialized(r));
  for (const ModelRow& r : b) sb.push_back(Serialized(r));
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  return sa == sb;
}

// What a reporting group-wise sort of the whole table leaves, given its
// rows afterwards: the run-end marks and the first duplicate run.
struct RunModel {
  Positions marks;
  TovLong firstDuplicate;
};

RunModel RunsOf(const std::vector<Type>& types, const Keys& keys, const std::vector<ModelRow>& rows) {
  RunModel m{{}, static_cast<TovLong>(rows.size())};
  for (std::size_t p = 0; p < rows.size(); ++p) {
    const bool end = p + 1 == rows.size() || OrderRows(types, keys, rows[p], rows[p + 1]) != 0;
    if (end) {
      m.marks.push_back(static_cast<TovLong>(p));
    } else if (m.firstDuplicate == static_cast<TovLong>(rows.size())) {
      m.firstDuplicate = static_cast<TovLong>(p);
    }
  }
  return m;
}

// ---------------------------------------------------------------------------
// Random tables of every column type.

CTovData* Prototype(ValuePool& v, Type type) {
  switch (type) {
    case Type::kInteger: return v.Make<CTovInteger>();
    case Type::kDouble: return v.Make<CTovDouble>();
    case Type::kRawDouble: return v.Make<CTovDate>();  // an 8-byte slot, made class 1
    case Type::kText: return v.Text(u"", kTovCollationBinary);
    case Type::kTextCi: return v.Text(u"", kTovCollationCaseInsensitive);
    case Type::kBits: return v.Make<CTovBitString>();
    case Type::kDate: return v.Make<CTovDate>();
    case Type::kTime: return v.Make<CTovTime>();
    case Type::kTimestamp: return v.Make<CTovTimestamp>();
    case Type::kYm: return v.Make<CTovYM>();
    case Type::kDt: return v.Make<CTovDT>();
  }
  return nullptr;
}

template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& choices) {
  return choices[rng() % choices.size()];
}

void RandomZone(std::mt19937& rng, CTovTime& time) {
  switch (rng() % 3) {
    case 0: time.setZoneNull(); break;
    case 1: time.setZone(3600, 0); break;
    default: time.setZone(1800, 1); break;
  }
}

// A random value of `type` from a small domain (so that keys tie), null one
// time in eight. Text from "aAbB1", bits of 0 to 4 bits.
CTovData* RandomValue(ValuePool& v, Type type, std::mt19937& rng) {
  const bool null = rng() % 8 == 0;
  const std::vector<double> reals = {-kInf, -2.5, -0.0, 0.0, 1.5, kInf, kNaN};
  switch (type) {
    case Type::kInteger:
      if (null) return v.Make<CTovInteger>();
      return v.Int(Pick(rng, std::vector<std::int64_t>{INT64_MIN, -3, -1, 0, 0, 2, 3, INT64_MAX}));
    case Type::kDouble:
    case Type::kRawDouble:
      return null ? v.Make<CTovDouble>() : v.Make<CTovDouble>(Pick(rng, reals));
    case Type::kText:
    case Type::kTextCi: {
      if (null) return v.Make<CTovChar>();
      std::u16string s;
      for (unsigned n = rng() % 3; n > 0; --n) s.push_back(u"aAbB1"[rng() % 5]);
      return v.Text(s);
    }
    case Type::kBits: {
      if (null) return v.Make<CTovBitString>();
      unsigned char byte = static_cast<unsigned char>(rng() & 0xF0);
      return v.Make<CTovBitString>(&byte, static_cast<TovULong>(rng() % 5));
    }
    case Type::kDate:
      if (null) return v.Make<CTovDate>();
      return v.Make<CTovDate>(Pick(rng, std::vector<int>{1999, 2000}), Pick(rng, std::vector<int>{1, 12}),
                              Pick(rng, std::vector<int>{1, 31}));
    case Type::kTime: {
      auto* t = v.Make<CTovTime>(Pick(rng, std::vector<double>{0, 1.5, 3600}));
      RandomZone(rng, *t);
      if (null) t->setNull();
      return t;
    }
    case Type::kTimestamp: {
      CTovTime time(Pick(rng, std::vector<double>{0, 1.5}));
      RandomZone(rng, time);
      auto* ts = v.Make<CTovTimestamp>(CTovDate(2000, 1, 1 + static_cast<int>(rng() % 2)), time);
      if (null) ts->setNull();
      return ts;
    }
    case Type::kYm:
      if (null) return v.Make<CTovYM>();
      return v.Make<CTovYM>(Pick(rng, std::vector<TovULong>{0, 1, 3}), static_cast<TovULong>(rng() % 2));
    case Type::kDt:
      if (null) return v.Make<CTovDT>();
      return v.Make<CTovDT>(Pick(rng, std::vector<double>{0, 1.5, 3}), static_cast<TovULong>(rng() % 2));
  }
  return nullptr;
}

// Column `column` of the current row read into a `T`; `fill` copies a
// non-null value into the cell.
template <typename T, typename F>
Cell Read(CTovTempTable& table, int column, F&& fill) {
  Cell c;
  T v;
  if (table.getColumn(column, &v) == eTovTrue && v.isNull() != eTovTrue) {
    c.null = false;
    fill(v, c);
  }
  return c;
}

std::u16string Digits(const CTovBitString& v) {
  std::u16string digits;
  for (TovULong k = 0; k < v.bitLength(); ++k) {
    digits.push_back((v.Bytes()[k / 8] & (0x80 >> (k % 8))) != 0 ? u'1' : u'0');
  }
  return digits;
}

Cell ReadCell(CTovTempTable& table, int column, Type type) {
  switch (type) {
    case Type::kInteger:
      return Read<CTovInteger>(table, column, [](const CTovInteger& v, Cell& c) { c.whole = v.getValue(); });
    case Type::kDouble:
    case Type::kRawDouble:
      return Read<CTovDouble>(table, column, [](const CTovDouble& v, Cell& c) { c.real = v.getValue(); });
    case Type::kText:
    case Type::kTextCi:
      return Read<CTovChar>(table, column, [](const CTovChar& v, Cell& c) { c.text = v.Text().c_str(); });
    case Type::kBits:
      return Read<CTovBitString>(table, column, [](const CTovBitString& v, Cell& c) { c.text = Digits(v); });
    case Type::kDate:
      return Read<CTovDate>(table, column, [](const CTovDate& v, Cell& c) {
        c.whole = v.getMajor();
        c.minor = v.getMinor();
      });
    case Type::kTime:
      return Read<CTovTime>(table, column, [](const CTovTime& v, Cell& c) { c.real = v.getTimeOfDay(); });
    case Type::kTimestamp:
      return Read<CTovTimestamp>(table, column, [](const CTovTimestamp& v, Cell& c) {
        c.whole = v.DatePart().getMajor();
        c.minor = v.DatePart().getMinor();
        c.real = v.TimePart().getTimeOfDay();
      });
    case Type::kYm:
      return Read<CTovYM>(table, column, [](const CTovYM& v, Cell& c) { c.whole = v.Months(); });
    case Type::kDt:
      return Read<CTovDT>(table, column, [](const CTovDT& v, Cell& c) { c.real = v.Seconds(); });
  }
  return Cell{};
}

std::vector<ModelRow> ReadModelRows(CTovTempTable& table, const std::vector<Type>& types) {
  std::vector<ModelRow> rows;
  for (bool ok = table.First() == eTovTrue; ok; ok = table.Next() == eTovTrue) {
    ModelRow row;
    for (int k = 0; k < static_cast<int>(types.size()); ++k) row.push_back(ReadCell(table, k, types[k]));
    rows.push_back(row);
  }
  return rows;
}

// One to `most` random keys: the first on `first`, the rest anywhere, in
// either direction, text keys under the column's own, binary or
// case-insensitive collation.
Keys RandomKeys(std::mt19937& rng, std::uint32_t first, unsigned most) {
  Keys keys;
  const unsigned n = 1 + static_cast<unsigned>(rng() % most);
  for (unsigned k = 0; k < n; ++k) {
    Key key{k == 0 ? first : static_cast<std::uint32_t>(rng() % kTypeCount)};
    key.direction = rng() % 2 == 0 ? eTovAscending : eTovDescending;
    key.collation = Pick(rng, std::vector<TovULong>{kOwn, kTovCollationBinary, kTovCollationCaseInsensitive});
    keys.push_back(key);
  }
  return keys;
}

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
std::vector<ModelRow> CheckSorted(CTovTempTable& table, const std::vector<Type>& types, const Keys& keys,
                                  const std::vector<ModelRow>& before, TovLong result) {
  std::vector<ModelRow> after = ReadModelRows(table, types);
  EXPECT_TRUE(SameRows(before, after));
  for (std::size_t p = 0; p + 1 < after.size(); ++p) {
    if (OrderRows(types, keys, after[p], after[p + 1]) > 0) {
      ADD_FAILURE() << "rows " << p << " and " << p + 1 << " out of order";
      break;
    }
  }
  const RunModel want = RunsOf(types, keys, after);
  EXPECT_EQ(MarkedRows(table), want.marks);
  EXPECT_EQ(result, want.firstDuplicate);
  return after;
}

TEST(TableSort, MultiKeySortsMatchAReferenceSortOnEveryColumnType) {
  constexpr unsigned kSeed = 8093;
  std::mt19937 rng(kSeed);
  const std::vector<Type> types(std::begin(kTypes), std::end(kTypes));
  for (int round = 0; round < 3 * kTypeCount; ++round) {
    HostTestScope host;
    ValuePool v;
    std::vector<CTovData*> prototypes;
    for (Type t : types) prototypes.push_back(Prototype(v, t));
    const int n = 40 + static_cast<int>(rng() % 160);
    std::vector<std::vector<CTovData*>> rows(static_cast<std::size_t>(n));
    for (auto& row : rows) {
      for (Type t : types) row.push_back(RandomValue(v, t, rng));
    }
    const Keys first = RandomKeys(rng, static_cast<std::uint32_t>(round % kTypeCount), 3);
    const Keys second = RandomKeys(rng, static_cast<std::uint32_t>(rng() % kTypeCount), 2);
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " round " << round << " rows " << n << " keys"
                                    << Describe(first) << " then" << Describe(second));
    const int raw = static_cast<int>(Type::kRawDouble);
    TablePtr table = MakeTableWithRawDoubles(prototypes, {raw}, rows);
    ASSERT_TRUE(table);
    const std::vector<ModelRow> before = ReadModelRows(*table, types);

    CriteriaPtr list = MakeCriteria(first);
    ASSERT_EQ(table->initSort(*list, eTovSortGroupsSearchable), eTovTrue);
    host.ResetCounts();
    const TovLong result = table->utl_WaveOrderH(4, 0, n - 1);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);  // sorting takes no memory
    const std::vector<ModelRow> sorted = CheckSorted(*table, types, first, before, result);

    // A second reporting call with other keys sorts inside the first runs.
    Keys both = first;
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_EQ(table->setCriteria(*MakeCriteria(second)), eTovTrue);
    host.ResetCounts();
    const TovLong secondResult = table->utl_WaveOrderH(4, 0, n - 1);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
    CheckSorted(*table, types, both, sorted, secondResult);

    ASSERT_EQ(table->termSort(), eTovTrue);
    EXPECT_EQ(MarkedRows(*table), Positions{});
  }
}

// ---------------------------------------------------------------------------

TEST(TableSort, CriterionBeyondTheTableEndsTheComparison) {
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
    EXPECT_EQ(table->utl_WaveOrderH(4, 0, 3), c.result);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    IntRows rows = ReadIntRows(*table);
    if (!c.want.empty()) {
      EXPECT_EQ(rows, c.want);
    } else {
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
  for (int k = 0; k < 40; ++k) rows.push_back({static_cast<std::int64_t>(rng() % 7), k});
  TablePtr table = MakeIntTable(2, rows);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{2}, {0}}), eTovSortGroupsSearchable), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderH(eTovWaveSortRuns, 0, 39), 0);
  ASSERT_EQ(table->termSort(), eTovTrue);
  EXPECT_EQ(ReadIntRows(*table), rows);
}

// ---------------------------------------------------------------------------
// The sorting phase.

TEST(SortingPhase, ModeAndMarksAfterInitSortAndTermSort) {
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
    ASSERT_EQ(table->setCriteria(*MakeCriteria({{0}})), eTovTrue);
    SetMarks(*table, {0, 2});  // marks of an earlier walk: cleared
    CriteriaPtr list = MakeCriteria(keys);
    ASSERT_EQ(table->initSort(*list, static_cast<ETovSorting>(c.mode)), eTovTrue);
    const CTovOrderCriterias* installed = Impl(*table)->criteria;
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, list.get());
    list.reset();  // the table keeps its own copy
    EXPECT_EQ(KeysOf(*installed), keys);
    if (c.term) {
      EXPECT_EQ(table->termSort(), eTovTrue);
    }
    EXPECT_EQ(Impl(*table)->sortMode, c.sortMode);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    EXPECT_EQ(Impl(*table)->criteria, installed);
    EXPECT_EQ(KeysOf(*Impl(*table)->criteria), keys);
  }
}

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
  EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
}

// A table whose setbounds answers as told, or throws.
class BoundsTable : public CTovTempTable {
 public:
  explicit BoundsTable(const CTovTempTable& source) : CTovTempTable(source) {}
  int answer = 1;
  int code = 0;  // thrown when non-zero
  int calls = 0;

 private:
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
    ASSERT_EQ(table.setCriteria(*MakeCriteria({{0, eTovDescending}})), eTovTrue);
    const CTovOrderCriterias* old = Impl(table)->criteria;
    SetMarks(table, {0});
    table.answer = c.answer;
    table.code = c.code;
    int result = -1;
    EXPECT_EQ(CodeOf([&] { return table.initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable); }, &result),
              c.thrown);
    if (c.thrown == 0) {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(table.calls, 1);
    EXPECT_EQ(Impl(table)->sortMode, 5);  // set before setbounds is asked
    EXPECT_EQ(MarkedRows(table), Positions{});
    if (c.result == eTovTrue) {
      EXPECT_EQ(KeysOf(*Impl(table)->criteria), (Keys{{0}}));
    } else {
      EXPECT_EQ(Impl(table)->criteria, old);
      EXPECT_EQ(KeysOf(*old), (Keys{{0, eTovDescending}}));
    }
  }
}

// ---------------------------------------------------------------------------
// Group-wise sorting on a table.

IntRows Column(const std::vector<std::int64_t>& keys) {
  IntRows rows;
  for (std::int64_t k : keys) rows.push_back({k});
  return rows;
}

TEST(TableGroupSort, FiveRowExamples) {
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
  EXPECT_EQ(table->utl_WaveOrderM(3, 2), 0);
  ASSERT_EQ(table->setCriteria(*MakeCriteria({{0}})), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderM(0, 4), 1);
  EXPECT_EQ(ReadIntRows(*table), Column({1, 2, 2, 3, 3}));
  EXPECT_EQ(MarkedRows(*table), Positions{});
  EXPECT_EQ(Impl(*table)->sortMode, 0);
  table->Drop();
  EXPECT_EQ(table->utl_WaveOrderM(0, 4), 1);
}

TEST(TableGroupSort, ASecondCallSortsOnlyWithinTheRunsOfTheFirst) {
  HostTestScope host;
  TablePtr table = MakeIntTable(2, {{2, 1}, {1, 2}, {2, 0}, {1, 1}, {2, 1}, {3, 5}});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderH(4, 0, 5), 0);
  EXPECT_EQ(MarkedRows(*table), (Positions{1, 4, 5}));
  ASSERT_EQ(table->setCriteria(*MakeCriteria({{1}})), eTovTrue);
  EXPECT_EQ(table->utl_WaveOrderH(4, 0, 5), 3);
  EXPECT_EQ(ReadIntRows(*table), (IntRows{{1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 1}, {3, 5}}));
  EXPECT_EQ(MarkedRows(*table), (Positions{0, 1, 2, 4, 5}));
}

TEST(TableGroupSort, SortGroupwiseReportsTheFirstDuplicate) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Column({4, 2, 9, 2, 4}));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0, eTovDescending}}), eTovSortGroupsSearchable), eTovTrue);
  TovLong first = -1;
  EXPECT_EQ(SortGroupwise(*table, 0, 4, &first), eTovTrue);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(ReadIntRows(*table), Column({9, 4, 4, 2, 2}));
  EXPECT_EQ(MarkedRows(*table), (Positions{0, 2, 4}));
  // A derived setbounds that refuses makes it false.
  BoundsTable refusing(*table);
  ASSERT_EQ(refusing.initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
  SetMarks(refusing, {4});
  refusing.answer = 0;
  EXPECT_EQ(SortGroupwise(refusing, 0, 4, &first), eTovFalse);
  EXPECT_EQ(first, 1);  // left alone
}

// ---------------------------------------------------------------------------
// The boundary operations on a table of six rows.

TEST(TableBounds, GroupAndMarkReads) {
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
    EXPECT_EQ(OrderAccess::SetBounds(*table, 0, 0), 0);
  }
}

TEST(TableBounds, ExchangeKeepsTheMarksWithTheirPositions) {
  HostTestScope host;
  TablePtr table = MakeIntTable(1, Column({1, 2, 3}));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroups), eTovTrue);
  SetMarks(*table, {0});
  OrderAccess::Exchange(*table, 0, 2);
  EXPECT_EQ(ReadIntRows(*table), Column({3, 2, 1}));
  EXPECT_EQ(MarkedRows(*table), Positions{0});
  OrderAccess::Exchange(*table, 1, 1);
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
  RowDirRelease(Impl(*noDirectory)->directory);
  Impl(*noDirectory)->directory = nullptr;
  noImpl->Drop();
  for (CTovTempTable* t : {noCriteria.get(), noDirectory.get(), noImpl.get()}) {
    EXPECT_EQ(OrderAccess::Compare(*t, 0, 1), 0);
    EXPECT_EQ(OrderAccess::PairOrder(*t, 0, 1), 0);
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

void NoSetup(CTovTempTable&) {}

// getboundsG or getboundsM from `lo`: 1 or 0, and *lo unchanged; *hi must
// come back as `wantHi`.
std::function<TovLong(CTovTempTable&)> BoundsRead(bool group, TovLong lo, TovLong hi, TovLong wantHi) {
  return [=](CTovTempTable& t) {
    TovLong l = lo, h = hi;
    const ETovBoolean r = group ? t.getboundsG(&l, &h) : t.getboundsM(&l, &h);
    EXPECT_EQ(l, lo);
    EXPECT_EQ(h, wantHi);
    return TovLong{r};
  };
}

TEST(TableBounds, NothingOutsideTheDirectoryIsTouched) {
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
  auto unmark = [](CTovTempTable& t) { SetMarks(t, {}); };
  const Positions lastMarked = {last};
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
  for (TovLong p = 0; p < kRows; ++p) input.push_back({static_cast<std::int64_t>(rng() % 300)});
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " (seed 513)");
    HostTestScope host;  // poisons every block
    TablePtr table = MakeIntTable(1, input);
    ASSERT_TRUE(table);
    ASSERT_EQ(Dir(*table)->lastPageUsed, 1);
    const std::vector<const unsigned char*> rowsBefore = RowAddresses(*table);
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
    c.before(*table);
    const TovLong result = c.call(*table);

    EXPECT_EQ(EntriesPastEnd(Dir(*table)), std::vector<RowEntry>(kRefsPerPage - 1, kPoisonEntry));
    EXPECT_TRUE(SamePermutation(rowsBefore, RowAddresses(*table)));
    const IntRows rows = ReadIntRows(*table);
    if (c.effect == Effect::kSorted) {
      EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
      Positions ends;
      TovLong firstDuplicate = kRows;
      for (std::size_t p = 0; p < rows.size(); ++p) {
        if (p + 1 == rows.size() || rows[p] != rows[p + 1]) {
          ends.push_back(static_cast<TovLong>(p));
        } else {
          firstDuplicate = std::min(firstDuplicate, static_cast<TovLong>(p));
        }
      }
      EXPECT_EQ(MarkedRows(*table), ends);
      EXPECT_EQ(result, firstDuplicate);
      continue;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(MarkedRows(*table), c.marks);
    if (c.effect == Effect::kUnmoved) {
      EXPECT_EQ(rows, input);
    }
  }
}

// ---------------------------------------------------------------------------
// The criteria copy when the host fails.

struct PhaseState {
  std::uint16_t sortMode;
  Positions marks;
  const CTovOrderCriterias* criteria;
  Keys keys;
  bool operator==(const PhaseState&) const = default;
};

PhaseState StateOf(const CTovTempTable& table) {
  const TempTableImpl* impl = Impl(table);
  return {impl->sortMode, MarkedRows(table), impl->criteria, KeysOf(*impl->criteria)};
}

// Runs initSort or setCriteria with the host armed by `arm`, in both account
// modes, until a run sees no injected failure. A failed run returns false or
// throws 40968 (or the host's own code), and leaves the table as it was.
void SweepCriteriaCopy(const std::function<void(HostTestScope&, std::int64_t)>& arm, int hostCode) {
  const Keys keys = {{1, eTovDescending}, {0, eTovAscending, 7}};
  for (bool throws : {true, false}) {
    for (bool init : {true, false}) {
      for (std::int64_t n = 0;; ++n) {
        SCOPED_TRACE(testing::Message() << (init ? "initSort" : "setCriteria") << " throws=" << throws
                                        << " n=" << n);
        HostTestScope host(throws);
        TablePtr table = MakeIntTable(2, {{1, 1}, {2, 2}, {3, 3}});
        ASSERT_TRUE(table);
        ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroups), eTovTrue);
        SetMarks(*table, {0, 1});
        const PhaseState before = StateOf(*table);
        CriteriaPtr list = MakeCriteria(keys);
        ASSERT_TRUE(list);
        arm(host, n);
        int result = -1;
        const int code = CodeOf(
            [&] {
              return init ? table->initSort(*list, eTovSortGroupsSearchable) : table->setCriteria(*list);
            },
            &result);
        host.Disarm();
        if (host.InjectedFailures() == 0) {
          EXPECT_EQ(code, 0);
          EXPECT_EQ(result, eTovTrue);
          EXPECT_EQ(KeysOf(*Impl(*table)->criteria), keys);
          EXPECT_EQ(Impl(*table)->sortMode, init ? 5 : 1);
          EXPECT_EQ(MarkedRows(*table), init ? Positions{2} : (Positions{0, 1}));
          break;
        }
        if (code == 0) {
          EXPECT_EQ(result, eTovFalse);
        } else if (code != hostCode) {
          EXPECT_EQ(code, throws ? kNoMemory : 0);
        }
        EXPECT_EQ(StateOf(*table), before);
        ASSERT_LT(n, 50);
      }
    }
  }
}

TEST(CriteriaCopyFaults, EachFailedAllocationLeavesTheTableAsItWas) {
  SweepCriteriaCopy([](HostTestScope& host, std::int64_t n) { host.FailAllocationAfter(n); }, 0);
}

TEST(CriteriaCopyFaults, EachThrowingHostCallLeavesTheTableAsItWas) {
  constexpr int kHostCode = 31337;
  SweepCriteriaCopy([](HostTestScope& host, std::int64_t n) { host.ThrowAfter(HostOp::kAny, n, kHostCode); },
                    kHostCode);
}

// ---------------------------------------------------------------------------
// Lists the table cannot sort by.

// A list of `count` slots whose array the host did not give (made with the
// account answering 0, which keeps the count).
CriteriaPtr ListWithoutArray(HostTestScope& host, unsigned count) {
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
    ASSERT_EQ(broken->getNumCrit(), 2u);
    host.SetAccountAnswer(throws ? 1 : 0);
    int result = -1;
    EXPECT_EQ(CodeOf([&] { return table->initSort(*broken, eTovSortGroupsSearchable); }, &result),
              throws ? kNoMemory : 0);
    if (!throws) {
      EXPECT_EQ(result, eTovFalse);
    }
    EXPECT_EQ(CodeOf([&] { return table->setCriteria(*broken); }, &result), throws ? kNoMemory : 0);
    if (!throws) {
      EXPECT_EQ(result, eTovFalse);
    }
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
    EXPECT_EQ(table->initSort(*empty, eTovSortGroupsSearchable), eTovTrue);
    EXPECT_EQ(Impl(*table)->criteria->getNumCrit(), 0u);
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
    EXPECT_EQ(installed.getCriteria(1, &column, &direction, &collation), eTovTrue);
    EXPECT_EQ(CodeOf([&] { return installed.getCriteria(2, &column, &direction, &collation); }),
              throws ? kBadArgument : 0);

    // A list without array (never installed by the table itself) compares
    // nothing: each criterion reports 40968, or is skipped.
    CriteriaPtr broken = ListWithoutArray(host, 2);
    host.SetAccountAnswer(throws ? 1 : 0);
    delete Impl(*table)->criteria;
    Impl(*table)->criteria = broken.release();
    host.ResetCounts();
    int result = -1;
    EXPECT_EQ(CodeOf([&] { return OrderAccess::Compare(*table, 0, 1); }, &result), throws ? kNoMemory : 0);
    if (!throws) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 2);
    }
    EXPECT_EQ(CodeOf([&] { return table->utl_WaveOrderH(4, 0, 1); }, &result), throws ? kNoMemory : 0);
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
    ASSERT_EQ(table->Absolute(k), eTovTrue);
    ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
    ASSERT_EQ(SortGroupwise(*table, 0, 4), eTovTrue);
    ASSERT_EQ(table->termSort(), eTovTrue);
    EXPECT_EQ(table->getRowNum(), k);
    EXPECT_EQ(ReadIntRow(*table)[0], k + 1);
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
      host.FailAllocationAfter(c.successes);
      TablePtr table(new CTovTempTable(*source));
      host.Disarm();
      ASSERT_TRUE(table);
      ASSERT_EQ(host.InjectedFailures(), 1);
      ASSERT_FALSE(TableAccess::CanSort(*table));
      ASSERT_EQ(table->initSort(*MakeCriteria({{0}}), eTovSortGroupsSearchable), eTovTrue);
      SetMarks(*table, {1, 2});
      const std::vector<const unsigned char*> rows = RowAddresses(*table);
      const PhaseState before = StateOf(*table);
      host.ResetCounts();
      int result = -1;
      EXPECT_EQ(CodeOf([&] { return SortGroupwise(*table, 0, 2); }, &result), throws ? kNoMemory : 0);
      if (!throws) {
        EXPECT_EQ(result, eTovFalse);
      }
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
      EXPECT_EQ(host.Calls(HostOp::kUnpackFrom), 0);  // no row was compared
      EXPECT_EQ(RowAddresses(*table), rows);
      EXPECT_EQ(StateOf(*table), before);
      EXPECT_EQ(table->utl_WaveOrderM(0, 2), 0);
      EXPECT_EQ(CodeOf([&] { return table->isuniq(0, 2); }, &result), throws ? kNoMemory : 0);
      EXPECT_EQ(RowAddresses(*table), rows);
    }
  }
}

}  // namespace
}  // namespace tmptbl
