// The benchmark suite: every operation of the library timed side by side
// with SQLite (in-memory, C API) and a C++ baseline in one process, on the
// same seeded data, with the agreement check: every engine must return the
// same number of rows (for sorts also the same first and last row), or the
// run fails. benchmarks/run adds DuckDB, writes the tables and the plots.
//
//   suite_bench [--rows N] [--reps R] [--only op,op,...] [--json FILE] [--csv DIR]
//
// --rows: the table size (100000); --reps: runs of each operation and
// engine, the fastest counts (3); --only: these operations alone; --json:
// the results, for the report and the DuckDB side; --csv: the tables the
// DuckDB side loads, written into DIR. Progress goes to standard error.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dataset.h"
#include "fixture.h"
#include "operations.h"

namespace {

using namespace bench;

struct Options {
  std::size_t rows = 100000;
  int reps = 3;
  std::set<std::string> only;
  std::string json;
  std::string csv;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const bool hasValue = i + 1 < argc;
    if (flag == "--rows" && hasValue) {
      options.rows = std::strtoull(argv[++i], nullptr, 10);
    } else if (flag == "--reps" && hasValue) {
      options.reps = std::atoi(argv[++i]);
    } else if (flag == "--only" && hasValue) {
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');) options.only.insert(name);
    } else if (flag == "--json" && hasValue) {
      options.json = argv[++i];
    } else if (flag == "--csv" && hasValue) {
      options.csv = argv[++i];
    } else {
      std::fprintf(stderr, "usage: suite_bench [--rows N] [--reps R] [--only op,...] [--json FILE] [--csv DIR]\n");
      std::exit(2);
    }
  }
  if (options.rows < 4 || options.reps < 1) {
    std::fprintf(stderr, "suite_bench: --rows must be at least 4 and --reps at least 1\n");
    std::exit(2);
  }
  return options;
}

struct EngineResult {
  std::string engine;
  // The fastest run's time; the first run's outcome and memory growth (a
  // later run may reuse what the first one freed, as SQLite's database
  // keeps the pages of a dropped table).
  Measured best;
};

struct OperationResult {
  const Operation* op;
  std::vector<EngineResult> engines;
  bool agreed = true;
};

bool SameOutcome(const Outcome& a, const Outcome& b, Agreement agreement) {
  if (a.rows != b.rows) return false;
  return agreement == Agreement::kRowCount || (a.first == b.first && a.last == b.last);
}

std::string Describe(const Outcome& o) {
  return std::to_string(o.rows) + " rows" + (o.first.empty() ? "" : ", first " + o.first + ", last " + o.last);
}

