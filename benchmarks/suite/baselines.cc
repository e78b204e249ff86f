/*
 * Runs queries as hand-written C++ over decoded column tables and measures each one, giving a
 * reference time and a result summary. The sorting queries never move table data: they sort a
 * vector of row numbers with comparators that look into the columns, and Walk then reads the rows
 * in that order. The duplicate, set and search queries instead view a row as a (k, s) pair whose
 * text is borrowed from the table, so the table must outlive the containers. Each query function
 * decides what is timed by where it starts and stops its Stopwatch, so moving a line across those
 * calls changes what the figure means.
 */
#include "baselines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace bench {

namespace {

using Index = std::uint32_t;

// Nulls first: -1 or 1 when one of the two is null, 0 when both are, 2
// when neither is (the values decide).
inline int NullOrder(const std::vector<bool>* nulls, Index a, Index b) {
  if (nulls == nullptr) return 2;
  const bool na = (*nulls)[a], nb = (*nulls)[b];
  if (!na && !nb) return 2;
  // Two nulls tie, so a later key can still decide; with a single null, the null row goes first.
  return na == nb ? 0 : (na ? -1 : 1);
}

// Three-way comparisons of one column of two rows.
struct NumberKey {
  const std::int64_t* values;
  const std::vector<bool>* nulls;  // null: the column has none

  // The null check must come first, because a null cell still has a stored number that would
  // otherwise take part. Values are compared rather than subtracted, since a difference of two
  // 64-bit numbers can overflow.
  int Compare(Index a, Index b) const {
    if (const int n = NullOrder(nulls, a, b); n != 2) return n;
    return values[a] < values[b] ? -1 : (values[a] > values[b] ? 1 : 0);
  }
};

// Only A to Z change, so 'A' (65) becomes 'a' (97), while bytes above 127 stay as they are and no
// locale is involved.
inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <bool kNoCase>
struct TextKey {
  const std::string* values;
  const std::vector<bool>* nulls;

  // Without folding, the result is whatever sign std::string::compare gives, so callers may rely
  // on the sign only, not on -1 or 1.
  int Compare(Index a, Index b) const {
    if (const int n = NullOrder(nulls, a, b); n != 2) return n;
    const std::string& x = values[a];
    const std::string& y = values[b];
    if constexpr (kNoCase) {
      // Folding happens byte by byte during the comparison, without building lowered copies. If
      // the common prefix ties, the shorter text goes first: "ab" against "ABC" ties on two bytes
      // and gives -1.
      const std::size_t n = std::min(x.size(), y.size());
      for (std::size_t i = 0; i < n; ++i) {
        const char fx = FoldAscii(x[i]), fy = FoldAscii(y[i]);
        // Compared as unsigned bytes, so those above 127 sort after ASCII, as they do in
        // std::string::compare.
        if (fx != fy) return static_cast<unsigned char>(fx) < static_cast<unsigned char>(fy) ? -1 : 1;
      }
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    } else {
      return x.compare(y);
    }
  }
};

// Lexicographic order over keys, as std::sort's less.
template <typename... Keys>
struct Less {
  std::tuple<Keys...> keys;

