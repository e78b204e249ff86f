// Aggregates: COUNT, SUM, MIN and MAX over 1,000,000 integer rows (one in
// twenty null), and COUNT(DISTINCT) over 1,000,000 text rows holding 100,000
// distinct values (12 characters, binary collation). Contenders on the same
// data, in the same run:
//   table_*  the table's count, sumval, minval, maxval (all values) and count
//            with eTovDistinct, over every row;
//   std_*    a plain loop over the decoded values in a std::vector (for the
//            distinct count: std::sort of a copy of the texts, then the
//            number of runs), the floor a stored-row reader can approach.
// Rows per second are reported as items_per_second (ns per row = 1e9 over
// it). A distinct count sorts its range in place: each iteration runs on a
// fresh copy of the table's directory in the input order, made outside the
// timed part. AGGREGATE_BENCH_ROWS, when set, replaces the row count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "tmptbl/tmptbl.h"

namespace {

constexpr long kDefaultRows = 1000000;
constexpr int kTextLength = 12;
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

struct IntegerData {
  std::vector<std::optional<std::int64_t>> values;
  std::unique_ptr<CTovTempTable> table;
};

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

struct TextData {
  std::vector<std::optional<std::u16string>> values;
  std::unique_ptr<CTovTempTable> table;
};

const TextData& Texts() {
  static const TextData* data = [] {
    auto* d = new TextData;
    std::mt19937 rng(11);
    std::vector<std::u16string> pool(static_cast<std::size_t>(std::max(1L, RowCount() / 10)));
    for (auto& s : pool) {
      for (int k = 0; k < kTextLength; ++k) s.push_back(static_cast<char16_t>(u'a' + rng() % 26));
    }
    for (long k = 0; k < RowCount(); ++k) d->values.emplace_back(pool[rng() % pool.size()]);
    CTovChar prototype(u"");
    d->table = MakeTable(prototype, d->values, [](const std::optional<std::u16string>& v) -> CTovData* {
      return new CTovChar(v->c_str());
    });
    return d;
  }();
  return *data;
}

TovLong Last() { return static_cast<TovLong>(RowCount() - 1); }

void Rows(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * RowCount()); }

// --- The table's aggregates --------------------------------------------------

void BM_table_count(benchmark::State& state) {
  CTovTempTable& t = *Integers().table;
  for (auto _ : state) {
    TovLong n = 0;
    ETovBoolean nulls;
    benchmark::DoNotOptimize(t.count(0, &n, 0, Last(), eTovAll, &nulls));
    benchmark::DoNotOptimize(n);
  }
  Rows(state);
}

template <typename Aggregate>
void RunValueAggregate(benchmark::State& state, Aggregate aggregate) {
  CTovTempTable& t = *Integers().table;
  for (auto _ : state) {
    CTovDouble value;
    ETovBoolean nulls;
    benchmark::DoNotOptimize(aggregate(t, &value, &nulls));
    benchmark::DoNotOptimize(value.getValue());
  }
  Rows(state);
}

void BM_table_sum(benchmark::State& state) {
  RunValueAggregate(state, [](CTovTempTable& t, CTovData* v, ETovBoolean* n) {
    return t.sumval(0, v, 0, Last(), eTovAll, n);
  });
}
void BM_table_min(benchmark::State& state) {
  RunValueAggregate(state, [](CTovTempTable& t, CTovData* v, ETovBoolean* n) { return t.minval(0, v, 0, Last(), n); });
}
void BM_table_max(benchmark::State& state) {
  RunValueAggregate(state, [](CTovTempTable& t, CTovData* v, ETovBoolean* n) { return t.maxval(0, v, 0, Last(), n); });
}

void BM_table_count_distinct(benchmark::State& state) {
  const CTovTempTable& source = *Texts().table;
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

// --- The plain loops ------------------------------------------------------------

void BM_std_count(benchmark::State& state) {
  const auto& values = Integers().values;
  for (auto _ : state) {
    std::int32_t n = 0;
    for (const auto& v : values) n += v.has_value();
    benchmark::DoNotOptimize(n);
  }
  Rows(state);
}

void BM_std_sum(benchmark::State& state) {
  const auto& values = Integers().values;
  for (auto _ : state) {
    double sum = 0;
    for (const auto& v : values) {
      if (v) sum += static_cast<double>(*v);
    }
    benchmark::DoNotOptimize(sum);
  }
  Rows(state);
}

void BM_std_min(benchmark::State& state) {
  const auto& values = Integers().values;
  for (auto _ : state) {
    std::optional<std::int64_t> best;
    for (const auto& v : values) {
      if (v && (!best || *v < *best)) best = v;
    }
    benchmark::DoNotOptimize(best);
  }
  Rows(state);
}

void BM_std_max(benchmark::State& state) {
  const auto& values = Integers().values;
  for (auto _ : state) {
    std::optional<std::int64_t> best;
    for (const auto& v : values) {
      if (v && (!best || *v > *best)) best = v;
    }
    benchmark::DoNotOptimize(best);
  }
  Rows(state);
}

void BM_std_count_distinct(benchmark::State& state) {
  std::vector<const std::u16string*> texts;
  for (const auto& v : Texts().values) texts.push_back(&*v);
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
BENCHMARK(BM_std_count)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_max)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_max)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_table_count_distinct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_count_distinct)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
