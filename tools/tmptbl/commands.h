// The commands: each a small function over tables loaded from CSV files,
// writing its result as CSV. A command named in the table of commands
// loads its files, runs, and writes; RunCommand does the rest the same way
// for all (reading options, loading, the output and its file, --stats,
// reporting library failures).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command_failure.h"
#include "csv_writer.h"
#include "run_stats.h"
#include "table_loader.h"

namespace tbltool {

// One command line, parsed: what the options of every command give.
struct Invocation {
  std::string command;
  std::vector<std::string> files;
  std::vector<std::string> keys;  // --key, repeated
  std::string columns;            // --columns
  bool stats = false;             // --stats
  std::string dataDir;            // demo --data
  std::vector<std::string> aggregateColumns;  // agg --column, repeated
  std::vector<std::string> fns;   // agg --fn, repeated: min, max, sum, avg, count
  bool distinct = false;          // agg --distinct
  std::string rows;               // agg --rows FROM:TO; empty: every row
  std::string groupBy;            // agg --group-by COL,COL,...
  bool all = false;               // search --all
  // How the files are read (every command on files).
  std::string delimiter;          // --delimiter C
  bool tsv = false;               // --tsv
  bool noHeader = false;          // --no-header
  std::vector<std::string> types; // --type COL=TYPE, repeated
  bool allText = false;           // --all-text
  bool utc = false;               // --utc
  std::vector<std::string> where; // --where 'COL OP VALUE', repeated
  // How the output is written.
  std::string output;             // -o FILE; empty: standard output
  bool typedHeader = false;       // --typed-header
};

struct Context {
  std::FILE* out;
  std::FILE* err;
  RunStats stats;
};

// A command over loaded tables; returns the exit status.
using CommandRun = int (*)(std::vector<LoadedTable>& tables, const Invocation& call,
                           CsvWriter& out, RunStats& stats);

struct CommandSpec {
  const char* name;
  int files;  // how many CSV files it reads
  CommandRun run;
  // It needs the columns alone: the file is read only as far as its types
  // are known, and no table is made.
  bool columnsOnly = false;
};

// A failure result the library returned without a code: exit status 1.
inline CommandFailure Refused(const std::string& what) {
  return CommandFailure{kExitFailed, "the library refused to " + what, false};
}

std::uint64_t RowCount(CTovTempTable& table);

// agg: aggregates over a column, for the whole table or per group.
int Aggregate(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
              RunStats& stats);

// The commands that work on files, by name; null for another name.
const CommandSpec* FindCommand(const std::string& name);

// Loads the files, runs the command and writes its output; returns the exit
// status. Throws CommandFailure for bad input and usage errors, and for a
// failure code of the library.
int RunCommand(const Invocation& call, Context& context);

// The message for an int code the library raised: its name, number, meaning.
std::string LibraryFailureMessage(int code);

}  // namespace tbltool
