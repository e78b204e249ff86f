// The commands over loaded tables, and RunCommand around them. A library
// call that returns its failure result without a code is reported as a
// failure too (exit 1): nothing is taken for success that was not. Memory
// missing for the program's own host objects raises the library's code for
// it, and is reported the same way.
#include "commands.h"

#include <memory>

#include "inputs.h"
#include "keys.h"
#include "output_file.h"
#include "sorting.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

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
      const ETovBoolean read = ReadValue(column.type, value, keys[k].text.data(), keys[k].text.size());
      if (read == eTovUnknown) throw kTovNoMemory;
      if (read != eTovTrue) throw UsageError("--key: " + DescribeRefusal(column, keys[k].text));
    }
    key.row->set(static_cast<int>(k), value);
  }
  return key;
}

std::vector<ValuePtr> ScratchValues(const std::vector<ColumnSpec>& columns) {
  std::vector<ValuePtr> scratch;
  for (const ColumnSpec& column : columns) {
    scratch.push_back(NewValue(column.type));
    if (scratch.back() == nullptr) throw kTovNoMemory;
  }
  return scratch;
}

// The row at the cursor, read into `scratch`.
void ReadRow(CTovTempTable& table, const std::vector<ValuePtr>& scratch) {
  for (std::size_t k = 0; k < scratch.size(); ++k) {
    if (table.getColumn(static_cast<int>(k), scratch[k].get()) != eTovTrue) throw Refused("read a row");
  }
}

// Whether the row read into `scratch` equals the key on every key column,
// as Search compares: under the column's collation, a NULL key equal to a
// NULL.
bool MatchesKey(const std::vector<SearchKey>& keys, const KeyRow& key,
                const std::vector<ValuePtr>& scratch) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const CTovData& stored = *scratch[static_cast<std::size_t>(keys[k].column)];
    if (key.values[k]->isEqual(&stored) != eTovTrue) return false;
  }
  return true;
}

// The first row with the key values; with --all every one, which the sort
// by the keys puts after it.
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
  out.Header(t.columns);
  if (!found) {
    stats.EndOperation(0);
    return kExitNoMatch;
  }
  const std::vector<ValuePtr> scratch = ScratchValues(t.columns);
  std::uint64_t written = 0;
  for (bool more = true; more;) {
    ReadRow(*t.table, scratch);
    for (std::size_t k = 0; k < scratch.size(); ++k) out.Field(*scratch[k], t.columns[k].type);
    out.EndLine();
    ++written;
    more = call.all && t.table->Next() == eTovTrue;
    if (more) {
      ReadRow(*t.table, scratch);
      more = MatchesKey(keys, key, scratch);
    }
  }
  stats.EndOperation(written);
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

// Whether two neighbouring rows are equal in every column (a NULL equal to
// nothing), as isuniq compares them: after isuniq the rows are in order of
// every column, so duplicates neighbour each other.
bool NeighboursEqual(CTovTempTable& table, const std::vector<ColumnSpec>& columns) {
  std::vector<ValuePtr> before = ScratchValues(columns), row = ScratchValues(columns);
  bool first = true;
  for (bool more = table.First() == eTovTrue; more; more = table.Next() == eTovTrue) {
    ReadRow(table, row);
    bool equal = !first;
    for (std::size_t k = 0; equal && k < row.size(); ++k) {
      equal = row[k]->isNull() != eTovTrue && row[k]->isEqual(before[k].get()) == eTovTrue;
    }
    if (equal) return true;
    std::swap(before, row);
    first = false;
  }
  return false;
}

// true, exit 0, when no two rows are equal on the columns; false, exit 1,
// when some are, so that a script can test it. When the account gives
// failure results, isuniq's false is also its failure: a false is taken
// only when the rows it sorted show the duplicates.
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
  const std::vector<ColumnSpec>& columns = call.columns.empty() ? t.columns : selected.columns;
  if (!unique && !NeighboursEqual(*table, columns)) throw Refused("test the rows for duplicates");
  stats.EndOperation(1);
  out.Raw(unique ? "true" : "false");
  out.EndLine();
  return unique ? kExitOk : kExitNotUnique;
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
                   TypeList(right.columns) + " (--type COL=TYPE chooses a column's type)");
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

// types: the header the command reads the file with, name:type each (its
// file read only as far as its types are known).
int Types(std::vector<LoadedTable>& tables, const Invocation&, CsvWriter& out, RunStats&) {
  out.Header(tables[0].columns);
  return kExitOk;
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
    {"types", 1, Types, true},
};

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
  const LoadOptions options = ReadingOptions(call);
  if (call.files.size() == 2 && call.files[0] == kStandardInput && call.files[1] == kStandardInput) {
    throw UsageError("standard input (-) can be read once: name a file for the other");
  }
  RefuseOutputOntoInput(call.files, call.output, context.out);
  std::unique_ptr<OutputFile> file;
  if (!call.output.empty()) file = std::make_unique<OutputFile>(call.output);
  std::vector<LoadedTable> tables = LoadInputs(call, *command, options, context);
  const bool typedHeader = call.typedHeader || command->columnsOnly || tables[0].typedHeader;
  CsvWriter out(file ? file->stream() : context.out, typedHeader);
  int status = kExitOk;
  try {
    status = command->run(tables, call, out, context.stats);
  } catch (int code) {
    throw CommandFailure{kExitFailed, LibraryFailureMessage(code), false};
  }
  if (!out.Flush()) throw CommandFailure{kExitFailed, "cannot write the output: " + out.error(), false};
  std::string why;
  if (file && !file->Commit(&why)) {
    throw CommandFailure{kExitFailed, "cannot write the output " + call.output + ": " + why, false};
  }
  if (call.stats) context.stats.Print(context.err);
  return status;
}

}  // namespace tbltool