  // The fold stops comparing once a key has decided: for (1, "b") and (1, "a") the first key gives
  // 0, the second a positive number, and the result is false. Rows equal in every key also give
  // false, which std::sort needs for a valid ordering.
  bool operator()(Index a, Index b) const {
    int c = 0;
    std::apply([&](const auto&... key) { ((c == 0 ? (c = key.Compare(a, b)) : 0), ...); }, keys);
    return c < 0;
  }
};

// The key borrows pointers into the column, so the column must not be resized or destroyed while a
// sort uses it. An empty null vector becomes a null pointer, which lets NullOrder return at once.
NumberKey Numbers(const Column& column) {
  return NumberKey{column.numbers.data(), column.nulls.empty() ? nullptr : &column.nulls};
}
template <bool kNoCase>
TextKey<kNoCase> Texts(const Column& column) {
  return TextKey<kNoCase>{column.texts.data(), column.nulls.empty() ? nullptr : &column.nulls};
}

// Row numbers are 32 bits wide, which limits a table to 2^32 rows.
std::vector<Index> Identity(std::size_t rows) {
  std::vector<Index> order(rows);
  for (std::size_t r = 0; r < rows; ++r) order[r] = static_cast<Index>(r);
  return order;
}

// Each case builds its own comparator type, so the column kinds are fixed at compile time and no
// type is tested per comparison. std::sort is not stable: rows that tie on all keys may come out
// in any order. Columns fetched by name throw if the table lacks them.
void SortIndices(const Table& t, SortOrder order, std::vector<Index>& rows) {
  switch (order) {
    case SortOrder::kFirstColumn:
      std::sort(rows.begin(), rows.end(), Less<NumberKey>{{Numbers(t.columns[0])}});
      break;
    case SortOrder::kPairBinary:
      std::sort(rows.begin(), rows.end(), Less<NumberKey, TextKey<false>>{{Numbers(t["k"]), Texts<false>(t["s"])}});
      break;
    case SortOrder::kPairNoCase:
      std::sort(rows.begin(), rows.end(), Less<NumberKey, TextKey<true>>{{Numbers(t["k"]), Texts<true>(t["s"])}});
      break;
    case SortOrder::kText:
      std::sort(rows.begin(), rows.end(), Less<TextKey<false>>{{Texts<false>(t["s"])}});
      break;
    case SortOrder::kAllColumnsMixed:
      std::sort(rows.begin(), rows.end(),
                Less<NumberKey, NumberKey, TextKey<false>, NumberKey>{
                    {Numbers(t["a"]), Numbers(t["b"]), Texts<false>(t["c"]), Numbers(t["d"])}});
      break;
  }
}

// Every field of every cell is assigned, so one CapturedRow can be reused for several rows. A null
// cell gets number 0 and empty text, leaving the flag alone to tell it from a real 0.
void CaptureRow(const Table& table, std::size_t row, const std::vector<std::size_t>& columns, CapturedRow& out) {
  out.cells.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& column = table.columns[columns[i]];
    CapturedRow::Cell& cell = out.cells[i];
    cell.null = column.IsNull(row);
    cell.number = cell.null || column.type == ColumnType::kText ? 0 : column.numbers[row];
    cell.text = cell.null || column.type != ColumnType::kText ? "" : column.texts[row];
  }
}

std::vector<std::size_t> AllColumns(const Table& table) {
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < table.columns.size(); ++c) columns.push_back(c);
  return columns;
}

// Reads `columns` of every row in `order`, as a result is read; the outcome
// of the walk.
Outcome Walk(const Table& table, const std::vector<Index>& order, const std::vector<std::size_t>& columns) {
  // The sum gives each read a use, so the loop cannot be dropped as dead work. A text adds its
  // length and first byte, for example 3 + 97 for "abc"; an empty text adds 0, because index 0 is
  // then the terminator.
  std::uint64_t sink = 0;
  for (Index r : order) {
    for (std::size_t c : columns) {
      const Column& column = table.columns[c];
      if (column.IsNull(r)) continue;
      sink += column.type == ColumnType::kText ? column.texts[r].size() + static_cast<unsigned char>(column.texts[r][0])
                                                : static_cast<std::uint64_t>(column.numbers[r]);
    }
  }
  KeepAlive(sink);
  Outcome outcome;
  outcome.rows = static_cast<std::int64_t>(order.size());
  // front and back need at least one row; an empty result keeps the default first and last.
  if (!order.empty()) {
    CapturedRow row;
    CaptureRow(table, order.front(), columns, row);
    outcome.first = row.Format();
    CaptureRow(table, order.back(), columns, row);
    outcome.last = row.Format();
  }
  return outcome;
}

// A (k, s) row of a pair table, by value, for the hash containers.
using PairRow = std::pair<std::int64_t, std::string_view>;

struct PairHash {
  // With a 64-bit size_t the odd multiplier maps different k to different products, so rows
  // sharing s but not k get different hashes.
  std::size_t operator()(const PairRow& row) const {
    return std::hash<std::string_view>{}(row.second) ^ (static_cast<std::size_t>(row.first) * 0x9E3779B97F4A7C15ull);
  }
};

// Relies on column 0 holding numbers and column 1 texts. The string_view points into the table, so
// no text is copied.
PairRow PairAt(const Table& table, std::size_t row) { return {table.columns[0].numbers[row], table.columns[1].texts[row]}; }

using PairSet = std::unordered_set<PairRow, PairHash>;
using PairCounts = std::unordered_map<PairRow, std::int64_t, PairHash>;

PairSet SetOf(const Table& table) {
  PairSet set;
  for (std::size_t r = 0; r < table.rows; ++r) set.insert(PairAt(table, r));
  return set;
}

PairCounts CountsOf(const Table& table) {
  PairCounts counts;
  // A pair seen for the first time starts at 0 before the increment.
  for (std::size_t r = 0; r < table.rows; ++r) ++counts[PairAt(table, r)];
  return counts;
}

