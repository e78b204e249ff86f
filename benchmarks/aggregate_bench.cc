// Aggregates over 1,000,000 rows (AGGREGATE_BENCH_ROWS, when set, replaces
// the row count):
//   integers  COUNT, SUM, AVG, MIN, MAX (all values), and the five of one
//             query (SELECT MIN(v), MAX(v), SUM(v), AVG(v), COUNT(v): five
//             calls here), over packed integers, one in twenty null;
//   shuffled  the same five over a copy of that table whose rows stand in a
//             random order (at random addresses, as a sort by another column
//             leaves them), where fetching rows ahead counts;
//   text      MIN and MAX over 16-character texts of mixed-case letters,
//             binary collation, one in twenty null;
//   distinct  COUNT(DISTINCT) over 12-character texts holding 100,000
//             distinct values.
// Contenders on the same data, in the same run:
//   table_*  the table's count, sumval, avgval, minval, maxval and count with
//            eTovDistinct, over every row;
//   host_*   the host calls COUNT, MIN and SUM must make for each packed
//            value (unpack, isNull, isGreater; assign, +=), alone in a loop
//            over the stored rows' addresses gathered beforehand: the floor
//            of a reader that may not read the host's packed format;
//   std_*    a plain loop over the decoded values in a std::vector (for the
//            distinct count: std::sort of a copy of the texts, then the
//            number of runs), the floor a stored-row reader can approach.
// Rows per second are reported as items_per_second (ns per row = 1e9 over
// it). A distinct count sorts its range in place: each iteration runs on a
// fresh copy of the table's directory in the input order, made outside the
// timed part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "tmptbl/tmptbl.h"

