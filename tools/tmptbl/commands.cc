// The commands over loaded tables, and RunCommand around them. A library
// call that returns its failure result without a code is reported as a
// failure too (exit 1): nothing is taken for success that was not. Memory
// missing for the program's own host objects raises the library's code for
// it, and is reported the same way.
#include "commands.h"

#include "KySqlDataText.h"
#include "keys.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

CommandFailure Refused(const std::string& what) {
  return CommandFailure{kExitFailed, "the library refused to " + what, false};
}

std::uint64_t RowCount(CTovTempTable& table) {
  const TovLong n = table.getRowQty();
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

// Sorts the whole table by `keys`; searchable afterwards.
void SortByKeys(CTovTempTable& table, const std::vector<SortKey>& keys) {
  const TovLong rows = table.getRowQty();
  if (rows <= 0) return;
  const CTovOrderCriterias criteria = CriteriaFor(keys);
  if (table.initSort(criteria, eTovSortGroupsSearchable) != eTovTrue) throw Refused("sort");
  // Mode 1 sorts the one group and answers the position past it; anything
  // else (an engine without its stacks) sorted nothing.
  if (table.utl_WaveOrderH(1, 0, rows - 1) != rows) throw Refused("sort");
  if (table.termSort() != eTovTrue) throw Refused("end the sort");
}

int Sort(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
         RunStats& stats) {
  LoadedTable& t = tables[0];
  std::vector<SortKey> keys;
  for (const std::string& spec : call.keys) keys.push_back(ParseSortKey(t.columns, spec));
  stats.StartOperation();
  SortByKeys(*t.table, keys);
  stats.EndOperation(RowCount(*t.table));
  out.Header(t.columns);
  if (!out.AllRows(*t.table, t.columns)) throw Refused("read a row");
  return kExitOk;
}

// The key values of a search, one per key, in key order.
struct KeyRow {
  std::vector<ValuePtr> values;
  std::unique_ptr<CTovIRow> row;
};

KeyRow BuildKeyRow(const LoadedTable& t, const std::vector<SearchKey>& keys) {
  KeyRow key;
  key.row.reset(new CTovIRow(static_cast<int>(keys.size())));
  if (key.row == nullptr || key.row->ColNum() != static_cast<int>(keys.size())) throw kTovNoMemory;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const ColumnSpec& column = t.columns[static_cast<std::size_t>(keys[k].column)];
    key.values.push_back(NewValue(column.type));
    CTovData* value = key.values.back().get();
    if (value == nullptr) throw kTovNoMemory;
    if (!keys[k].null) {
      const ETovBoolean read = TovValueFromText(value, keys[k].text.data(), keys[k].text.size());
      if (read == eTovUnknown) throw kTovNoMemory;
      if (read != eTovTrue) throw UsageError("--key: " + DescribeRefusal(column, keys[k].text));
    }
    key.row->set(static_cast<int>(k), value);
  }
  return key;
}

int Search(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
           RunStats& stats) {
  LoadedTable& t = tables[0];
  std::vector<SearchKey> keys;
  std::vector<SortKey> order;
  for (const std::string& spec : call.keys) {
    keys.push_back(ParseSearchKey(t.columns, spec));
    order.push_back(SortKey{keys.back().column, false, false});
  }
  const KeyRow key = BuildKeyRow(t, keys);
  stats.StartOperation();
  SortByKeys(*t.table, order);
  const bool found = RowCount(*t.table) != 0 && t.table->Search(*key.row) == eTovTrue;
  stats.EndOperation(found ? 1 : 0);
  out.Header(t.columns);
  if (!found) return kExitNoMatch;
  std::vector<ValuePtr> scratch;
  for (const ColumnSpec& column : t.columns) {
    scratch.push_back(NewValue(column.type));
    if (scratch.back() == nullptr) throw kTovNoMemory;
  }
  if (!out.CurrentRow(*t.table, t.columns, scratch)) throw Refused("read a row");
  return kExitOk;
}

