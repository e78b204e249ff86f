// The commands: each a small function over tables loaded from CSV files,
// writing its result as CSV. A command named in the table of commands
// loads its files, runs, and writes; RunCommand does the rest the same way
// for all (loading, --stats, reporting library failures).
#pragma once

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
};

// The commands that work on files, by name; null for another name.
const CommandSpec* FindCommand(const std::string& name);

// Loads the files, runs the command and writes its output; returns the exit
// status. Throws CommandFailure for bad input and usage errors, and for a
// failure code of the library.
int RunCommand(const Invocation& call, Context& context);

// The message for an int code the library raised: its name, number, meaning.
std::string LibraryFailureMessage(int code);

}  // namespace tbltool
