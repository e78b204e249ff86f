// csv_read_bench: CSV reading speed in MB/s, on files in the page cache,
// each figure against a peer in the same run:
// - an int,text file: libcsv alone (parsing, callbacks that do nothing)
//   against the command's reader (parsing and converting each field into its
//   reused host value; no table);
// - the 1,000,000-row sales file (sales_file.h) with a typed header and
//   with a plain one, whose types the reader infers from its first 20,000
//   rows: the reader's speed, and a whole load into a table (LoadTable),
//   typed against inferred: the cost of inference.
//
//   csv_read_bench [MEGABYTES] [ROWS]   (defaults: 64, 1000000)
#include <csv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "sales_file.h"
#include "table_loader.h"

namespace {

using tbltool::ColumnSpec;
using Clock = std::chrono::steady_clock;

// An int,text file of about `bytes` bytes: integers of all sizes, words of
// 1 to 24 letters, now and then a NULL, a quoted text with a comma.
void WriteFile(const std::string& path, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::mt19937_64 rng(42);
  std::string line = "id:int,name:text\n";
  std::uint64_t written = 0;
  while (written < bytes) {
    line.clear();
    const int shape = static_cast<int>(rng() % 100);
    if (shape != 0) line += std::to_string(static_cast<std::int64_t>(rng() >> (rng() % 60)));
    line += ',';
    const int letters = 1 + static_cast<int>(rng() % 24);
    if (shape == 1) line += '"';
    for (int k = 0; k < letters; ++k) line += static_cast<char>('a' + rng() % 26);
    if (shape == 1) line += ", and more\"";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), f);
    written += line.size();
  }
  std::fclose(f);
}

void NoField(void*, std::size_t, void*) {}
void NoRow(int, void*) {}
int NoSpaces(unsigned char) { return 0; }

// libcsv alone, with the reader's options, block size and reading loop.
bool LibcsvAlone(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  csv_parser parser;
  csv_init(&parser, CSV_STRICT | CSV_REPALL_NL | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL);
  csv_set_space_func(&parser, NoSpaces);
  std::vector<char> block(tbltool::CsvReader::kBlockBytes);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), f);
    if (n == 0) break;
    if (csv_parse(&parser, block.data(), n, NoField, NoRow, nullptr) != n) ok = false;
  }
  csv_fini(&parser, NoField, NoRow, nullptr);
  csv_free(&parser);
  std::fclose(f);
  return ok;
}

class CountRows : public tbltool::CsvHandler {
 public:
  bool OnHeader(const std::vector<ColumnSpec>&, std::string*) override { return true; }
  bool OnRow(const CTovIRow&, std::int64_t, std::string*) override {
    ++rows;
    return true;
  }
  std::uint64_t rows = 0;
};

bool Load(const std::string& path) {
  tbltool::LoadedTable table;
  const tbltool::LoadResult result = tbltool::LoadTable(path, {}, &table, {});
  if (result.status != tbltool::LoadStatus::kLoaded) {
    std::fprintf(stderr, "%s\n", result.error.Format().c_str());
    return false;
  }
  return table.table->getRowQty() > 0;
}

bool OurReader(const std::string& path) {
  tbltool::CsvReader reader;
  CountRows rows;
  if (!reader.Read(path, rows)) {
    std::fprintf(stderr, "%s\n", reader.error().Format().c_str());
    return false;
  }
  return rows.rows != 0;
}

// Best MB/s of `runs` runs.
template <typename Run>
double BestMBps(const std::string& path, double megabytes, int runs, Run run) {
  double best = 0;
  for (int k = 0; k < runs; ++k) {
    const auto start = Clock::now();
    if (!run(path)) {
      std::fprintf(stderr, "reading %s failed\n", path.c_str());
      std::exit(1);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, megabytes / seconds);
  }
  return best;
}

// The sales file typed and plain: reading and loading, inferred against
// typed.
void InferenceCost(std::int64_t rows, int runs) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string typed = (folder / "csv_read_bench_typed.csv").string();
  const std::string plain = (folder / "csv_read_bench_plain.csv").string();
  if (!commandbench::WriteSalesFile(typed, rows, true) ||
      !commandbench::WriteSalesFile(plain, rows, false)) {
    std::fprintf(stderr, "cannot write the sales files\n");
    std::exit(1);
  }
  const double typedMb = static_cast<double>(std::filesystem::file_size(typed)) / 1e6;
  const double plainMb = static_cast<double>(std::filesystem::file_size(plain)) / 1e6;
  const double readTyped = BestMBps(typed, typedMb, runs, OurReader);
  const double readPlain = BestMBps(plain, plainMb, runs, OurReader);
  const double loadTyped = BestMBps(typed, typedMb, runs, Load);
  const double loadPlain = BestMBps(plain, plainMb, runs, Load);
  std::printf("\nsales file (int,int,float,date,text): %lld rows, %.1f MB, best of %d runs\n",
              static_cast<long long>(rows), plainMb, runs);
  std::printf("reader, typed header:      %7.1f MB/s\n", readTyped);
  std::printf("reader, types inferred:    %7.1f MB/s  (%.3f of typed)\n", readPlain,
              readPlain / readTyped);
  std::printf("load, typed header:        %7.1f MB/s  %7.1f ms\n", loadTyped, 1e3 * typedMb / loadTyped);
  std::printf("load, types inferred:      %7.1f MB/s  %7.1f ms  (inference: %+.1f %% of the load)\n",
              loadPlain, 1e3 * plainMb / loadPlain,
              100.0 * ((plainMb / loadPlain) / (typedMb / loadTyped) - 1.0));
  std::filesystem::remove(typed);
  std::filesystem::remove(plain);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  const std::int64_t rows = argc > 2 ? std::strtoll(argv[2], nullptr, 10) : 1000000;
  const std::string path =
      (std::filesystem::temp_directory_path() / "csv_read_bench_int_text.csv").string();
  WriteFile(path, megabytes << 20);
  const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  constexpr int kRuns = 5;
  LibcsvAlone(path);  // into the page cache
  const double alone = BestMBps(path, mb, kRuns, LibcsvAlone);
  const double ours = BestMBps(path, mb, kRuns, OurReader);
  std::printf("int,text file: %.1f MB, best of %d runs\n", mb, kRuns);
  std::printf("libcsv alone:        %7.1f MB/s\n", alone);
  std::printf("reader into values:  %7.1f MB/s  (%.2f of libcsv alone)\n", ours, ours / alone);
  std::filesystem::remove(path);
  InferenceCost(rows, kRuns);
  return 0;
}
