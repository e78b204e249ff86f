// Table sorting, isuniq and Search on N rows (1,000,000 unless
// TABLE_SORT_BENCH_ROWS says otherwise) of (integer k, 16-character
// mixed-case text s): k drawn from N/4 values, s one of two texts per k, so
// that about N/2 of the (k, s) pairs are distinct.
//
// Queries (each on random input, and on input already in the query's order
// and in its reverse):
//   k_s       by k, then s (collation 0)
//   k_s_ci    by k, then s case-insensitive (collation 1)
//   s         by s alone
//   k         by k alone
// Contenders on the same table:
//   table_groupwise  initSort(keys, eTovSortGroupsSearchable),
//                    utl_WaveOrderH(eTovWaveSortRuns, ...), termSort: the
//                    road every operation of the library takes;
//   table_no_sortkey the same with the host's TovUcSortKey hidden: texts get
//                    no prefix;
//   table_wave_m     initSort(keys, eTovSortPlain), utl_WaveOrderM, termSort;
//   std_sort_bytes   std::sort over a copy of the same directory entries with
//                    a comparator written against the stored bytes.
// x_std_sort is a contender's time over std_sort_bytes' time on the same
// input and query, in the same run.
//
// Also: isuniq over (k, s) against std::sort plus a neighbour scan (the
// same work on decoded pairs), 100,000 Search calls against std::lower_bound
// over the decoded keys, and the nanoseconds of one comparison of two packed
// integers in cache (CompareStoredRows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KySqlData.h"
// Guarded so that the benchmark also builds against sources from before the
// host's sort key existed, for before-and-after figures in one run.
#if __has_include("foundation/host_sort_key.h")
#include "foundation/host_sort_key.h"
#define TABLE_SORT_BENCH_HAS_SORT_KEY 1
#endif
#include "order/row_compare.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "tmptbl/tmptbl.h"

namespace {

using tmptbl::RowEntry;
using Clock = std::chrono::steady_clock;

constexpr long kDefaultRows = 1000000;
constexpr int kTextLength = 16;
constexpr int kSearches = 100000;

long RowCount() {
  static const long rows = [] {
    const char* env = std::getenv("TABLE_SORT_BENCH_ROWS");
    const long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : kDefaultRows;
  }();
  return rows;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

enum class Input { kRandom, kPresorted, kReverse };
enum class Query { kKS, kKSCi, kS, kK };
enum class Contender { kGroupwise, kNoSortKey, kWaveM, kStdSort };

const char* InputName(Input input) {
  switch (input) {
    case Input::kRandom: return "random";
    case Input::kPresorted: return "presorted";
    case Input::kReverse: return "reverse";
  }
  return "?";
}

// The folding of collation 1 (ASCII and Latin-1 simple case folding).
inline char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  if (c == 0x178) return 0xFF;
  return c;
}

inline int CompareTexts(const char16_t* a, const char16_t* b, bool fold) {
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (*a == 0) return 0;
      continue;
    }
    const char16_t fa = fold ? Fold(*a) : *a, fb = fold ? Fold(*b) : *b;
    if (fa != fb) return fa < fb ? -1 : 1;
  }
}

// A stored packed integer read straight from its bytes: a length byte
// (0: null), then that many little-endian two's-complement bytes.
inline bool PackedInteger(const unsigned char* value, std::int64_t* out) {
  const unsigned n = value[0];
  if (n == 0) return false;
  std::uint64_t bits = 0;
  for (unsigned k = n; k > 0; --k) bits = bits << 8 | value[k];
  const unsigned unused = 64 - 8 * n;
  *out = static_cast<std::int64_t>(bits << unused) >> unused;
  return true;
}

// The std::sort contender's comparison of two stored rows under a query;
// nulls first.
struct StoredRowLess {
  std::uint16_t integerSlot;
  std::uint16_t textSlot;
  Query query;

