// The suite's data: seeded tables of decoded values, the one source that
// every engine loads from (tmptbl, SQLite and, through CSV files, DuckDB) and
// that the C++ baselines work on directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Integer: a 64-bit value. Date: YYYYMMDD. Time: milliseconds since
// midnight. Bits: a 32-bit string, its value the big-endian reading of the
// bits. Text: 16 ASCII letters of mixed case (SQLite's NOCASE folds ASCII
// alone, so no other characters are used).
enum class ColumnType { kInteger, kText, kDate, kTime, kBits };

struct Column {
  std::string name;
  ColumnType type = ColumnType::kInteger;
  std::vector<std::int64_t> numbers;  // every type but text
  std::vector<std::string> texts;     // text
  std::vector<bool> nulls;            // empty: no nulls

  bool IsNull(std::size_t row) const { return !nulls.empty() && nulls[row]; }
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::size_t rows = 0;

  const Column& operator[](const std::string& columnName) const;
};

constexpr int kTextLength = 16;

// The shapes, each of `rows` rows, every one from its own seed so that a
// table does not depend on which others are made. nullFraction makes that
// share of every column's values null.
//
// Pairs: columns (k, s); k drawn from rows/4 values, about rows/2 distinct
// (k, s) pairs, each present at least once, the rest drawn among them.
Table MakePairs(const std::string& name, std::size_t rows, double nullFraction = 0);
// Two pair tables of `rows` rows each where a third of the first's distinct
// pairs are also pairs of the second.
void MakeOverlappingPairs(std::size_t rows, Table* a, Table* b, double nullFraction = 0);
// One integer column v: random, ascending or descending.
enum class Order { kRandom, kAscending, kDescending };
Table MakeIntegers(const std::string& name, std::size_t rows, Order order, double nullFraction = 0);
// One text column s with rows/10 distinct values.
Table MakeRepeatedTexts(const std::string& name, std::size_t rows);
// Columns a date, b time, c text, d bits.
Table MakeMixed(const std::string& name, std::size_t rows);
// `count` rows drawn from `source`, as a table of its own (the keys that
// the search looks up).
Table DrawRows(const std::string& name, const Table& source, std::size_t count);

// Writes the table as `directory`/`name`.csv: a header of the column names,
// then one line a row; a null is an empty field, a date YYYY-MM-DD, a time
// HH:MM:SS.mmm, bits 8 hex digits.
void WriteCsv(const Table& table, const std::string& directory);

// Year, month and day of a YYYYMMDD date.
inline int DateYear(std::int64_t date) { return static_cast<int>(date / 10000); }
inline int DateMonth(std::int64_t date) { return static_cast<int>(date / 100 % 100); }
inline int DateDay(std::int64_t date) { return static_cast<int>(date % 100); }

}  // namespace bench
