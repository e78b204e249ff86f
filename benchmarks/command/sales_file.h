// The generated file the command's benchmarks read: `rows` rows of a sales
// table, g (an int of 1,000 groups), v (an int), x (a float of two
// decimals), d (a date) and s (a word), seeded, with a typed header or a
// plain one (whose types the command infers).
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace commandbench {

inline constexpr int kGroups = 1000;

// Writes the file; false when it cannot.
inline bool WriteSalesFile(const std::string& path, std::int64_t rows, bool typedHeader) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs(typedHeader ? "g:int,v:int,x:float,d:date,s:text\n" : "g,v,x,d,s\n", f);
  static const char* kWords[] = {"mug", "teapot", "lamp", "rug", "candle", "kettle", "vase", "tray"};
  std::mt19937_64 rng(20240229);
  char line[128];
  for (std::int64_t r = 0; r < rows; ++r) {
    const int n = std::snprintf(line, sizeof line, "%d,%d,%d.%02d,20%02d-%02d-%02d,%s\n",
                                static_cast<int>(rng() % kGroups), static_cast<int>(rng() % 1000000),
                                static_cast<int>(rng() % 1000), static_cast<int>(rng() % 100),
                                static_cast<int>(10 + rng() % 15), static_cast<int>(1 + rng() % 12),
                                static_cast<int>(1 + rng() % 28), kWords[rng() % 8]);
    std::fwrite(line, 1, static_cast<std::size_t>(n), f);
  }
  return std::fclose(f) == 0;
}

}  // namespace commandbench