  int Integers(const unsigned char* ra, const unsigned char* rb) const {
    std::int64_t ia = 0, ib = 0;
    const bool hasA = PackedInteger(ra + tmptbl::Load16(ra + integerSlot), &ia);
    const bool hasB = PackedInteger(rb + tmptbl::Load16(rb + integerSlot), &ib);
    if (hasA != hasB) return hasA ? 1 : -1;
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
  }
  int Texts(const unsigned char* ra, const unsigned char* rb) const {
    const std::uint16_t ta = tmptbl::Load16(ra + textSlot), tb = tmptbl::Load16(rb + textSlot);
    if (ta == tmptbl::kNullWord16 || tb == tmptbl::kNullWord16) {
      return ta == tb ? 0 : (ta == tmptbl::kNullWord16 ? -1 : 1);
    }
    return CompareTexts(reinterpret_cast<const char16_t*>(ra + ta), reinterpret_cast<const char16_t*>(rb + tb),
                        query == Query::kKSCi);
  }
  bool operator()(RowEntry a, RowEntry b) const {
    const unsigned char* ra = tmptbl::RowEntryAddress(a);
    const unsigned char* rb = tmptbl::RowEntryAddress(b);
    int r = query == Query::kS ? 0 : Integers(ra, rb);
    if (r == 0 && query != Query::kK) r = Texts(ra, rb);
    return r < 0;
  }
};

using Row = std::pair<std::int64_t, std::u16string>;

// The rows as generated: k from N/4 values, s one of two texts of k's.
std::vector<Row> GeneratedRows() {
  const long n = RowCount();
  const long keys = std::max(1L, n / 4);
  std::mt19937_64 rng(1000003);
  std::vector<Row> rows(static_cast<std::size_t>(n));
  for (auto& [k, s] : rows) {
    k = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(keys));
    std::mt19937 text(static_cast<std::uint32_t>(k * 2 + static_cast<std::int64_t>(rng() % 2)));
    s.resize(kTextLength);
    for (char16_t& c : s) {
      const unsigned letter = text() % 52;
      c = static_cast<char16_t>(letter < 26 ? u'a' + letter : u'A' + (letter - 26));
    }
  }
  return rows;
}

bool RowLess(Query query, const Row& a, const Row& b) {
  if (query != Query::kS && a.first != b.first) return a.first < b.first;
  if (query == Query::kK) return false;
  return CompareTexts(a.second.c_str(), b.second.c_str(), query == Query::kKSCi) < 0;
}

// A filled table of the rows in the order `input` asks for (under `query`),
// its sort keys, and the directory entries as inserted.
struct Workload {
  std::unique_ptr<CTovTempTable> table;
  std::unique_ptr<CTovOrderCriterias> keys;
  std::vector<RowEntry> entries;
  std::vector<Row> rows;  // as inserted
  StoredRowLess less;
};

std::unique_ptr<CTovOrderCriterias> KeysOf(Query query) {
  const TovULong collation = query == Query::kKSCi ? kTovCollationCaseInsensitive : kTovCollationBinary;
  std::unique_ptr<CTovOrderCriterias> keys;
  switch (query) {
    case Query::kKS:
    case Query::kKSCi:
      keys.reset(new CTovOrderCriterias(2));
      keys->setCriteria(0, 0, eTovAscending);
      keys->setCriteria(1, 1, eTovAscending, collation);
      break;
    case Query::kS:
      keys.reset(new CTovOrderCriterias(1));
      keys->setCriteria(0, 1, eTovAscending, collation);
      break;
    case Query::kK:
      keys.reset(new CTovOrderCriterias(1));
      keys->setCriteria(0, 0, eTovAscending);
      break;
  }
  return keys;
}

