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

// Sorts the whole table by `keys`; searchable afterwards.
void SortByKeys(CTovTempTable& table, const std::vector<SortKey>& keys) {
  const TovLong rows = table.getRowQty();
  if (rows <= 0) return;
  // A table made while memory was short may lack its sort engine's stacks:
  // it then sorts nothing and utl_WaveOrderH answers as for a sorted table.
  // utl_WaveOrderM tells, answering 0 for such an engine.
  if (table.utl_WaveOrderM(0, 0) != 1) {
    throw Refused("sort (its sort engine has no stacks: memory was short when the table was made)");
  }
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
  for (const std::string& option : call.keys) keys.push_back(ParseSortKey(t.columns, option));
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
  for (const std::string& option : call.keys) {
    keys.push_back(ParseSearchKey(t.columns, option));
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

using TablePtr = std::unique_ptr<CTovTempTable>;

// The table an operator handed back, owned; null without a code raised is a
// refusal.
TablePtr Owned(CTovTempTable* result, const std::string& what) {
  if (result == nullptr) throw Refused(what);
  return TablePtr(result);
}

// The rows of an operator's result under the header of `columns`.
int WriteResult(CTovTempTable& result, const std::vector<ColumnSpec>& columns, CsvWriter& out,
                RunStats& stats) {
  stats.EndOperation(RowCount(result));
  out.Header(columns);
  if (!out.AllRows(result, columns)) throw Refused("read a row");
  return kExitOk;
}

int Distinct(std::vector<LoadedTable>& tables, const Invocation&, CsvWriter& out,
             RunStats& stats) {
  LoadedTable& t = tables[0];
  stats.StartOperation();
  const TablePtr result = Owned(t.table->Distinct(), "take the distinct rows");
  return WriteResult(*result, t.columns, out, stats);
}

std::string TypeList(const std::vector<ColumnSpec>& columns) {
  std::string list;
  for (const ColumnSpec& c : columns) {
    list += (list.empty() ? "" : ",") + std::string(ColumnTypeName(c.type));
  }
  return list;
}

using SetOperator = CTovTempTable* (CTovTempTable::*)(CTovTempTable&);

// A set operation of the left file's table with the right one's; the result
// takes the left file's header, as SQL takes the left query's names.
template <SetOperator kOperator>
int SetOperation(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
                 RunStats& stats) {
  LoadedTable& left = tables[0];
  LoadedTable& right = tables[1];
  if (!SameTypes(left.columns, right.columns)) {
    throw BadInput(call.command + " needs the same column types in both files: " + left.path +
                   " has " + TypeList(left.columns) + ", " + right.path + " has " +
                   TypeList(right.columns));
  }
  stats.StartOperation();
  CTovTempTable& a = *left.table;
  const TablePtr result = Owned((a.*kOperator)(*right.table), call.command + " the tables");
  return WriteResult(*result, left.columns, out, stats);
}

// Numbers are stored packed, and the library projects no packed column.
bool IsPacked(ColumnType type) { return type == ColumnType::kInt || type == ColumnType::kFloat; }

// Through Projection when it can take every listed column, else through a
// table built row by row.
int Project(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
            RunStats& stats) {
  LoadedTable& t = tables[0];
  const std::vector<int> chosen = ParseColumnList(t.columns, call.columns, "--columns");
  std::vector<ColumnSpec> columns;
  bool packed = false;
  for (int k : chosen) {
    columns.push_back(t.columns[static_cast<std::size_t>(k)]);
    packed = packed || IsPacked(columns.back().type);
  }
  stats.StartOperation();
  if (packed) {
    LoadedTable selected = SelectColumns(t, chosen);
    return WriteResult(*selected.table, columns, out, stats);
  }
  const int count = static_cast<int>(chosen.size());
  const TablePtr result = Owned(t.table->Projection(count, chosen.data()), "project the columns");
  return WriteResult(*result, columns, out, stats);
}

constexpr CommandSpec kCommands[] = {
    {"distinct", 1, Distinct},
    {"union", 2, SetOperation<&CTovTempTable::Union>},
    {"union-all", 2, SetOperation<&CTovTempTable::UnionAll>},
    {"except", 2, SetOperation<&CTovTempTable::Except>},
    {"except-all", 2, SetOperation<&CTovTempTable::ExceptAll>},
    {"intersect", 2, SetOperation<&CTovTempTable::Intersect>},
    {"intersect-all", 2, SetOperation<&CTovTempTable::IntersectAll>},
    {"sort", 1, Sort},
    {"search", 1, Search},
    {"unique", 1, Unique},
    {"project", 1, Project},
    {"agg", 1, Aggregate},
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

std::uint64_t RowCount(CTovTempTable& table) {
  const TovLong n = table.getRowQty();
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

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
