// Table sorting: 1,000,000 rows of (integer, 16-character mixed-case text)
// sorted by both columns ascending, the text case-insensitive (collation 1),
// on random, presorted and reverse input. Contenders, on the same table:
//   table_groupwise  initSort(keys, 4), utl_WaveOrderH(4, ...) with its run
//                    walk, termSort: the road every operation of the library
//                    takes;
//   table_wave_m     initSort(keys, 0), utl_WaveOrderM, termSort: the bare
//                    sort through the table's compare, exchange, PairOrder;
//   std_sort_bytes   std::sort over a copy of the same directory entries with
//                    a comparator written against the stored bytes (packed
//                    integer, then the folded text).
// x_std_sort is a contender's time over std_sort_bytes' time on the same
// input. Each iteration puts the directory back in its input order first,
// outside the timed part. TABLE_SORT_BENCH_ROWS, when set, replaces the row
// count (a smaller table for a profiler).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "KySqlData.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "tmptbl/tmptbl.h"

namespace {

using tmptbl::RowEntry;

constexpr long kDefaultRows = 1000000;
constexpr int kTextLength = 16;
constexpr std::int64_t kIntegerRange = 1000;  // ~1000 rows per integer: the text decides often

long RowCount() {
  static const long rows = [] {
    const char* env = std::getenv("TABLE_SORT_BENCH_ROWS");
    const long n = env != nullptr ? std::atol(env) : 0;
    return n > 0 ? n : kDefaultRows;
  }();
  return rows;
}

enum class Input { kRandom, kPresorted, kReverse };
enum class Contender { kGroupwise, kWaveM, kStdSort };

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

inline int CompareFolded(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (*a == 0) return 0;
      continue;
    }
    const char16_t fa = Fold(*a), fb = Fold(*b);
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

// The std::sort contender's comparison of two stored rows: the integer
// column, then the text column case-insensitively; nulls first.
struct StoredRowLess {
  std::uint16_t integerSlot;
  std::uint16_t textSlot;

  bool operator()(RowEntry a, RowEntry b) const {
    const unsigned char* ra = tmptbl::RowEntryAddress(a);
    const unsigned char* rb = tmptbl::RowEntryAddress(b);
    std::int64_t ia = 0, ib = 0;
    const bool hasA = PackedInteger(ra + tmptbl::Load16(ra + integerSlot), &ia);
    const bool hasB = PackedInteger(rb + tmptbl::Load16(rb + integerSlot), &ib);
    if (hasA != hasB) return hasB;
    if (ia != ib) return ia < ib;
    const std::uint16_t ta = tmptbl::Load16(ra + textSlot), tb = tmptbl::Load16(rb + textSlot);
    if (ta == tmptbl::kNullWord16 || tb == tmptbl::kNullWord16) return ta != tb && ta == tmptbl::kNullWord16;
    return CompareFolded(reinterpret_cast<const char16_t*>(ra + ta),
                         reinterpret_cast<const char16_t*>(rb + tb)) < 0;
  }
};

// A filled table of RowCount() rows in the order `input` asks for, its sort keys,
// and the directory entries as inserted.
struct Workload {
  std::unique_ptr<CTovTempTable> table;
  std::unique_ptr<CTovOrderCriterias> keys;
  std::vector<RowEntry> entries;
  StoredRowLess less;
};

std::vector<std::pair<std::int64_t, std::u16string>> MakeRows(Input input) {
  std::mt19937 rng(1000003);
  std::vector<std::pair<std::int64_t, std::u16string>> rows(static_cast<std::size_t>(RowCount()));
  for (auto& [number, text] : rows) {
    number = static_cast<std::int64_t>(rng() % kIntegerRange);
    text.resize(kTextLength);
    for (char16_t& c : text) {
      const unsigned letter = rng() % 52;
      c = static_cast<char16_t>(letter < 26 ? u'a' + letter : u'A' + (letter - 26));
    }
  }
  if (input != Input::kRandom) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return CompareFolded(a.second.c_str(), b.second.c_str()) < 0;
    });
    if (input == Input::kReverse) std::reverse(rows.begin(), rows.end());
  }
  return rows;
}

