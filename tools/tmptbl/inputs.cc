// The command's inputs: the reading options, each file loaded (its notes
// said on standard error, its faults told as a command's), and two files of
// one shape read again when their inferred types differ.
#include "inputs.h"

#include "keys.h"

namespace tbltool {
namespace {

CommandFailure LoadFailure(const LoadResult& result) {
  switch (result.status) {
    case LoadStatus::kBadOption: return UsageError(result.error.Format());
    case LoadStatus::kFailed: {
      CsvError where = result.error;
      if (where.code != 0) where.message = LibraryFailureMessage(where.code);
      return CommandFailure{kExitFailed, where.Format(), false};
    }
    default: return BadInput(result.error.Format());  // a missing file too: its one line
  }
}

LoadedTable Load(const std::string& path, const LoadOptions& options, bool columnsOnly,
                 Context& context) {
  LoadedTable t;
  context.stats.StartLoad();
  const LoadResult result = columnsOnly ? ReadColumns(path, options, &t)
                                        : LoadTable(path, options, &t, ProgressLine(path, context.err));
  for (const std::string& note : result.notes) std::fprintf(context.err, "tmptbl: %s\n", note.c_str());
  if (result.status != LoadStatus::kLoaded) throw LoadFailure(result);
  context.stats.EndLoad(columnsOnly ? 0 : RowCount(*t.table));
  return t;
}

// The types two files of one shape share where either was inferred: a
// typed column's own; for two inferred ones, float for an int and a float,
// else text.
ColumnType Shared(const ColumnSpec& a, const ColumnSpec& b) {
  if (a.type == b.type || (!a.inferred && !b.inferred)) return a.type;
  if (!a.inferred) return a.type;
  if (!b.inferred) return b.type;
  const auto number = [](ColumnType t) { return t == ColumnType::kInt || t == ColumnType::kFloat; };
  return number(a.type) && number(b.type) ? ColumnType::kFloat : ColumnType::kText;
}

}  // namespace

std::vector<LoadedTable> LoadInputs(const Invocation& call, const CommandSpec& command,
                                    const LoadOptions& options, Context& context) {
  std::vector<LoadedTable> tables;
  for (const std::string& file : call.files) {
    tables.push_back(Load(file, options, command.columnsOnly, context));
  }
  if (tables.size() != 2 || tables[0].columns.size() != tables[1].columns.size()) return tables;
  std::vector<ColumnType> shared;
  for (std::size_t k = 0; k < tables[0].columns.size(); ++k) {
    shared.push_back(Shared(tables[0].columns[k], tables[1].columns[k]));
  }
  for (std::size_t f = 0; f < tables.size(); ++f) {
    LoadOptions again = options;
    for (std::size_t k = 0; k < shared.size(); ++k) {
      if (tables[f].columns[k].inferred && tables[f].columns[k].type != shared[k]) {
        again.read.types.push_back(TypeChoice{std::to_string(k + 1), shared[k]});
      }
    }
    if (again.read.types.size() == options.read.types.size() || call.files[f] == kStandardInput) continue;
    tables[f] = LoadedTable();
    tables[f] = Load(call.files[f], again, false, context);
  }
  return tables;
}

LoadOptions ReadingOptions(const Invocation& call) {
  LoadOptions options;
  if (call.tsv) {
    if (!call.delimiter.empty() && ParseDelimiter(call.delimiter) != '\t') {
      throw UsageError("--tsv and --delimiter " + call.delimiter + " name two delimiters");
    }
    options.read.delimiter = '\t';
  } else if (!call.delimiter.empty()) {
    options.read.delimiter = ParseDelimiter(call.delimiter);
  }
  options.read.header = !call.noHeader;
  options.read.allText = call.allText;
  options.read.utc = call.utc;
  for (const std::string& choice : call.types) options.read.types.push_back(ParseTypeChoice(choice));
  options.where = call.where;
  return options;
}

}  // namespace tbltool
