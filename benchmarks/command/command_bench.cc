// command_bench: the tmptbl command against the sqlite3 shell on the same
// generated file (sales_file.h: 1,000,000 rows, 1,000 groups, a plain header
// whose types the command infers), each a whole process from the file to
// its CSV output, in the same run:
// - load and count: tmptbl agg --fn count --column '*' against CREATE TABLE
//   with the column types, .import and SELECT count(*);
// - GROUP BY: tmptbl agg --group-by g (sum, count, avg) against the same
//   import and SELECT ... GROUP BY g ORDER BY g;
// - a sort: tmptbl sort --key v (then every other column) against the
//   import and ORDER BY the same.
// Both outputs must hold the same values (the averages to 1e-9), or the run
// fails. The sqlite3 shell is Debian's package sqlite3 (scripts/install-deps
// installs it); the fastest of three runs counts.
//
//   command_bench [ROWS]   (default 1000000)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sales_file.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;

// Runs `args` (args[0] found on the path), its standard output into
// `output`; the seconds it took, or -1 when it failed.
double Run(const std::vector<std::string>& args, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = args;
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Best(const std::vector<std::string>& args, const std::string& output) {
  double best = 1e300;
  for (int k = 0; k < kRuns; ++k) {
    const double seconds = Run(args, output);
    if (seconds < 0) {
      std::string line;
      for (const std::string& a : args) line += a + " ";
      std::fprintf(stderr, "command_bench: failed: %s\n", line.c_str());
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  return best;
}

// The rows of a CSV output as numbers and words, the header line skipped
// when asked.
std::vector<std::vector<std::string>> Rows(const std::string& path, bool header) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  if (header) std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// Fields equal as text, or as numbers within 1e-9 of each other.
bool Same(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  return *endA == '\0' && *endB == '\0' && std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y));
}

void ExpectSame(const char* what, const std::string& ours, bool header, const std::string& theirs) {
  const auto a = Rows(ours, header), b = Rows(theirs, false);
  bool same = a.size() == b.size();
  for (std::size_t r = 0; same && r < a.size(); ++r) {
    same = a[r].size() == b[r].size();
    for (std::size_t k = 0; same && k < a[r].size(); ++k) same = Same(a[r][k], b[r][k]);
  }
  if (!same) {
    std::fprintf(stderr, "command_bench: %s: tmptbl and sqlite3 disagree (%s, %s)\n", what,
                 ours.c_str(), theirs.c_str());
    std::exit(1);
  }
}

struct Query {
  const char* what;
  std::vector<std::string> tmptbl;  // after the program
  const char* sql;
  bool header;  // tmptbl's output has a header line
};

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t rows = argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1000000;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "command_bench";
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "sales.csv").string();
  if (!commandbench::WriteSalesFile(file, rows, false)) {
    std::fprintf(stderr, "command_bench: cannot write %s\n", file.c_str());
    return 1;
  }
  const std::string ours = (folder / "tmptbl.csv").string();
  const std::string theirs = (folder / "sqlite3.csv").string();
  const std::string create = "CREATE TABLE t(g INTEGER, v INTEGER, x REAL, d TEXT, s TEXT)";
  const std::string import = ".import --csv --skip 1 " + file + " t";
  const Query queries[] = {
      // agg without groups prints value,null_eliminated.
      {"load and count", {"agg", file, "--fn", "count", "--column", "*"},
       "SELECT count(*), 'false' FROM t", false},
      {"GROUP BY, 1,000 groups",
       {"agg", file, "--group-by", "g", "--fn", "sum", "--column", "v", "--fn", "count", "--column",
        "*", "--fn", "avg", "--column", "x"},
       "SELECT g, sum(v), count(*), avg(x) FROM t GROUP BY g ORDER BY g", true},
      // Every column a key, so that both orders are the same one.
      {"sort by an int", {"sort", file, "--key", "v", "--key", "g", "--key", "x", "--key", "d", "--key", "s"},
       "SELECT * FROM t ORDER BY v, g, x, d, s", true},
  };
  if (Run({"sqlite3", "-version"}, theirs) < 0) {
    std::fprintf(stderr, "command_bench: needs the sqlite3 shell (Debian: apt-get install sqlite3)\n");
    return 1;
  }
  std::printf("%lld rows, %.1f MB, a plain header; whole processes, the fastest of %d runs\n",
              static_cast<long long>(rows),
              static_cast<double>(std::filesystem::file_size(file)) / 1e6, kRuns);
  std::printf("%-24s %12s %12s %10s\n", "query", "tmptbl ms", "sqlite3 ms", "x sqlite3");
  for (const Query& q : queries) {
    std::vector<std::string> command = {TMPTBL_PROGRAM};
    command.insert(command.end(), q.tmptbl.begin(), q.tmptbl.end());
    const double tmptbl = Best(command, ours);
    const double sqlite =
        Best({"sqlite3", "-bail", "-csv", "-cmd", create, "-cmd", import, ":memory:", q.sql}, theirs);
    ExpectSame(q.what, ours, q.header, theirs);
    std::printf("%-24s %12.1f %12.1f %10.2f\n", q.what, 1e3 * tmptbl, 1e3 * sqlite, sqlite / tmptbl);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