std::unique_ptr<Workload> MakeWorkload(Query query, Input input) {
  auto w = std::make_unique<Workload>();
  w->rows = GeneratedRows();
  if (input != Input::kRandom) {
    std::stable_sort(w->rows.begin(), w->rows.end(), [&](const Row& a, const Row& b) { return RowLess(query, a, b); });
    if (input == Input::kReverse) std::reverse(w->rows.begin(), w->rows.end());
  }
  CTovInteger integerProto;
  CTovChar textProto(u"", kTovCollationBinary);
  CTovRow columns(2);
  columns[0].setData(&integerProto);
  columns[1].setData(&textProto);
  w->table.reset(new CTovTempTable());
  w->table->Create(CTovUcStr(u"bench"), columns);
  w->table->StartInsert();
  CTovInteger number;
  CTovChar text(u"", kTovCollationBinary);
  CTovIRow row(2);
  row.set(0, &number);
  row.set(1, &text);
  for (const auto& [n, t] : w->rows) {
    number.setValue(n);
    text.setUcChar(t.c_str());
    w->table->Insert(row);
  }
  w->table->CommitInsert();
  w->keys = KeysOf(query);
  const tmptbl::TempTableImpl* impl = tmptbl::TableAccess::Impl(*w->table);
  for (TovLong p = 0; p < impl->directory->rowCount; ++p) w->entries.push_back(tmptbl::RowDirRef(impl->directory, p));
  w->less = StoredRowLess{tmptbl::TTabColumn(impl->descriptor, 0)->offset,
                          tmptbl::TTabColumn(impl->descriptor, 1)->offset, query};
  return w;
}

// One workload per query and input, built on first use and kept.
Workload& WorkloadFor(Query query, Input input) {
  static std::map<std::pair<Query, Input>, std::unique_ptr<Workload>> cache;
  std::unique_ptr<Workload>& w = cache[{query, input}];
  if (!w) w = MakeWorkload(query, input);
  return *w;
}

// Puts the directory back in input order, marks clear.
void RestoreDirectory(Workload& w) {
  tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(*w.table)->directory;
  for (TovLong p = 0; p < dir->rowCount; ++p) tmptbl::RowDirRef(dir, p) = w.entries[static_cast<std::size_t>(p)];
}

// Hides the host's sort key for a scope.
struct NoSortKey {
#if defined(TABLE_SORT_BENCH_HAS_SORT_KEY)
  NoSortKey() { tmptbl::OverrideHostSortKey(nullptr); }
  ~NoSortKey() { tmptbl::RestoreHostSortKey(); }
#endif
};

// Seconds of one sort by `contender`; `sorted` says whether the result is in
// order.
double SortOnce(Workload& w, Contender contender, std::vector<RowEntry>& scratch, bool* sorted) {
  CTovTempTable& table = *w.table;
  const TovLong last = static_cast<TovLong>(w.entries.size()) - 1;
  RestoreDirectory(w);
  scratch = w.entries;
  std::unique_ptr<NoSortKey> hidden(contender == Contender::kNoSortKey ? new NoSortKey : nullptr);
  const auto start = Clock::now();
  switch (contender) {
    case Contender::kGroupwise:
    case Contender::kNoSortKey:
      table.initSort(*w.keys, eTovSortGroupsSearchable);
      benchmark::DoNotOptimize(table.utl_WaveOrderH(eTovWaveSortRuns, 0, last));
      table.termSort();
      break;
    case Contender::kWaveM:
      table.initSort(*w.keys, eTovSortPlain);
      benchmark::DoNotOptimize(table.utl_WaveOrderM(0, last));
      table.termSort();
      break;
    case Contender::kStdSort:
      std::sort(scratch.begin(), scratch.end(), w.less);
      benchmark::DoNotOptimize(scratch.data());
      break;
  }
  const double spent = Seconds(start);
  if (contender != Contender::kStdSort) {
    const tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(table)->directory;
    for (TovLong p = 0; p <= last; ++p) scratch[static_cast<std::size_t>(p)] = tmptbl::RowDirRef(dir, p);
  }
  *sorted = std::is_sorted(scratch.begin(), scratch.end(), w.less);
  return spent;
}