EngineResult RunSide(const Operation& op, const char* engine, const Side& side, const Options& options, bool* agreed) {
  EngineResult result{engine, {}};
  // The line starts before the runs, so that a long one shows what it is.
  std::fprintf(stderr, "[%zu] %-20s %-7s", options.rows, op.name.c_str(), engine);
  for (int rep = 0; rep < options.reps; ++rep) {
    const Measured m = side();
    if (rep == 0) {
      result.best = m;
    } else {
      if (!SameOutcome(m.outcome, result.best.outcome, op.agreement)) *agreed = false;
      if (m.seconds < result.best.seconds) result.best.seconds = m.seconds;
    }
  }
  std::fprintf(stderr, " %10.3f ms  %s\n", result.best.seconds * 1e3, Describe(result.best.outcome).c_str());
  return result;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const char* TypeName(ColumnType type) {
  switch (type) {
    case ColumnType::kInteger: return "integer";
    case ColumnType::kText: return "text";
    case ColumnType::kDate: return "date";
    case ColumnType::kTime: return "time";
    case ColumnType::kBits: return "bits";
  }
  return "?";
}

const char* FormName(DuckDbForm form) {
  switch (form) {
    case DuckDbForm::kNone: return "";
    case DuckDbForm::kRows: return "rows";
    case DuckDbForm::kNumbers: return "numbers";
    case DuckDbForm::kAllDistinct: return "all_distinct";
    case DuckDbForm::kLookups: return "lookups";
    case DuckDbForm::kInsert: return "insert";
  }
  return "";
}

// The results, and what the DuckDB side needs to run the same operations
// and check its answers against SQLite's.
void WriteJson(const std::string& path, const Options& options, Fixture& fx, const std::vector<OperationResult>& results,
               const std::set<std::string>& csvTables) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  std::fprintf(out, "{\n  \"rows\": %zu,\n  \"reps\": %d,\n  \"csv_dir\": %s,\n  \"tables\": [", options.rows,
               options.reps, Quoted(options.csv).c_str());
  bool firstTable = true;
  for (const auto& [name, table] : fx.Tables()) {
    const auto footprint = fx.Footprints().find(name);
    const double tmptbl = footprint != fx.Footprints().end() ? footprint->second.tmptbl : 0;
    const double sqlite = footprint != fx.Footprints().end() ? footprint->second.sqlite : 0;
    std::fprintf(out, "%s\n    {\"name\": %s, \"rows\": %zu, \"csv\": %s, \"bytes_per_row\": {\"tmptbl\": %.2f, \"sqlite\": %.2f}, \"columns\": [",
                 firstTable ? "" : ",", Quoted(name).c_str(), table.rows, csvTables.count(name) ? "true" : "false",
                 tmptbl, sqlite);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      std::fprintf(out, "%s{\"name\": %s, \"type\": \"%s\"}", c == 0 ? "" : ", ", Quoted(table.columns[c].name).c_str(),
                   TypeName(table.columns[c].type));
    }
    std::fprintf(out, "]}");
    firstTable = false;
  }
  std::fprintf(out, "\n  ],\n  \"operations\": [");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Operation& op = *results[i].op;
    std::fprintf(out, "%s\n    {\"name\": %s, \"title\": %s, \"note\": %s, \"agreement\": \"%s\", \"input_rows\": %zu,",
                 i == 0 ? "" : ",", Quoted(op.name).c_str(), Quoted(op.title).c_str(), Quoted(op.note).c_str(),
                 op.agreement == Agreement::kRowCount ? "rows" : "rows_and_ends", op.inputRows);
    std::fprintf(out, "\n     \"sqlite_sql\": %s, \"duckdb_form\": \"%s\", \"duckdb_sql\": %s, \"tables\": [",
                 Quoted(op.sqliteSql).c_str(), FormName(op.duckdbForm), Quoted(op.duckdbSql).c_str());
    for (std::size_t t = 0; t < op.tables.size(); ++t) std::fprintf(out, "%s%s", t == 0 ? "" : ", ", Quoted(op.tables[t]).c_str());
    std::fprintf(out, "],\n     \"engines\": {");
    for (std::size_t e = 0; e < results[i].engines.size(); ++e) {
      const EngineResult& r = results[i].engines[e];
      std::fprintf(out, "%s\n       %s: {\"ms\": %.4f, \"growth_bytes\": %lld, \"rows\": %lld, \"first\": %s, \"last\": %s}",
                   e == 0 ? "" : ",", Quoted(r.engine).c_str(), r.best.seconds * 1e3,
                   static_cast<long long>(r.best.growthBytes), static_cast<long long>(r.best.outcome.rows),
                   Quoted(r.best.outcome.first).c_str(), Quoted(r.best.outcome.last).c_str());
    }
    std::fprintf(out, "}}");
  }
  std::fprintf(out, "\n  ]\n}\n");
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

int Run(const Options& options) {
  Fixture fx(options.rows);
  const std::vector<Operation> ops = MakeOperations(fx);
  std::vector<OperationResult> results;
  std::set<std::string> csvTables;
  bool allAgreed = true;
  for (const Operation& op : ops) {
    if (!options.only.empty() && options.only.count(op.name) == 0) continue;
    OperationResult result{&op, {}, true};
    // SQLite first: its answer is the one the others are held to.
    if (op.sqlite) result.engines.push_back(RunSide(op, "sqlite", op.sqlite, options, &result.agreed));
    if (op.tmptbl) result.engines.push_back(RunSide(op, "tmptbl", op.tmptbl, options, &result.agreed));
    if (op.baseline) result.engines.push_back(RunSide(op, "std", op.baseline, options, &result.agreed));
    for (const EngineResult& r : result.engines) {
      if (!SameOutcome(r.best.outcome, result.engines.front().best.outcome, op.agreement)) result.agreed = false;
    }
    if (!result.agreed) {
      std::fprintf(stderr, "[%zu] %s: the engines disagree:\n", options.rows, op.name.c_str());
      for (const EngineResult& r : result.engines) {
        std::fprintf(stderr, "    %-7s %s\n", r.engine.c_str(), Describe(r.best.outcome).c_str());
      }
      allAgreed = false;
    }
    if (op.duckdbForm != DuckDbForm::kNone) csvTables.insert(op.tables.begin(), op.tables.end());
    results.push_back(result);
  }
  if (!options.csv.empty()) {
    for (const std::string& name : csvTables) {
      std::fprintf(stderr, "[%zu] writing %s/%s.csv\n", options.rows, options.csv.c_str(), name.c_str());
      WriteCsv(fx.Data(name), options.csv);
    }
  }
  if (!options.json.empty()) WriteJson(options.json, options, fx, results, csvTables);
  std::printf("%zu operations at %zu rows: %s\n", results.size(), options.rows,
              allAgreed ? "every engine agrees" : "ENGINES DISAGREE");
  return allAgreed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(Parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "suite_bench: %s\n", e.what());
  } catch (int code) {
    std::fprintf(stderr, "suite_bench: tmptbl raised code %d\n", code);
  }
  return 1;
}
