// Input sequences for the sort engine's tests and benchmark: the shapes that
// exercise each of its paths (the wave on presorted input, the partition on
// random input, duplicates, and shapes that unbalance a partition). Keys only;
// plain C++, no test framework, so that the benchmark sorts the same data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tmptbl_test {

enum class Shape {
  kRandom,        // uniform over a wide range: hardly any duplicates
  kFewDistinct,   // eight distinct values
  kSorted,
  kReverse,
  kEqual,
  kOrganPipe,     // rising to the middle, then falling
  kSawtooth,      // rising runs of 64, restarting at 0
  kRuns,          // sorted runs of random length over random values
  kAlternating,   // 0, n-1, 1, n-2, ...: each pair brackets the rest
  kPushFront,     // sorted, with the smallest item moved to the end
  kMedianKiller,  // the classic sequence against median-of-three pivots
};

inline const Shape kAllShapes[] = {
    Shape::kRandom,    Shape::kFewDistinct, Shape::kSorted,      Shape::kReverse,
    Shape::kEqual,     Shape::kOrganPipe,   Shape::kSawtooth,    Shape::kRuns,
    Shape::kAlternating, Shape::kPushFront, Shape::kMedianKiller,
};

inline std::string ShapeName(Shape shape) {
  switch (shape) {
    case Shape::kRandom: return "random";
    case Shape::kFewDistinct: return "few_distinct";
    case Shape::kSorted: return "sorted";
    case Shape::kReverse: return "reverse";
    case Shape::kEqual: return "equal";
    case Shape::kOrganPipe: return "organ_pipe";
    case Shape::kSawtooth: return "sawtooth";
    case Shape::kRuns: return "runs";
    case Shape::kAlternating: return "alternating";
    case Shape::kPushFront: return "push_front";
    case Shape::kMedianKiller: return "median_killer";
  }
  return "?";
}

// Musser's sequence for median-of-three quicksort, for even n; an odd n gets
// one more largest item at the end.
inline std::vector<std::int32_t> MedianKiller(std::int32_t n) {
  std::vector<std::int32_t> keys(static_cast<std::size_t>(n));
  const std::int32_t k = n / 2;
  for (std::int32_t i = 1; i <= k; ++i) {
    if (i % 2 == 1) {
      keys[static_cast<std::size_t>(i - 1)] = i;
      keys[static_cast<std::size_t>(i)] = k + i;
    }
    keys[static_cast<std::size_t>(k + i - 1)] = 2 * i;
  }
  if (n % 2 == 1) keys[static_cast<std::size_t>(n - 1)] = n;
  return keys;
}

inline std::vector<std::int32_t> MakeKeys(Shape shape, std::int32_t n, std::mt19937& rng) {
  std::vector<std::int32_t> keys(static_cast<std::size_t>(n));
  auto at = [&](std::int32_t p) -> std::int32_t& { return keys[static_cast<std::size_t>(p)]; };
  switch (shape) {
    case Shape::kRandom:
      for (auto& k : keys) k = static_cast<std::int32_t>(rng() >> 1);
      break;
    case Shape::kFewDistinct:
      for (auto& k : keys) k = static_cast<std::int32_t>(rng() % 8);
      break;
    case Shape::kSorted:
      for (std::int32_t p = 0; p < n; ++p) at(p) = p;
      break;
    case Shape::kReverse:
      for (std::int32_t p = 0; p < n; ++p) at(p) = n - p;
      break;
    case Shape::kEqual:
      for (auto& k : keys) k = 7;
      break;
    case Shape::kOrganPipe:
      for (std::int32_t p = 0; p < n; ++p) at(p) = std::min(p, n - 1 - p);
      break;
    case Shape::kSawtooth:
      for (std::int32_t p = 0; p < n; ++p) at(p) = p % 64;
      break;
    case Shape::kRuns: {
      for (auto& k : keys) k = static_cast<std::int32_t>(rng() % 1000000);
      for (std::int32_t p = 0; p < n;) {
        const std::int32_t len = std::min<std::int32_t>(n - p, 1 + static_cast<std::int32_t>(rng() % 100));
        std::sort(keys.begin() + p, keys.begin() + p + len);
        p += len;
      }
      break;
    }
    case Shape::kAlternating:
      for (std::int32_t p = 0; p < n; ++p) at(p) = p % 2 == 0 ? p / 2 : n - 1 - p / 2;
      break;
    case Shape::kPushFront:
      for (std::int32_t p = 0; p < n; ++p) at(p) = p + 1;
      if (n > 0) at(n - 1) = 0;
      break;
    case Shape::kMedianKiller:
      keys = MedianKiller(n);
      break;
  }
  return keys;
}

}  // namespace tmptbl_test
