// One timed run of an operation by one engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "outcome.h"

namespace bench {

struct Measured {
  Outcome outcome;
  double seconds = 0;
  // Bytes the engine held beyond what it held before, at the operation's
  // fullest point that can be seen; -1 when not measured.
  std::int64_t growthBytes = -1;
};

// An engine's side of an operation: sets up what the operation needs
// outside the clock, then times the operation alone.
using Side = std::function<Measured()>;

class Stopwatch {
 public:
  void Start() { start_ = Clock::now(); }
  // Seconds since Start.
  double Stop() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
};

// A value the optimiser must assume is used.
template <typename T>
inline void KeepAlive(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace bench
