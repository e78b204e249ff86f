// The sort engine against the standard library: the same keys, sorted
// through the same derived class, by utl_WaveOrderM and by std::sort and
// std::stable_sort over the class's key comparison. Reports time, comparator
// calls per element, and the time as a multiple of std::sort's on the same
// data (x_std_sort). "std_sort_virtual" calls the comparison through a
// virtual function, as the engine must, to show what dispatch alone costs.
//
// Each iteration copies the input into place before sorting (the same copy
// for every contender).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "order/sort_inputs.h"
#include "KySqlData.h"
#include "tmptbl/CTovOrder.h"

namespace {

using tmptbl_test::Shape;

// A three-way comparison of keys behind a virtual call.
class KeyComparison {
 public:
  virtual ~KeyComparison() = default;
  virtual int Order(std::int32_t a, std::int32_t b) const = 0;
};

class PlainComparison final : public KeyComparison {
 public:
  int Order(std::int32_t a, std::int32_t b) const override { return (a > b) - (a < b); }
};

// Keys sorted in place; every comparison counted.
class BenchKeys final : public CTovOrder {
 public:
  static int Order(std::int32_t a, std::int32_t b) { return (a > b) - (a < b); }
  bool Less(std::int32_t a, std::int32_t b) {
    ++calls;
    return Order(a, b) < 0;
  }

  std::vector<std::int32_t> keys;
  long calls = 0;

 private:
  std::int32_t& At(TovLong p) { return keys[static_cast<std::size_t>(p)]; }
  int compare(TovLong i, TovLong j) override {
    ++calls;
    return Order(At(i), At(j));
  }
  void exchange(TovLong i, TovLong j) override { std::swap(At(i), At(j)); }
  int PairOrder(TovLong i, TovLong j) override {
    ++calls;
    const int r = Order(At(i), At(j));
    if (r > 0) std::swap(At(i), At(j));
    return r;
  }
};

enum class Contender { kWave, kStdSort, kStdSortVirtual, kStableSort };

void SortOnce(Contender contender, BenchKeys& order, const KeyComparison* comparison) {
  auto& keys = order.keys;
  switch (contender) {
    case Contender::kWave:
      order.utl_WaveOrderM(0, static_cast<TovLong>(keys.size()) - 1);
      break;
    case Contender::kStdSort:
      std::sort(keys.begin(), keys.end(), [&](std::int32_t a, std::int32_t b) { return order.Less(a, b); });
      break;
    case Contender::kStdSortVirtual:
      std::sort(keys.begin(), keys.end(), [&](std::int32_t a, std::int32_t b) {
        ++order.calls;
        return comparison->Order(a, b) < 0;
      });
      break;
    case Contender::kStableSort:
      std::stable_sort(keys.begin(), keys.end(),
                       [&](std::int32_t a, std::int32_t b) { return order.Less(a, b); });
      break;
  }
}

// Seconds per std::sort of `input`, timed over enough repetitions.
double StdSortSeconds(const std::vector<std::int32_t>& input) {
  BenchKeys order;
  using Clock = std::chrono::steady_clock;
  long reps = 0;
  const auto start = Clock::now();
  std::chrono::duration<double> spent{};
  do {
    order.keys = input;
    SortOnce(Contender::kStdSort, order, nullptr);
    benchmark::DoNotOptimize(order.keys.data());
    ++reps;
    spent = Clock::now() - start;
  } while (spent.count() < 0.1 || reps < 3);
  return spent.count() / static_cast<double>(reps);
}

void BM_Sort(benchmark::State& state, Contender contender) {
  const auto shape = static_cast<Shape>(state.range(0));
  const auto n = static_cast<std::int32_t>(state.range(1));
  std::mt19937 rng(20240611);
  const std::vector<std::int32_t> input = tmptbl_test::MakeKeys(shape, n, rng);
  const double reference = contender == Contender::kStdSort ? 0.0 : StdSortSeconds(input);
  PlainComparison plain;
  const KeyComparison* comparison = &plain;
  benchmark::DoNotOptimize(comparison);

  BenchKeys order;
  long calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    order.keys = input;
    order.calls = 0;
    SortOnce(contender, order, comparison);
    benchmark::DoNotOptimize(order.keys.data());
    calls += order.calls;
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  if (!std::is_sorted(order.keys.begin(), order.keys.end())) state.SkipWithError("not sorted");

  const auto iterations = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
  state.SetLabel(tmptbl_test::ShapeName(shape));
  state.counters["calls_per_elem"] = static_cast<double>(calls) / iterations / n;
  if (reference > 0) state.counters["x_std_sort"] = spent.count() / iterations / reference;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (Shape shape : tmptbl_test::kAllShapes) {
    for (long n : {1000L, 100000L, 1000000L}) b->Args({static_cast<long>(shape), n});
  }
  b->ArgNames({"shape", "n"});
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_Sort, wave_order_m, Contender::kWave)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, std_sort, Contender::kStdSort)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, std_sort_virtual, Contender::kStdSortVirtual)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Sort, std_stable_sort, Contender::kStableSort)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