std::unique_ptr<Workload> MakeWorkload(Input input) {
  auto w = std::make_unique<Workload>();
  CTovInteger integerProto;
  CTovChar textProto(u"", kTovCollationCaseInsensitive);
  CTovRow columns(2);
  columns[0].setData(&integerProto);
  columns[1].setData(&textProto);
  w->table.reset(new CTovTempTable());
  w->table->Create(CTovUcStr(u"bench"), columns);
  w->table->StartInsert();
  CTovInteger number;
  CTovChar text(u"", kTovCollationCaseInsensitive);
  CTovIRow row(2);
  row.set(0, &number);
  row.set(1, &text);
  for (const auto& [n, t] : MakeRows(input)) {
    number.setValue(n);
    text.setUcChar(t.c_str());
    w->table->Insert(row);
  }
  w->table->CommitInsert();

  w->keys.reset(new CTovOrderCriterias(2));
  w->keys->setCriteria(0, 0, eTovAscending);
  w->keys->setCriteria(1, 1, eTovAscending, kTovCollationCaseInsensitive);

  const tmptbl::TempTableImpl* impl = tmptbl::TableAccess::Impl(*w->table);
  for (TovLong p = 0; p < impl->directory->rowCount; ++p) {
    w->entries.push_back(tmptbl::RowDirRef(impl->directory, p));
  }
  w->less = StoredRowLess{tmptbl::TTabColumn(impl->descriptor, 0)->offset,
                          tmptbl::TTabColumn(impl->descriptor, 1)->offset};
  return w;
}

// One workload per input, built on first use (a million rows take a while).
Workload& WorkloadFor(Input input) {
  static std::map<Input, std::unique_ptr<Workload>> cache;
  std::unique_ptr<Workload>& w = cache[input];
  if (!w) w = MakeWorkload(input);
  return *w;
}

// Puts the directory back in input order, marks clear.
void RestoreDirectory(Workload& w) {
  tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(*w.table)->directory;
  for (TovLong p = 0; p < dir->rowCount; ++p) {
    tmptbl::RowDirRef(dir, p) = w.entries[static_cast<std::size_t>(p)];
  }
}

// Seconds of one sort by `contender`; `sorted` says whether the result is in
// order.
double SortOnce(Workload& w, Contender contender, std::vector<RowEntry>& scratch, bool* sorted) {
  using Clock = std::chrono::steady_clock;
  CTovTempTable& table = *w.table;
  const TovLong last = static_cast<TovLong>(w.entries.size()) - 1;
  RestoreDirectory(w);
  scratch = w.entries;
  const auto start = Clock::now();
  switch (contender) {
    case Contender::kGroupwise:
      table.initSort(*w.keys, eTovSortGroupsSearchable);
      benchmark::DoNotOptimize(table.utl_WaveOrderH(4, 0, last));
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
  const std::chrono::duration<double> spent = Clock::now() - start;
  if (contender != Contender::kStdSort) {
    const tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(table)->directory;
    for (TovLong p = 0; p <= last; ++p) scratch[static_cast<std::size_t>(p)] = tmptbl::RowDirRef(dir, p);
  }
  *sorted = std::is_sorted(scratch.begin(), scratch.end(), w.less);
  return spent.count();
}

// std::sort's time on the same input, as the reference of the ratio.
double StdSortSeconds(Workload& w) {
  static std::map<Workload*, double> reference;
  double& seconds = reference[&w];
  if (seconds == 0) {
    std::vector<RowEntry> scratch;
    bool sorted = false;
    double best = 1e9;
    for (int rep = 0; rep < 3; ++rep) {
      best = std::min(best, SortOnce(w, Contender::kStdSort, scratch, &sorted));
    }
    seconds = best;
  }
  return seconds;
}

void BM_TableSort(benchmark::State& state, Contender contender) {
  const auto input = static_cast<Input>(state.range(0));
  Workload& w = WorkloadFor(input);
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

void Inputs(benchmark::internal::Benchmark* b) {
  for (Input input : {Input::kRandom, Input::kPresorted, Input::kReverse}) b->Arg(static_cast<long>(input));
  b->ArgName("input");
  b->UseManualTime();
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_TableSort, table_groupwise, Contender::kGroupwise)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, table_wave_m, Contender::kWaveM)->Apply(Inputs);
BENCHMARK_CAPTURE(BM_TableSort, std_sort_bytes, Contender::kStdSort)->Apply(Inputs);

}  // namespace

BENCHMARK_MAIN();