// The number of result rows of the set operation.
std::int64_t SetResultRows(SetOperation operation, const Table& left, const Table& right) {
  switch (operation) {
    case SetOperation::kDistinct: return static_cast<std::int64_t>(SetOf(left).size());
    case SetOperation::kUnion: {
      PairSet set = SetOf(left);
      for (std::size_t r = 0; r < right.rows; ++r) set.insert(PairAt(right, r));
      return static_cast<std::int64_t>(set.size());
    }
    // The rows are really collected, so the time covers building the result and not just adding
    // two sizes.
    case SetOperation::kUnionAll: {
      std::vector<PairRow> rows;
      for (std::size_t r = 0; r < left.rows; ++r) rows.push_back(PairAt(left, r));
      for (std::size_t r = 0; r < right.rows; ++r) rows.push_back(PairAt(right, r));
      return static_cast<std::int64_t>(rows.size());
    }
    case SetOperation::kExcept:
    case SetOperation::kIntersect: {
      const PairSet other = SetOf(right);
      // One loop serves both operations: a left row is kept when its presence on the right equals
      // this flag. Collecting into a set removes the left's own duplicates.
      const bool keepCommon = operation == SetOperation::kIntersect;
      PairSet result;
      for (std::size_t r = 0; r < left.rows; ++r) {
        const PairRow row = PairAt(left, r);
        if ((other.count(row) != 0) == keepCommon) result.insert(row);
      }
      return static_cast<std::int64_t>(result.size());
    }
    case SetOperation::kExceptAll:
    case SetOperation::kIntersectAll: {
      PairCounts other = CountsOf(right);
      const bool keepCommon = operation == SetOperation::kIntersectAll;
      std::vector<PairRow> result;
      for (std::size_t r = 0; r < left.rows; ++r) {
        const PairRow row = PairAt(left, r);
        auto found = other.find(row);
        // Each match uses up one right-hand copy, and a used-up pair stays in the map at 0, hence
        // the second test. With A three times on the left and once on the right, only the first A
        // matches: kIntersectAll keeps 1 row and kExceptAll keeps 2.
        const bool matched = found != other.end() && found->second > 0;
        if (matched) --found->second;
        if (matched == keepCommon) result.push_back(row);
      }
      return static_cast<std::int64_t>(result.size());
    }
  }
  return -1;
}

}  // namespace

// Filling the row numbers is left out of the time; sorting and reading are both in it.
Measured StdSortQuery(const Table& table, SortOrder order) {
  std::vector<Index> rows = Identity(table.rows);
  Measured m;
  Stopwatch clock;
  clock.Start();
  SortIndices(table, order, rows);
  m.outcome = Walk(table, rows, AllColumns(table));
  m.seconds = clock.Stop();
  return m;
}

Measured StdScanQuery(const Table& table, const SortOrder* sortedBy) {
  std::vector<Index> rows = Identity(table.rows);
  // Sorting comes before the clock starts, so only the walk is measured.
  if (sortedBy != nullptr) SortIndices(table, *sortedBy, rows);
  Measured m;
  Stopwatch clock;
  clock.Start();
  m.outcome = Walk(table, rows, AllColumns(table));
  m.seconds = clock.Stop();
  return m;
}

Measured StdSearchQuery(const Table& table, const Table& keys) {
  std::vector<Index> sorted = Identity(table.rows);
  SortIndices(table, SortOrder::kPairBinary, sorted);
  std::vector<PairRow> pairs;
  // pairs runs parallel to sorted: pairs[i] holds the values of row sorted[i], which is how a hit
  // is turned back into a row number.
  for (Index r : sorted) pairs.push_back(PairAt(table, r));
  std::vector<Index> found;
  found.reserve(keys.rows);
  Measured m;
  Stopwatch clock;
  clock.Start();
  for (std::size_t k = 0; k < keys.rows; ++k) {
    const PairRow key = PairAt(keys, k);
    // lower_bound needs pairs ascending by k and then s in byte order, which is what kPairBinary
    // yields for columns without nulls. It finds the first of several equal pairs, so a key adds
    // at most one row, and an absent key adds none.
    const auto at = std::lower_bound(pairs.begin(), pairs.end(), key);
    if (at != pairs.end() && *at == key) found.push_back(sorted[static_cast<std::size_t>(at - pairs.begin())]);
  }
  m.outcome = Walk(table, found, AllColumns(table));
  m.seconds = clock.Stop();
  return m;
}