// std::sort's time on the same workload, the reference of the ratio.
double StdSortSeconds(Workload& w) {
  static std::map<Workload*, double> reference;
  double& seconds = reference[&w];
  if (seconds == 0) {
    std::vector<RowEntry> scratch;
    bool sorted = false;
    double best = 1e9;
    for (int rep = 0; rep < 3; ++rep) best = std::min(best, SortOnce(w, Contender::kStdSort, scratch, &sorted));
    seconds = best;
  }
  return seconds;
}

void BM_TableSort(benchmark::State& state, Query query, Contender contender) {
  const auto input = static_cast<Input>(state.range(0));
  Workload& w = WorkloadFor(query, input);
  const double reference = StdSortSeconds(w);
  std::vector<RowEntry> scratch;
  bool sorted = true;
  double total = 0;
  for (auto _ : state) {
    bool ok = false;
    const double seconds = SortOnce(w, contender, scratch, &ok);
    state.SetIterationTime(seconds);
    total += seconds;
    sorted = sorted && ok;
  }
  if (!sorted) state.SkipWithError("not sorted");
  state.SetItemsProcessed(state.iterations() * RowCount());
  state.SetLabel(InputName(input));
  state.counters["x_std_sort"] = total / static_cast<double>(state.iterations()) / reference;
}

void OnInputs(benchmark::internal::Benchmark* b, std::initializer_list<Input> inputs) {
  for (Input input : inputs) b->Arg(static_cast<long>(input));
  b->ArgName("input");
  b->UseManualTime();
  b->Unit(benchmark::kMillisecond);
}
void Inputs(benchmark::internal::Benchmark* b) { OnInputs(b, {Input::kRandom, Input::kPresorted, Input::kReverse}); }
void RandomOnly(benchmark::internal::Benchmark* b) { OnInputs(b, {Input::kRandom}); }

BENCHMARK_CAPTURE(BM_TableSort, k_s/table_groupwise, Query::kKS, Contender::kGroupwise)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, k_s/table_no_sortkey, Query::kKS, Contender::kNoSortKey)->Apply(RandomOnly);
BENCHMARK_CAPTURE(BM_TableSort, k_s/table_wave_m, Query::kKS, Contender::kWaveM)->Apply(RandomOnly);
BENCHMARK_CAPTURE(BM_TableSort, k_s/std_sort_bytes, Query::kKS, Contender::kStdSort)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, k_s_ci/table_groupwise, Query::kKSCi, Contender::kGroupwise)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, k_s_ci/table_no_sortkey, Query::kKSCi, Contender::kNoSortKey)->Apply(RandomOnly);
BENCHMARK_CAPTURE(BM_TableSort, k_s_ci/std_sort_bytes, Query::kKSCi, Contender::kStdSort)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, s/table_groupwise, Query::kS, Contender::kGroupwise)->Apply(RandomOnly);
BENCHMARK_CAPTURE(BM_TableSort, s/table_no_sortkey, Query::kS, Contender::kNoSortKey)->Apply(RandomOnly);
BENCHMARK_CAPTURE(BM_TableSort, s/std_sort_bytes, Query::kS, Contender::kStdSort)->Apply(RandomOnly);
BENCHMARK_CAPTURE(BM_TableSort, k/table_groupwise, Query::kK, Contender::kGroupwise)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, k/std_sort_bytes, Query::kK, Contender::kStdSort)->Apply(Inputs);

