// Table storage: insert and full-scan throughput for rows of (integer,
// 16-character text), and the memory a table takes per row against the
// stored row's own bytes plus its 8-byte reference.
//
// The values are made once and rotated through, so that the figures are the
// table's cost (sizing, arena, row form, directory) and not the making of
// host values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "tmptbl/tmptbl.h"

namespace {

constexpr int kDistinctValues = 1024;

// A pool of ready values and the column definitions of the table.
struct Workload {
  std::vector<std::unique_ptr<CTovInteger>> ids;
  std::vector<std::unique_ptr<CTovChar>> texts;
  CTovInteger idProto;
  CTovChar textProto;

  Workload() {
    for (int k = 0; k < kDistinctValues; ++k) {
      ids.emplace_back(new CTovInteger(k * 977));
      std::u16string text(16, u'a');
      for (int c = 0; c < 16; ++c) text[static_cast<std::size_t>(c)] = static_cast<char16_t>(u'A' + (k * 7 + c * 13) % 52);
      texts.emplace_back(new CTovChar(text.c_str()));
    }
  }

  std::unique_ptr<CTovTempTable> Fill(long rows) {
    std::unique_ptr<CTovTempTable> table(new CTovTempTable());
    CTovRow columns(2);
    columns[0].setData(&idProto);
    columns[1].setData(&textProto);
    table->Create(CTovUcStr(u"bench"), columns);
    table->StartInsert();
    CTovIRow row(2);
    for (long r = 0; r < rows; ++r) {
      row.set(0, ids[static_cast<std::size_t>(r % kDistinctValues)].get());
      row.set(1, texts[static_cast<std::size_t>((r * 31) % kDistinctValues)].get());
      table->Insert(row);
    }
    table->CommitInsert();
    return table;
  }
};

Workload& SharedWorkload() {
  static Workload* workload = new Workload();
  return *workload;
}

// Directory appends at a steady rate (registered first, so that the first
// million meets the same fresh memory as the last, not blocks freed by the
// benchmarks before it): 30,000,000 references appended, timed
// per million. first_ms and last_ms are the first and the last million;
// last_over_first is their ratio (1 for a directory whose cost per append
// does not grow with its size).
void BM_DirectoryAppendRate(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const long rows = state.range(0);
  constexpr long kStep = 1000000;
  static unsigned char row[2];
  double first = 0, last = 0;
  for (auto _ : state) {
    tmptbl::RowDirectory* dir = tmptbl::RowDirNew();
    for (long done = 0; done < rows; done += kStep) {
      const auto start = Clock::now();
      for (long r = 0; r < kStep; ++r) tmptbl::RowDirAppend(dir, row);
      const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
      if (done == 0) first = spent.count();
      last = spent.count();
    }
    benchmark::DoNotOptimize(dir->rowCount);
    tmptbl::RowDirRelease(dir);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["first_ms"] = first;
  state.counters["last_ms"] = last;
  state.counters["last_over_first"] = last / first;
}
BENCHMARK(BM_DirectoryAppendRate)->Arg(30000000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Insert(benchmark::State& state) {
  Workload& w = SharedWorkload();
  const long rows = state.range(0);
  for (auto _ : state) {
    auto table = w.Fill(rows);
    benchmark::DoNotOptimize(table.get());
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Insert)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same, with the C library told to keep freed memory mapped: the blocks
// of the table destroyed before are reused instead of faulted in anew, as an
// engine's long-lived allocator would. The difference is the kernel's cost
// of first touching fresh pages.
void BM_InsertIntoReusedMemory(benchmark::State& state) {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
#endif
  BM_Insert(state);
}
BENCHMARK(BM_InsertIntoReusedMemory)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One pass reading both columns of every row with First, Next, getColumn.
long long ScanEveryColumn(CTovTempTable& table) {
  CTovInteger id;
  CTovChar text;
  long long sum = 0;
  for (bool ok = table.First() == eTovTrue; ok; ok = table.Next() == eTovTrue) {
    table.getColumn(0, &id);
    table.getColumn(1, &text);
    sum += id.getValue() + text.Text().Size();
  }
  return sum;
}

void BM_ScanGetColumn(benchmark::State& state) {
  Workload& w = SharedWorkload();
  const long rows = state.range(0);
  auto table = w.Fill(rows);
  for (auto _ : state) benchmark::DoNotOptimize(ScanEveryColumn(*table));
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ScanGetColumn)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same scan over the table's rows in a random order, as a sort of random
// data leaves them (the directory entries shuffled with a fixed seed): the
// rows are met at scattered addresses. x_insertion_order is its time over
// the scan in insertion order, measured in the same run.
void BM_ScanAfterSort(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Workload& w = SharedWorkload();
  const long rows = state.range(0);
  auto table = w.Fill(rows);
  double inOrder = 1e9;
  for (int rep = 0; rep < 3; ++rep) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ScanEveryColumn(*table));
    inOrder = std::min(inOrder, std::chrono::duration<double>(Clock::now() - start).count());
  }
  tmptbl::RowDirectory* dir = tmptbl::TableAccess::Impl(*table)->directory;
  std::vector<tmptbl::RowEntry> entries;
  for (TovLong p = 0; p < dir->rowCount; ++p) entries.push_back(tmptbl::RowDirRef(dir, p));
  std::shuffle(entries.begin(), entries.end(), std::mt19937(1000003));
  for (TovLong p = 0; p < dir->rowCount; ++p) tmptbl::RowDirRef(dir, p) = entries[static_cast<std::size_t>(p)];
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ScanEveryColumn(*table));
    total += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["x_insertion_order"] = total / static_cast<double>(state.iterations()) / inOrder;
}
BENCHMARK(BM_ScanAfterSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Memory of a filled table per row, against the stored bytes of its rows
// plus an 8-byte reference each.
void BM_MemoryPerRow(benchmark::State& state) {
  Workload& w = SharedWorkload();
  const long rows = state.range(0);
  double perRow = 0, ideal = 0;
  for (auto _ : state) {
    const std::size_t before = HostLiveBytes();
    auto table = w.Fill(rows);
    const std::size_t used = HostLiveBytes() - before;
    const tmptbl::TempTableImpl* impl = tmptbl::TableAccess::Impl(*table);
    const tmptbl::TTabState& descriptor = *impl->descriptor->state();
    std::size_t stored = 0;
    for (long r = 0; r < rows; ++r) {
      stored += tmptbl::StoredRowLength(descriptor, tmptbl::RowDirAddress(impl->directory, r), 2);
    }
    perRow = static_cast<double>(used) / static_cast<double>(rows);
    ideal = static_cast<double>(stored + 8 * static_cast<std::size_t>(rows)) / static_cast<double>(rows);
  }
  state.counters["bytes_per_row"] = perRow;
  state.counters["stored_plus_ref"] = ideal;
  state.counters["overhead_pct"] = 100.0 * (perRow - ideal) / ideal;
}
BENCHMARK(BM_MemoryPerRow)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