Measured StdAllDistinctQuery(const Table& table) {
  Measured m;
  Stopwatch clock;
  clock.Start();
  // Duplicates collapse in the set, so its size equals the row count only if there were none. An
  // empty table counts as distinct. The temporary set is also destroyed within the timed span.
  const bool unique = SetOf(table).size() == table.rows;
  m.seconds = clock.Stop();
  m.outcome.rows = unique ? 1 : 0;
  return m;
}

Measured StdInsertQuery(const Table& table) {
  struct Row {
    std::int64_t k;
    std::string s;
  };
  Measured m;
  Stopwatch clock;
  clock.Start();
  // Nothing is reserved, so the vector's growth is timed along with the text copies. It is
  // destroyed after the clock has stopped.
  std::vector<Row> rows;
  for (std::size_t r = 0; r < table.rows; ++r) rows.push_back(Row{table.columns[0].numbers[r], table.columns[1].texts[r]});
  m.seconds = clock.Stop();
  m.outcome.rows = static_cast<std::int64_t>(rows.size());
  return m;
}

Measured StdProjectionQuery(const Table& table) {
  std::vector<Index> rows = Identity(table.rows);
  Measured m;
  Stopwatch clock;
  clock.Start();
  SortIndices(table, SortOrder::kAllColumnsMixed, rows);
  // All four columns decide the order, but only the first two are read.
  m.outcome = Walk(table, rows, {0, 1});
  m.seconds = clock.Stop();
  return m;
}

Measured StdSetQuery(SetOperation operation, const Table& left, const Table& right) {
  Measured m;
  Stopwatch clock;
  clock.Start();
  m.outcome.rows = SetResultRows(operation, left, right);
  m.seconds = clock.Stop();
  return m;
}

Measured StdAggregateQuery(Aggregate aggregate, const Table& table, const std::string& columnName) {
  const Column& column = table[columnName];
  Measured m;
  Stopwatch clock;
  clock.Start();
  // Reads texts, so the column must be a text column. Nulls are not counted as a value.
  if (aggregate == Aggregate::kCountDistinct) {
    std::unordered_set<std::string_view> distinct;
    for (std::size_t r = 0; r < table.rows; ++r) {
      if (!column.IsNull(r)) distinct.insert(column.texts[r]);
    }
    m.seconds = clock.Stop();
    m.outcome = SingleValue(static_cast<double>(distinct.size()));
    return m;
  }
  if (column.type == ColumnType::kText) {
    // Points at the best text so far, so the loop copies nothing; null means no value has been
    // seen yet. kMax looks for the greatest, and any other aggregate arriving here for the least.
    const std::string* best = nullptr;
    for (std::size_t r = 0; r < table.rows; ++r) {
      if (column.IsNull(r)) continue;
      const std::string& v = column.texts[r];
      if (best == nullptr || (aggregate == Aggregate::kMax ? v > *best : v < *best)) best = &v;
    }
    m.seconds = clock.Stop();
    const std::string text = best != nullptr ? *best : "NULL";
    m.outcome = Outcome{1, text, text};
    return m;
  }
  // The starting bounds are reversed so that the first value replaces both. They mean nothing
  // while count is 0, which is why the results below test it.
  std::int64_t count = 0, low = std::numeric_limits<std::int64_t>::max(), high = std::numeric_limits<std::int64_t>::min();
  double sum = 0;
  for (std::size_t r = 0; r < table.rows; ++r) {
    if (column.IsNull(r)) continue;
    const std::int64_t v = column.numbers[r];
    ++count;
    sum += static_cast<double>(v);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // With no non-null value, all results but the count become NaN. For 4, null, 8 the count is 2,
  // the sum 12 and the average 6, as nulls do not enter the divisor.
  const double none = std::nan("");
  const double min = count > 0 ? static_cast<double>(low) : none, max = count > 0 ? static_cast<double>(high) : none;
  const double avg = count > 0 ? sum / static_cast<double>(count) : none;
  std::vector<double> values;
  switch (aggregate) {
    case Aggregate::kMin: values = {min}; break;
    case Aggregate::kMax: values = {max}; break;
    case Aggregate::kSum: values = {count > 0 ? sum : none}; break;
    case Aggregate::kAvg: values = {avg}; break;
    case Aggregate::kCount: values = {static_cast<double>(count)}; break;
    case Aggregate::kFive: values = {min, max, count > 0 ? sum : none, avg, static_cast<double>(count)}; break;
    // Already answered above; listed so that the switch covers the whole enum.
    case Aggregate::kCountDistinct: break;
  }
  m.seconds = clock.Stop();
  m.outcome = ValuesRow(values);
  return m;
}

}  // namespace bench
