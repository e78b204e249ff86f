// What --stats reports on standard error (rows read and written, load and
// operation time, the process's peak memory), and the progress line shown
// while a large file loads onto a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace tbltool {

class RunStats {
 public:
  void StartLoad() { loadStart_ = Clock::now(); }
  void EndLoad(std::uint64_t rows) {
    loadTime_ += Clock::now() - loadStart_;
    rowsRead_ += rows;
  }
  void StartOperation() { opStart_ = Clock::now(); }
  void EndOperation(std::uint64_t rowsOut) {
    opTime_ += Clock::now() - opStart_;
    rowsOut_ = rowsOut;
  }
  void Print(std::FILE* out) const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point loadStart_, opStart_;
  Clock::duration loadTime_{}, opTime_{};
  std::uint64_t rowsRead_ = 0;
  std::uint64_t rowsOut_ = 0;
};

// Files above this show a progress line while they load.
inline constexpr std::uint64_t kProgressFileBytes = std::uint64_t{64} << 20;

// A progress callback for loading `path` that writes a line to `err`, at
// most ten times a second, when `err` is a terminal and the file is larger
// than kProgressFileBytes; an empty one otherwise.
std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> ProgressLine(
    const std::string& path, std::FILE* err);

}  // namespace tbltool