namespace {

constexpr long kDefaultRows = 1000000;
constexpr int kDistinctTextLength = 12;
constexpr int kTextLength = 16;
constexpr int kNullOneIn = 20;

long RowCount() {
  static const long rows = [] {
    const char* env = std::getenv("AGGREGATE_BENCH_ROWS");
    const long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : kDefaultRows;
  }();
  return rows;
}

// A filled one-column table of `values` (each made by `make`, nullopt null).
template <typename T, typename Make>
std::unique_ptr<CTovTempTable> MakeTable(CTovData& prototype, const std::vector<std::optional<T>>& values,
                                         Make&& make) {
  auto table = std::make_unique<CTovTempTable>();
  CTovRow columns(1);
  columns[0].setData(&prototype);
  if (table->Create(CTovUcStr(u"bench"), columns) != eTovTrue || table->StartInsert() != eTovTrue) std::abort();
  for (const auto& v : values) {
    std::unique_ptr<CTovData> value(make(v));
    CTovIRow row(1);
    row.set(0, value.get());
    if (table->Insert(row) != eTovTrue) std::abort();
  }
  table->CommitInsert();
  return table;
}

template <typename T>
struct Data {
  std::vector<std::optional<T>> values;
  std::unique_ptr<CTovTempTable> table;
};
using IntegerData = Data<std::int64_t>;
using TextData = Data<std::u16string>;

const IntegerData& Integers() {
  static const IntegerData* data = [] {
    auto* d = new IntegerData;
    std::mt19937_64 rng(7);
    for (long k = 0; k < RowCount(); ++k) {
      if (rng() % kNullOneIn == 0) {
        d->values.emplace_back();
      } else {
        d->values.emplace_back(static_cast<std::int64_t>(rng() % 2000000) - 1000000);
      }
    }
    CTovInteger prototype;
    d->table = MakeTable(prototype, d->values, [](const std::optional<std::int64_t>& v) -> CTovData* {
      return v ? new CTovInteger(*v) : new CTovInteger();
    });
    return d;
  }();
  return *data;
}

// The integer table's copy with its directory in a random order, and its
// values in that order.
const IntegerData& ShuffledIntegers() {
  static const IntegerData* data = [] {
    const IntegerData& source = Integers();
    auto* d = new IntegerData;
    d->table = std::make_unique<CTovTempTable>(*source.table);
    tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(*d->table)->directory;
    std::vector<TovLong> order(static_cast<std::size_t>(RowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(13));
    std::vector<tmptbl::RowEntry> entries;
    for (TovLong p = 0; p < dir->rowCount; ++p) entries.push_back(tmptbl::RowDirRef(dir, p));
    for (TovLong p = 0; p < dir->rowCount; ++p) {
      const TovLong from = order[static_cast<std::size_t>(p)];
      tmptbl::RowDirRef(dir, p) = entries[static_cast<std::size_t>(from)];
      d->values.push_back(source.values[static_cast<std::size_t>(from)]);
    }
    return d;
  }();
  return *data;
}

std::unique_ptr<CTovTempTable> MakeTextTable(const std::vector<std::optional<std::u16string>>& values) {
  CTovChar prototype(u"");
  return MakeTable(prototype, values, [](const std::optional<std::u16string>& v) -> CTovData* {
    return v ? new CTovChar(v->c_str()) : new CTovChar();
  });
}

// 16 random letters of either case a row.
const TextData& Texts() {
  static const TextData* data = [] {
    auto* d = new TextData;
    std::mt19937 rng(17);
    for (long k = 0; k < RowCount(); ++k) {
      if (rng() % kNullOneIn == 0) {
        d->values.emplace_back();
        continue;
      }
      std::u16string s;
      for (int c = 0; c < kTextLength; ++c) {
        const unsigned letter = rng() % 52;
        s.push_back(static_cast<char16_t>(letter < 26 ? u'a' + letter : u'A' + (letter - 26)));
      }
      d->values.emplace_back(std::move(s));
    }
    d->table = MakeTextTable(d->values);
    return d;
  }();
  return *data;
}

const TextData& RepeatedTexts() {
  static const TextData* data = [] {
    auto* d = new TextData;
    std::mt19937 rng(11);
    std::vector<std::u16string> pool(static_cast<std::size_t>(std::max(1L, RowCount() / 10)));
    for (auto& s : pool) {
      for (int k = 0; k < kDistinctTextLength; ++k) s.push_back(static_cast<char16_t>(u'a' + rng() % 26));
    }
    for (long k = 0; k < RowCount(); ++k) d->values.emplace_back(pool[rng() % pool.size()]);
    d->table = MakeTextTable(d->values);
    return d;
  }();
  return *data;
}

TovLong Last() { return static_cast<TovLong>(RowCount() - 1); }

void Rows(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * RowCount()); }

// --- The table's aggregates --------------------------------------------------

enum class Agg { kCount, kSum, kAvg, kMin, kMax, kFive };

// One aggregate of the table's column 0 over every row, its value kept.
void Aggregate(CTovTempTable& t, Agg agg) {
  ETovBoolean nulls;
  switch (agg) {
    case Agg::kCount: {
      TovLong n = 0;
      benchmark::DoNotOptimize(t.count(0, &n, 0, Last(), eTovAll, &nulls));
      benchmark::DoNotOptimize(n);
      return;
    }
    case Agg::kSum:
    case Agg::kAvg: {
      CTovDouble value;
      benchmark::DoNotOptimize(agg == Agg::kSum ? t.sumval(0, &value, 0, Last(), eTovAll, &nulls)
                                                : t.avgval(0, &value, 0, Last(), eTovAll, &nulls));
      benchmark::DoNotOptimize(value.getValue());
      return;
    }
    case Agg::kMin:
    case Agg::kMax: {
      CTovInteger value;
      benchmark::DoNotOptimize(agg == Agg::kMin ? t.minval(0, &value, 0, Last(), &nulls)
                                                : t.maxval(0, &value, 0, Last(), &nulls));
      benchmark::DoNotOptimize(value.getValue());
      return;
    }
    case Agg::kFive:
      for (Agg each : {Agg::kMin, Agg::kMax, Agg::kSum, Agg::kAvg, Agg::kCount}) Aggregate(t, each);
      return;
  }
}

void RunTable(benchmark::State& state, CTovTempTable& t, Agg agg) {
  for (auto _ : state) Aggregate(t, agg);
  Rows(state);
}

void BM_table_count(benchmark::State& state) { RunTable(state, *Integers().table, Agg::kCount); }
void BM_table_sum(benchmark::State& state) { RunTable(state, *Integers().table, Agg::kSum); }
void BM_table_avg(benchmark::State& state) { RunTable(state, *Integers().table, Agg::kAvg); }
void BM_table_min(benchmark::State& state) { RunTable(state, *Integers().table, Agg::kMin); }
void BM_table_max(benchmark::State& state) { RunTable(state, *Integers().table, Agg::kMax); }
void BM_table_five(benchmark::State& state) { RunTable(state, *Integers().table, Agg::kFive); }
void BM_table_count_shuffled(benchmark::State& state) { RunTable(state, *ShuffledIntegers().table, Agg::kCount); }
void BM_table_sum_shuffled(benchmark::State& state) { RunTable(state, *ShuffledIntegers().table, Agg::kSum); }
void BM_table_min_shuffled(benchmark::State& state) { RunTable(state, *ShuffledIntegers().table, Agg::kMin); }
void BM_table_five_shuffled(benchmark::State& state) { RunTable(state, *ShuffledIntegers().table, Agg::kFive); }

void RunTextExtreme(benchmark::State& state, bool max) {
  CTovTempTable& t = *Texts().table;
  for (auto _ : state) {
    CTovChar value;
    ETovBoolean nulls;
    benchmark::DoNotOptimize(max ? t.maxval(0, &value, 0, Last(), &nulls) : t.minval(0, &value, 0, Last(), &nulls));
    benchmark::DoNotOptimize(value.Text().Size());
  }
  Rows(state);
}
void BM_table_min_text(benchmark::State& state) { RunTextExtreme(state, false); }
void BM_table_max_text(benchmark::State& state) { RunTextExtreme(state, true); }

void BM_table_count_distinct(benchmark::State& state) {
  const CTovTempTable& source = *RepeatedTexts().table;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<CTovTempTable>(source);  // the input order again
    state.ResumeTiming();
    TovLong n = 0;
    ETovBoolean nulls;
    benchmark::DoNotOptimize(copy->count(0, &n, 0, Last(), eTovDistinct, &nulls));
    benchmark::DoNotOptimize(n);
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
  Rows(state);
}

// --- The host's share ---------------------------------------------------------

// The integer table's stored rows in order, and its column's layout.
struct StoredRows {
  std::vector<const unsigned char*> rows;
  const tmptbl::ColumnDesc* column;
};
const StoredRows& IntegerRows() {
  static const StoredRows* data = [] {
    auto* d = new StoredRows;
    const tmptbl::TempTableImpl* impl = tmptbl::TableAccess::Impl(*Integers().table);
    for (TovLong p = 0; p < impl->directory->rowCount; ++p) d->rows.push_back(tmptbl::RowDirAddress(impl->directory, p));
    d->column = tmptbl::TTabColumn(impl->descriptor, 0);
    return d;
  }();
  return *data;
}

void BM_host_count(benchmark::State& state) {
  const StoredRows& stored = IntegerRows();
  CTovData* value = stored.column->prototype;
  for (auto _ : state) {
    std::int32_t n = 0;
    for (const unsigned char* row : stored.rows) {
      tmptbl::UnpackStoredValue(*stored.column, row, value);
      n += value->isNull() != eTovTrue;
    }
    benchmark::DoNotOptimize(n);
  }
  Rows(state);
}

void BM_host_min(benchmark::State& state) {
  const StoredRows& stored = IntegerRows();
  CTovInteger held(0);
  for (auto _ : state) {
    std::int32_t below = 0;
    CTovData* value = stored.column->prototype;
    for (const unsigned char* row : stored.rows) {
      tmptbl::UnpackStoredValue(*stored.column, row, value);
      if (value->isNull() != eTovTrue) below += held.isGreater(value) == eTovTrue;
    }
    benchmark::DoNotOptimize(below);
  }
  Rows(state);
}

void BM_host_sum(benchmark::State& state) {
  const StoredRows& stored = IntegerRows();
  for (auto _ : state) {
    CTovDouble sum, value;
    sum = 0.0;
    for (const unsigned char* row : stored.rows) {
      tmptbl::UnpackStoredValue(*stored.column, row, stored.column->prototype);
      value.assign(stored.column->prototype);
      if (value.isNull() != eTovTrue) sum += value;
      benchmark::DoNotOptimize(sum.isNull());
    }
    benchmark::DoNotOptimize(sum.getValue());
  }
  Rows(state);
}

// --- The plain loops ------------------------------------------------------------

// What the five aggregates give, computed over decoded values.
struct Plain {
  std::int32_t count = 0;
  double sum = 0;
  std::optional<std::int64_t> min, max;
};

template <typename T>
std::optional<T> Extreme(const std::vector<std::optional<T>>& values, bool max) {
  std::optional<T> best;
  for (const auto& v : values) {
    if (v && (!best || (max ? *v > *best : *v < *best))) best = v;
  }
  return best;
}

void PlainAggregate(const std::vector<std::optional<std::int64_t>>& values, Agg agg) {
  Plain p;
  switch (agg) {
    case Agg::kCount:
      for (const auto& v : values) p.count += v.has_value();
      break;
    case Agg::kSum:
    case Agg::kAvg:
      for (const auto& v : values) {
        if (v) {
          p.sum += static_cast<double>(*v);
          ++p.count;
        }
      }
      if (agg == Agg::kAvg && p.count != 0) p.sum /= p.count;
      break;
    case Agg::kMin:
    case Agg::kMax:
      p.min = Extreme(values, agg == Agg::kMax);
      break;
    case Agg::kFive:
      for (Agg each : {Agg::kMin, Agg::kMax, Agg::kSum, Agg::kAvg, Agg::kCount}) PlainAggregate(values, each);
      break;
  }
  benchmark::DoNotOptimize(p);
}

void RunPlain(benchmark::State& state, const std::vector<std::optional<std::int64_t>>& values, Agg agg) {
  for (auto _ : state) PlainAggregate(values, agg);
  Rows(state);
}

void BM_std_count(benchmark::State& state) { RunPlain(state, Integers().values, Agg::kCount); }
void BM_std_sum(benchmark::State& state) { RunPlain(state, Integers().values, Agg::kSum); }
void BM_std_avg(benchmark::State& state) { RunPlain(state, Integers().values, Agg::kAvg); }
void BM_std_min(benchmark::State& state) { RunPlain(state, Integers().values, Agg::kMin); }
void BM_std_max(benchmark::State& state) { RunPlain(state, Integers().values, Agg::kMax); }
void BM_std_five(benchmark::State& state) { RunPlain(state, Integers().values, Agg::kFive); }

void RunPlainTextExtreme(benchmark::State& state, bool max) {
  for (auto _ : state) benchmark::DoNotOptimize(Extreme(Texts().values, max));
  Rows(state);
}
void BM_std_min_text(benchmark::State& state) { RunPlainTextExtreme(state, false); }
void BM_std_max_text(benchmark::State& state) { RunPlainTextExtreme(state, true); }

void BM_std_count_distinct(benchmark::State& state) {
  std::vector<const std::u16string*> texts;
  for (const auto& v : RepeatedTexts().values) texts.push_back(&*v);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<const std::u16string*> copy = texts;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end(), [](const std::u16string* a, const std::u16string* b) { return *a < *b; });
    std::int32_t runs = 0;
    for (std::size_t k = 0; k < copy.size(); ++k) runs += k == 0 || *copy[k] != *copy[k - 1];
    benchmark::DoNotOptimize(runs);
  }
  Rows(state);
}

BENCHMARK(BM_table_count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_host_count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_host_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_avg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_avg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_host_min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_max)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_max)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_five)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_five)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_count_shuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_sum_shuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_min_shuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_five_shuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_min_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_min_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_max_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_max_text)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_count_distinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_count_distinct)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
