// Test model of table rows: decoded cells of every column type, the order a
// table must give them, tables built from them and read back into them, and
// random values from small domains.
//
// Types and cells
//   Type             a column type: each value type Create accepts, the two
//                    text collations, and kRawDouble (a class-1 column, which
//                    only a hand-edited descriptor has). kInteger and kDouble
//                    are stored packed (class 9); an integer packs to 2 to 9
//                    bytes, the random domain giving odd and even lengths.
//   kAllTypes        every Type once.
//   Cell             one decoded value: null, or its parts (see the struct).
//   ModelRow         one decoded row, a Cell per column; PrintTo shows one.
//
// Tables
//   Prototype        the column-defining value of a type.
//   ValueOf          a host value holding a cell (kept alive by the pool).
//   MakeModelTable   a committed table of those column types holding rows.
//   ReadCell         column k of the current row, decoded.
//   ReadModelRows    every row of a table through its cursor, decoded.
//
// Order
//   OrderCells       one column of two rows: ascending, nulls first, under a
//                    collation (the column's own for kColumnCollation; 1 folds
//                    ASCII and Latin-1 case as the host does).
//   OrderRows        two rows under sort keys: the first differing key
//                    decides, reversed only for the direction -1.
//   SortedRows       rows stably sorted under keys.
//   IsOrdered        whether rows come in the order of the keys.
//   RunsOf           the run-end marks and first duplicate run a reporting
//                    group-wise sort leaves.
//
// Comparing rows
//   SameRows         the same multiset of rows, value for value (a time's
//                    zone, -0 against +0, case all count).
//   EquivalenceKey   a row's key under the full-row order (every column
//                    ascending, its own collation): equal for rows the table
//                    sorts as equal (zones ignored, -0 = +0, NaN = NaN, case
//                    folded in case-insensitive columns).
//   CountsOf         rows per equivalence key: the multiset the relational
//                    operators count with.
//
// Random values
//   RandomCell       a value of a type from a small domain, so that keys tie;
//                    null one time in eight; text of 0 to 2 characters mixing
//                    ASCII and Latin-1 case variants; times with and without
//                    a zone.
//   RandomRows       n random rows of the given types.
//   RandomWideCell   RandomCell's values, or one time in three values at the
//                    edges of each type's range.
//
//   std::mt19937 rng(42);
//   const Types types = {Type::kInteger, Type::kTextCi, Type::kTimestamp};
//   const std::vector<ModelRow> rows = RandomRows(types, 300, rng);
//   TablePtr table = MakeModelTable(types, rows);
//   ASSERT_TRUE(table);
//   EXPECT_TRUE(SameRows(ReadModelRows(*table, types), rows));
//
// Everything that makes a table or a value touches the host: use it inside a
// HostTestScope. Cells themselves are plain values.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KySqlData.h"
#include "support/criteria.h"
#include "support/tables.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

enum class Type { kInteger, kDouble, kRawDouble, kText, kTextCi, kBits, kDate, kTime, kTimestamp, kYm, kDt };
inline constexpr Type kAllTypes[] = {Type::kInteger, Type::kDouble,    Type::kRawDouble, Type::kText,
                                     Type::kTextCi,  Type::kBits,      Type::kDate,      Type::kTime,
                                     Type::kTimestamp, Type::kYm,      Type::kDt};
inline constexpr int kTypeCount = static_cast<int>(std::size(kAllTypes));
using Types = std::vector<Type>;

// A value as read back. Which parts a type uses:
//   whole   integer; months of kYm (signed); the date's major word (kDate,
//           kTimestamp)
//   minor   the date's minor word, month * 32 + day (kDate, kTimestamp)
//   real    doubles; time of day (kTime, kTimestamp); seconds of kDt (signed)
//   text    text; the digits '0' and '1' of a bit string, first bit first
//   zone    kTime, kTimestamp: whether the time has a zone, and its
//           magnitude (seconds) and sign word
// Unused parts stay 0 or empty, so that cells compare part by part.
struct Cell {
  bool null = true;
  std::int64_t whole = 0;
  std::uint32_t minor = 0;
  double real = 0;
  std::u16string text;
  bool zone = false;
  double zoneMagnitude = 0;
  TovULong zoneSign = 0;
};
using ModelRow = std::vector<Cell>;
using ModelRows = std::vector<ModelRow>;

// Non-null cells of one part, for tables of cases written by hand.
inline Cell Whole(std::int64_t v) {
  Cell c;
  c.null = false;
  c.whole = v;
  return c;
}
inline Cell Real(double v) {
  Cell c;
  c.null = false;
  c.real = v;
  return c;
}
inline Cell Text(std::u16string t) {
  Cell c;
  c.null = false;
  c.text = std::move(t);
  return c;
}

// A cell's parts, for failure messages (gtest finds it for rows too).
void PrintTo(const Cell& cell, std::ostream* out);

// --- Tables

CTovData* Prototype(ValuePool& pool, Type type);
// A value of `type` holding `cell`; kRawDouble gives a CTovDouble.
CTovData* ValueOf(ValuePool& pool, Type type, const Cell& cell);
// A committed table with a column per type holding `rows`; null when a step
// fails.
TablePtr MakeModelTable(const Types& types, const ModelRows& rows);
Cell ReadCell(CTovTempTable& table, int column, Type type);
ModelRows ReadModelRows(CTovTempTable& table, const Types& types);

// --- Order

// Negative, 0, positive as a sorts before, with or after b.
int OrderCells(Type type, const Cell& a, const Cell& b, TovULong collation = CTovOrderCriterias::kColumnCollation);
int OrderRows(const Types& types, const Keys& keys, const ModelRow& a, const ModelRow& b);
ModelRows SortedRows(const Types& types, const Keys& keys, ModelRows rows);
bool IsOrdered(const Types& types, const Keys& keys, const ModelRows& rows);

// What a reporting group-wise sort of the whole table leaves, given its rows
// afterwards: the positions of the run ends, and the first position whose run
// goes on (the row count when every run is one row).
struct RunModel {
  std::vector<TovLong> marks;
  TovLong firstDuplicate;
};
RunModel RunsOf(const Types& types, const Keys& keys, const ModelRows& rows);

// --- Comparing rows

bool SameRows(const ModelRows& a, const ModelRows& b);
std::string EquivalenceKey(const Types& types, const ModelRow& row);
std::map<std::string, int> CountsOf(const Types& types, const ModelRows& rows);
// The full-row keys: every column ascending under its own collation.
Keys FullRowKeys(const Types& types);

// --- Random values

Cell RandomCell(Type type, std::mt19937& rng);
ModelRows RandomRows(const Types& types, int count, std::mt19937& rng);
// One time in three a value beyond RandomCell's small domains: extremes, -0,
// NaN, integers past 2^53, texts that share their first units (surrogate
// pairs and units below 0x100 among them), longer bit strings; otherwise
// RandomCell's.
Cell RandomWideCell(Type type, std::mt19937& rng);

}  // namespace tmptbl_test
