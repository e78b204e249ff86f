// RunStats and the progress line.
#include "run_stats.h"

#include <sys/resource.h>
#include <unistd.h>

#include <memory>

namespace tbltool {
namespace {

// Keeps the fraction: 1,500 microseconds give 1.5.
double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Peak resident memory of the process, in bytes (Linux reports kilobytes).
std::uint64_t PeakMemory() {
  rusage usage{};
  // A failed query counts as 0, so the statistics are still printed.
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

void RunStats::Print(std::FILE* out) const {
  // MB here means 1,000,000 bytes: a peak reported as 50,000 kilobytes is 51,200,000 bytes and
  // prints as 51.2 MB.
  std::fprintf(out,
               "rows read: %llu\nrows out: %llu\nload time: %.3f ms\noperation time: %.3f ms\n"
               "peak memory: %.1f MB\n",
               static_cast<unsigned long long>(rowsRead_),
               static_cast<unsigned long long>(rowsOut_), Milliseconds(loadTime_),
               Milliseconds(opTime_), static_cast<double>(PeakMemory()) / 1e6);
}

std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> ProgressLine(
    const std::string& path, std::FILE* err) {
  // Off a terminal the result is an empty function, which keeps carriage returns out of logs.
  // Calling an empty std::function throws, so a caller has to test it first.
  if (isatty(fileno(err)) == 0) return {};
  using Clock = std::chrono::steady_clock;
  struct Line {
    Clock::time_point start = Clock::now();
    Clock::time_point last{};
    bool shown = false;
  };
  // Copies of a std::function must share one state, hence the shared pointer. The path is copied
  // into the closure, but err is only a pointer and must stay open as long as the function is
  // used.
  auto line = std::make_shared<Line>();
  return [line, path, err](std::uint64_t bytes, std::uint64_t size, std::uint64_t rows) {
    if (size <= kProgressFileBytes) return;
    const Clock::time_point now = Clock::now();
    const bool done = bytes >= size;
    // The first report and the final one are always printed; those between are dropped unless 100
    // ms have passed since the last one shown.
    if (!done && line->shown && now - line->last < std::chrono::milliseconds(100)) return;
    line->last = now;
    line->shown = true;
    const double seconds = std::chrono::duration<double>(now - line->start).count();
    // The carriage return goes back to the start of the line, so each report overwrites the one
    // before; only the final one ends the line.
    std::fprintf(err, "\rloading %s: %.1f of %.1f MB, %.0f rows/s", path.c_str(),
                 static_cast<double>(bytes) / 1e6, static_cast<double>(size) / 1e6,
                 seconds > 0 ? static_cast<double>(rows) / seconds : 0.0);
    if (done) std::fputs("\n", err);
    std::fflush(err);
  };
}

}  // namespace tbltool