// isuniq over (k, s) on random input against std::sort of the decoded pairs
// and a scan for equal neighbours.
void BM_Isuniq(benchmark::State& state) {
  Workload& w = WorkloadFor(Query::kKS, Input::kRandom);
  double reference = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    std::vector<Row> rows = w.rows;
    const auto start = Clock::now();
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return RowLess(Query::kKS, a, b); });
    benchmark::DoNotOptimize(std::adjacent_find(rows.begin(), rows.end()) == rows.end());
    reference = std::min(reference, Seconds(start));
  }
  double total = 0;
  for (auto _ : state) {
    RestoreDirectory(w);
    const auto start = Clock::now();
    benchmark::DoNotOptimize(w.table->isuniq(0, w.table->getRowQty() - 1));
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["x_std_sort"] = total / static_cast<double>(state.iterations()) / reference;
}
BENCHMARK(BM_Isuniq)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100,000 Search calls for keys drawn from the table, sorted by (k, s),
// against std::lower_bound over the decoded, sorted keys.
void BM_Search(benchmark::State& state) {
  Workload& w = WorkloadFor(Query::kKS, Input::kRandom);
  RestoreDirectory(w);
  w.table->initSort(*w.keys, eTovSortGroupsSearchable);
  w.table->utl_WaveOrderH(eTovWaveSortRuns, 0, w.table->getRowQty() - 1);
  w.table->termSort();
  std::mt19937 rng(17);
  std::vector<const Row*> probes;
  for (int k = 0; k < kSearches; ++k) probes.push_back(&w.rows[rng() % w.rows.size()]);
  std::vector<Row> sorted = w.rows;
  std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) { return RowLess(Query::kKS, a, b); });
  double reference = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    const auto start = Clock::now();
    long found = 0;
    for (const Row* probe : probes) {
      auto at = std::lower_bound(sorted.begin(), sorted.end(), *probe,
                                 [](const Row& a, const Row& b) { return RowLess(Query::kKS, a, b); });
      found += at != sorted.end();
    }
    benchmark::DoNotOptimize(found);
    reference = std::min(reference, Seconds(start));
  }
  CTovInteger number;
  CTovChar text(u"", kTovCollationBinary);
  CTovIRow key(2);
  key.set(0, &number);
  key.set(1, &text);
  double total = 0;
  bool allFound = true;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const Row* probe : probes) {
      number.setValue(probe->first);
      text.setUcChar(probe->second.c_str());
      allFound = allFound && w.table->Search(key) == eTovTrue;
    }
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (!allFound) state.SkipWithError("a key was not found");
  state.counters["x_lower_bound"] = total / static_cast<double>(state.iterations()) / reference;
}
BENCHMARK(BM_Search)->UseManualTime()->Unit(benchmark::kMillisecond);

// One comparison of two packed integers in cache, through CompareStoredRows:
// the packed value's way through the host (unpack both, isNull both,
// isGreater, isEqual).
void BM_PackedComparison(benchmark::State& state) {
  CTovInteger proto;
  CTovRow columns(1);
  columns[0].setData(&proto);
  CTovTempTable table;
  table.Create(CTovUcStr(u"packed"), columns);
  table.StartInsert();
  CTovInteger value;
  CTovIRow row(1);
  row.set(0, &value);
  std::mt19937 rng(3);
  for (int r = 0; r < 1024; ++r) {
    value.setValue(static_cast<std::int64_t>(rng() % 64));  // ties: both host predicates run
    table.Insert(row);
  }
  table.CommitInsert();
  const tmptbl::TempTableImpl* impl = tmptbl::TableAccess::Impl(table);
  std::vector<std::pair<const unsigned char*, const unsigned char*>> pairs;
  for (int k = 0; k < 4096; ++k) {
    pairs.emplace_back(tmptbl::RowDirAddress(impl->directory, static_cast<TovLong>(rng() % 1024)),
                       tmptbl::RowDirAddress(impl->directory, static_cast<TovLong>(rng() % 1024)));
  }
  long sum = 0;
  for (auto _ : state) {
    for (const auto& [a, b] : pairs) sum += tmptbl::CompareStoredRows(impl->descriptor, a, b, 0, 0xFFFFFFFF);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(pairs.size()));
  state.counters["ns_per_comparison"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(pairs.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PackedComparison);

}  // namespace

BENCHMARK_MAIN();
