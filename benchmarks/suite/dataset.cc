/*
 * Generates the benchmark tables from pseudo-random numbers and writes them out as CSV. Each
 * generator seeds one engine from a name and passes it by reference through its helpers, so the
 * order of the draws determines the contents: an added, removed or moved draw changes everything
 * generated after it. Values are filled in first and null flags afterwards, and a column whose
 * flag vector is empty has no nulls.
 */
#include "dataset.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>

namespace bench {

// Searches the columns in order and returns a reference into the table, valid only as long as the
// table's columns are.
const Column& Table::operator[](const std::string& columnName) const {
  for (const Column& column : columns) {
    if (column.name == columnName) return column;
  }
  throw std::runtime_error("table " + name + " has no column " + columnName);
}

namespace {

using Random = std::mt19937_64;

// Each table's own seed, from its name: the same table whatever else is made.
Random SeededFor(const std::string& name) {
  // std::hash may give other values in another standard library, so tables are repeatable with one
  // toolchain but not necessarily across several.
  return Random(0x7E5D0000u ^ std::hash<std::string>{}(name));
}

std::string RandomText(Random& rng) {
  std::string text(kTextLength, 'a');
  for (char& c : text) {
    const unsigned letter = static_cast<unsigned>(rng() % 52);
    // Draws 0 to 25 give 'a' to 'z' and 26 to 51 give 'A' to 'Z'. The mixed case makes binary and
    // case-folded orders differ.
    c = static_cast<char>(letter < 26 ? 'a' + letter : 'A' + (letter - 26));
  }
  return text;
}

void AddNulls(Column& column, std::size_t rows, double fraction, Random& rng) {
  // Returning here leaves the flags empty and draws nothing from the engine.
  if (fraction <= 0) return;
  std::bernoulli_distribution isNull(fraction);
  column.nulls.resize(rows);
  // Only the flag is set; the value stays stored, so values remain indexed by row number.
  for (std::size_t r = 0; r < rows; ++r) column.nulls[r] = isNull(rng);
}

struct Pair {
  std::int64_t k;
  std::string s;
};

std::vector<Pair> FreshPairs(std::size_t count, std::size_t rows, Random& rng) {
  // At least 1, since it is used as a divisor. For 1000 rows there are 250 key values, so the 500
  // pairs a caller asks for share each k about twice and s has to break ties.
  const std::uint64_t keyValues = std::max<std::size_t>(rows / 4, 1);
  std::vector<Pair> pairs(count);
  for (Pair& p : pairs) {
    p.k = static_cast<std::int64_t>(rng() % keyValues);
    p.s = RandomText(rng);
  }
  return pairs;
}

// `rows` rows over the distinct `pairs`: each once, the rest drawn among
// them, in random order.
Table PairsTable(const std::string& name, const std::vector<Pair>& pairs, std::size_t rows,
                 double nullFraction, Random& rng) {
  std::vector<std::size_t> picks(rows);
  // With 10 rows and 5 pairs, rows 0 to 4 take pairs 0 to 4 and the other five draw at random.
  // Every pair appears only if rows is at least the number of pairs; the shuffle then hides the
  // pattern.
  for (std::size_t r = 0; r < rows; ++r) picks[r] = r < pairs.size() ? r : rng() % pairs.size();
  std::shuffle(picks.begin(), picks.end(), rng);
  Table table{name, {Column{"k", ColumnType::kInteger, {}, {}, {}}, Column{"s", ColumnType::kText, {}, {}, {}}}, rows};
  table.columns[0].numbers.reserve(rows);
  table.columns[1].texts.reserve(rows);
  for (std::size_t pick : picks) {
    table.columns[0].numbers.push_back(pairs[pick].k);
    table.columns[1].texts.push_back(pairs[pick].s);
  }
  // Each column draws its own flags, so k and s are null independently of each other.
  for (Column& column : table.columns) AddNulls(column, rows, nullFraction, rng);
  return table;
}

// Half the rows, so a pair occurs twice on average. The minimum of 1 keeps the pair list from
// being empty.
std::size_t DistinctPairCount(std::size_t rows) { return std::max<std::size_t>(rows / 2, 1); }

}  // namespace

Table MakePairs(const std::string& name, std::size_t rows, double nullFraction) {
  Random rng = SeededFor(name);
  return PairsTable(name, FreshPairs(DistinctPairCount(rows), rows, rng), rows, nullFraction, rng);
}

void MakeOverlappingPairs(std::size_t rows, Table* a, Table* b, double nullFraction) {
  const std::string suffix = nullFraction > 0 ? "n" : "";
  // Both tables come from this one engine, so they are always made together.
  Random rng = SeededFor("a" + suffix + "b" + suffix);
  const std::size_t distinct = DistinctPairCount(rows);
  std::vector<Pair> left = FreshPairs(distinct, rows, rng);
  std::vector<Pair> right = FreshPairs(distinct, rows, rng);
  // A third of the left's pairs, chosen at random, are the right's too.
  std::vector<std::size_t> order(distinct);
  for (std::size_t i = 0; i < distinct; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  // Overwrites the front of right with randomly chosen left pairs: for 600 rows there are 300
  // pairs a side, of which 100 are shared. Positions do not matter, as PairsTable shuffles the
  // rows.
  for (std::size_t i = 0; i < distinct / 3; ++i) right[i] = left[order[i]];
  *a = PairsTable("a" + suffix, left, rows, nullFraction, rng);
  *b = PairsTable("b" + suffix, right, rows, nullFraction, rng);
}

Table MakeIntegers(const std::string& name, std::size_t rows, Order order, double nullFraction) {
  Random rng = SeededFor(name);
  Table table{name, {Column{"v", ColumnType::kInteger, {}, {}, {}}}, rows};
  std::vector<std::int64_t>& values = table.columns[0].numbers;
  values.resize(rows);
  // Below 10^9: sums of ten million of them stay exact in a double.
  for (std::int64_t& v : values) v = static_cast<std::int64_t>(rng() % 1000000000u);
  // Must come before AddNulls, so that nulls land at random places within the sorted values.
  // Descending order is the ascending sort reversed.
  if (order != Order::kRandom) std::sort(values.begin(), values.end());
  if (order == Order::kDescending) std::reverse(values.begin(), values.end());
  AddNulls(table.columns[0], rows, nullFraction, rng);
  return table;
}

Table MakeRepeatedTexts(const std::string& name, std::size_t rows) {
  Random rng = SeededFor(name);
  std::vector<std::string> pool(std::max<std::size_t>(rows / 10, 1));
  for (std::string& text : pool) text = RandomText(rng);
  Table table{name, {Column{"s", ColumnType::kText, {}, {}, {}}}, rows};
  table.columns[0].texts.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    // The first rows use each pool text once and the rest repeat them: 1000 rows share 100 texts,
    // about ten rows each.
    table.columns[0].texts.push_back(r < pool.size() ? pool[r] : pool[rng() % pool.size()]);
  }
  std::shuffle(table.columns[0].texts.begin(), table.columns[0].texts.end(), rng);
  return table;
}

Table MakeMixed(const std::string& name, std::size_t rows) {
  Random rng = SeededFor(name);
  Table table{name,
              {Column{"a", ColumnType::kDate, {}, {}, {}}, Column{"b", ColumnType::kTime, {}, {}, {}},
               Column{"c", ColumnType::kText, {}, {}, {}}, Column{"d", ColumnType::kBits, {}, {}, {}}},
              rows};
  for (Column& column : table.columns) {
    if (column.type == ColumnType::kText) column.texts.reserve(rows); else column.numbers.reserve(rows);
  }
  for (std::size_t r = 0; r < rows; ++r) {
    // Ten years of days (28 to a month keeps every date valid).
    const std::int64_t year = 2000 + static_cast<std::int64_t>(rng() % 10);
    const std::int64_t month = 1 + static_cast<std::int64_t>(rng() % 12);
    const std::int64_t day = 1 + static_cast<std::int64_t>(rng() % 28);
    // Packs the date as digits, so 15 March 2007 becomes 20070315 and integer order is date order.
    table.columns[0].numbers.push_back(year * 10000 + month * 100 + day);
    // Milliseconds since midnight, from 0 up to the last one of a day.
    table.columns[1].numbers.push_back(static_cast<std::int64_t>(rng() % 86400000u));
    table.columns[2].texts.push_back(RandomText(rng));
    table.columns[3].numbers.push_back(static_cast<std::int64_t>(rng() & 0xFFFFFFFFu));
  }
  return table;
}

Table DrawRows(const std::string& name, const Table& source, std::size_t count) {
  Random rng = SeededFor(name);
  Table table{name, {}, count};
  for (const Column& from : source.columns) table.columns.push_back(Column{from.name, from.type, {}, {}, {}});
  for (std::size_t i = 0; i < count; ++i) {
    // Rows are drawn with replacement, so one may appear several times. One r serves all columns,
    // which keeps the values of a row together. The source needs at least one row unless count is
    // 0.
    const std::size_t r = rng() % source.rows;
    for (std::size_t c = 0; c < source.columns.size(); ++c) {
      const Column& from = source.columns[c];
      Column& to = table.columns[c];
      if (from.type == ColumnType::kText) to.texts.push_back(from.texts[r]); else to.numbers.push_back(from.numbers[r]);
      if (!from.nulls.empty()) to.nulls.push_back(from.nulls[r]);
    }
  }
  return table;
}

// Fields are written without quoting, which suits texts made of letters only. An existing file of
// the same name is overwritten.
void WriteCsv(const Table& table, const std::string& directory) {
  const std::string path = directory + "/" + table.name + ".csv";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    std::fprintf(out, "%s%s", c == 0 ? "" : ",", table.columns[c].name.c_str());
  }
  std::fputc('\n', out);
  for (std::size_t r = 0; r < table.rows; ++r) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const Column& column = table.columns[c];
      if (c > 0) std::fputc(',', out);
      // A null becomes an empty field; its comma has already been written, so later columns stay
      // in place.
      if (column.IsNull(r)) continue;
      // A text column has no numbers to index, hence the 0.
      const std::int64_t n = column.type == ColumnType::kText ? 0 : column.numbers[r];
      switch (column.type) {
        case ColumnType::kInteger: std::fprintf(out, "%lld", static_cast<long long>(n)); break;
        case ColumnType::kText: std::fputs(column.texts[r].c_str(), out); break;
        case ColumnType::kDate: std::fprintf(out, "%04d-%02d-%02d", DateYear(n), DateMonth(n), DateDay(n)); break;
        case ColumnType::kTime:
          // 45296789 ms prints as 12:34:56.789.
          std::fprintf(out, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(n / 3600000),
                       static_cast<long long>(n / 60000 % 60), static_cast<long long>(n / 1000 % 60),
                       static_cast<long long>(n % 1000));
          break;
        case ColumnType::kBits: std::fprintf(out, "%08llx", static_cast<unsigned long long>(n)); break;
      }
    }
    std::fputc('\n', out);
  }
  // Buffered output may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace bench