// A new table of the chosen columns of every row of `t`, in its order, built
// as an engine builds one (Create, Insert): the way to columns that
// Projection cannot take.
LoadedTable SelectColumns(LoadedTable& t, const std::vector<int>& chosen) {
  LoadedTable result;
  result.path = t.path;
  result.definitions.reset(new CTovRow(static_cast<int>(chosen.size())));
  result.table.reset(new CTovTempTable());
  std::unique_ptr<CTovIRow> row(new CTovIRow(static_cast<int>(chosen.size())));
  std::vector<ValuePtr> values;
  const int count = static_cast<int>(chosen.size());
  if (result.definitions == nullptr || result.table == nullptr || row == nullptr ||
      result.definitions->ColNum() != count || row->ColNum() != count) {
    throw kTovNoMemory;
  }
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const ColumnSpec& column = t.columns[static_cast<std::size_t>(chosen[k])];
    result.columns.push_back(column);
    result.prototypes.push_back(NewValue(column.type));
    values.push_back(NewValue(column.type));
    if (result.prototypes.back() == nullptr || values.back() == nullptr) throw kTovNoMemory;
    (*result.definitions)[static_cast<int>(k)].setData(result.prototypes.back().get());
    row->set(static_cast<int>(k), values.back().get());
  }
  if (result.table->Create(CTovUcStr(u"selection"), *result.definitions) != eTovTrue ||
      result.table->StartInsert() != eTovTrue) {
    throw Refused("create a table");
  }
  if (RowCount(*t.table) != 0) {
    for (bool more = t.table->First() == eTovTrue; more; more = t.table->Next() == eTovTrue) {
      for (std::size_t k = 0; k < chosen.size(); ++k) {
        if (t.table->getColumn(chosen[k], values[k].get()) != eTovTrue) throw Refused("read a row");
      }
      if (result.table->Insert(*row) != eTovTrue) throw Refused("insert a row");
    }
  }
  if (result.table->CommitInsert() != eTovTrue) throw Refused("commit the rows");
  return result;
}

int Unique(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
           RunStats& stats) {
  LoadedTable& t = tables[0];
  stats.StartOperation();
  LoadedTable selected;
  CTovTempTable* table = t.table.get();
  if (!call.columns.empty()) {
    selected = SelectColumns(t, ParseColumnList(t.columns, call.columns, "--columns"));
    table = selected.table.get();
  }
  const TovLong rows = table->getRowQty();
  const bool unique = rows <= 1 || table->isuniq(0, rows - 1) == eTovTrue;
  stats.EndOperation(1);
  out.Raw(unique ? "true" : "false");
  out.EndLine();
  return kExitOk;
}

constexpr CommandSpec kCommands[] = {
    {"sort", 1, Sort},
    {"search", 1, Search},
    {"unique", 1, Unique},
};

LoadedTable Load(const std::string& path, Context& context) {
  LoadedTable t;
  context.stats.StartLoad();
  const LoadResult result = LoadTable(path, &t, ProgressLine(path, context.err));
  switch (result.status) {
    case LoadStatus::kLoaded: break;
    case LoadStatus::kCannotOpen: throw UsageError(result.error.Format());
    case LoadStatus::kBadInput: throw BadInput(result.error.Format());
    case LoadStatus::kFailed: {
      CsvError where = result.error;
      if (where.code != 0) where.message = LibraryFailureMessage(where.code);
      throw CommandFailure{kExitFailed, where.Format(), false};
    }
  }
  context.stats.EndLoad(RowCount(*t.table));
  return t;
}

}  // namespace

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string LibraryFailureMessage(int code) {
  return std::string("the library failed: ") + TovErrorName(code) + " (" +
         std::to_string(code) + "): " + TovErrorMeaning(code);
}

int RunCommand(const Invocation& call, Context& context) {
  const CommandSpec* command = FindCommand(call.command);
  if (command == nullptr) throw UsageError("unknown command '" + call.command + "'");
  std::vector<LoadedTable> tables;
  for (const std::string& file : call.files) tables.push_back(Load(file, context));
  CsvWriter out(context.out);
  int status = kExitOk;
  try {
    status = command->run(tables, call, out, context.stats);
  } catch (int code) {
    throw CommandFailure{kExitFailed, LibraryFailureMessage(code), false};
  }
  if (!out.Flush()) throw CommandFailure{kExitFailed, "cannot write the output", false};
  if (call.stats) context.stats.Print(context.err);
  return status;
}

}  // namespace tbltool
