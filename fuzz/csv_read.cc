// Loading fuzzed bytes as a CSV file, and what any load must satisfy: the
// loader and an independent decoding of the same bytes agree, and a command
// run on what was loaded writes a file that loads back as the same rows.
//
// What this relies on of the command's CSV library: LoadTableFromBuffer and
// its LoadedTable (the table, its columns and their types), LoadStatus and
// the line a refusal names; ParseColumnType, NewValue and ReadValue for a
// column's type and the value of a field; the host's TovValueToText to
// compare values; the commands' table (FindCommand) and CsvWriter for the
// command run; the reader's TypeGuess for a column whose header names no
// type. The rules of
// the header and of the rows, as the reader applies them, are written out
// below ("The table's rules").
#include "csv_read.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KySqlDataText.h"
#include "commands.h"
#include "csv_decoding.h"
#include "require.h"
#include "table_loader.h"
#include "type_inference.h"

namespace tmptbl_fuzz {
namespace {

using tbltool::ColumnSpec;
using tbltool::ColumnType;
using tbltool::LoadedTable;
using tbltool::LoadResult;
using tbltool::LoadStatus;

// Bytes above which a row may be too large for a table: a stored row fits
// in one block of 61,440 bytes, and a text takes two bytes a character.
constexpr std::size_t kSmallInput = 30000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "csv read: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// A value's text form; "NULL" for a null (no form has it: a text's is quoted
// here).
std::string Form(const CTovData& value) {
  if (value.isNull() == eTovTrue) return "NULL";
  std::string form(kTovTextFormRoom, '\0');
  std::size_t n = TovValueToText(&value, form.data(), form.size());
  if (n > form.size()) {
    form.resize(n);
    n = TovValueToText(&value, form.data(), form.size());
  }
  form.resize(n);
  return "'" + form + "'";
}

// Every row of `table` as text forms, in its order.
std::vector<std::vector<std::string>> TableForms(CTovTempTable& table, const std::vector<ColumnSpec>& columns) {
  std::vector<std::vector<std::string>> rows;
  std::vector<tbltool::ValuePtr> values;
  for (const ColumnSpec& c : columns) values.push_back(tbltool::NewValue(c.type));
  for (ETovBoolean at = table.First(); at == eTovTrue; at = table.Next()) {
    rows.emplace_back();
    for (std::size_t k = 0; k < columns.size(); ++k) {
      REQUIRE(table.getColumn(static_cast<int>(k), values[k].get()) == eTovTrue, "getColumn refused a loaded cell");
      rows.back().push_back(Form(*values[k]));
    }
  }
  REQUIRE(static_cast<TovLong>(rows.size()) == table.getRowQty(), "the cursor does not reach every row");
  return rows;
}

std::string RowText(const std::vector<std::string>& row) {
  std::string s;
  for (const std::string& f : row) s += (s.empty() ? "" : ",") + f;
  return s;
}

// --- The table's rules over the decoded records --------------------------
//
// The header names the columns: `name:type` (the type after the last colon,
// spaces and tabs around the name and the type dropped) or a name alone
// (spaces and tabs at its ends dropped), whose type the file's
// first rows decide (TypeGuess); no name twice, none empty. A row has one
// field per column: a NULL, the empty text (NULL in a column whose type was
// inferred other than text, bad input in one typed so), or a form its type
// reads. An empty line is a NULL row in a file of one column; in a wider one
// empty lines at the end are no rows, and before a row bad input.

// One header field: its name, and its type when it names one. False when it
// names no column.
bool HeaderColumn(const CsvField& field, std::string* name, bool* typed, ColumnType* type) {
  const std::string& text = field.text;
  const std::size_t colon = text.rfind(':');
  *typed = colon != std::string::npos;
  *name = text.substr(0, colon);
  // Spaces and tabs at the name's ends are dropped, typed or not.
  const std::size_t from = name->find_first_not_of(" \t");
  *name = from == std::string::npos ? std::string() : name->substr(from, name->find_last_not_of(" \t") + 1 - from);
  if (*typed && !tbltool::ParseColumnType(std::string_view(text).substr(colon + 1), type)) return false;
  return !name->empty();
}

// The header's columns (untyped ones as text until their rows tell); false
// for a header the reader refuses.
bool HeaderColumns(const CsvRecord& header, std::vector<ColumnSpec>* columns, std::vector<bool>* typed) {
  for (const CsvField& field : header.fields) {
    ColumnSpec column{std::string(), ColumnType::kText};
    bool named = false;
    if (!HeaderColumn(field, &column.name, &named, &column.type)) return false;
    for (const ColumnSpec& before : *columns) {
      if (before.name == column.name) return false;
    }
    columns->push_back(column);
    typed->push_back(named);
  }
  return true;
}

// Where reading must stop: a record, and the lines a refusal may name.
struct Problem {
  std::int64_t record = -1;  // -1: none
  std::int64_t firstLine = 0;
  std::int64_t lastLine = 0;
};

Problem At(const CsvDecoding& csv, std::size_t r) {
  return Problem{static_cast<std::int64_t>(r), csv.records[r].firstLine, csv.records[r].lastLine};
}

// The data records that are rows of the table, up to the first that cannot
// be one by its shape (a malformed record, a field count other than the
// columns', an empty line before a row of a wider file): *rows gets their
// indices, *problem that record.
void RowRecords(const CsvDecoding& csv, std::size_t columns, std::vector<std::size_t>* rows, Problem* problem) {
  const std::size_t count = csv.records.size();
  for (std::size_t r = 1; r < count; ++r) {
    const CsvRecord& record = csv.records[r];
    if (csv.malformed && r + 1 == count) {
      *problem = At(csv, r);
      return;
    }
    if (record.emptyLine && columns != 1) {
      std::size_t next = r;
      while (next < count && csv.records[next].emptyLine) ++next;
      if (next == count) return;  // empty lines at the end: no rows
      *problem = At(csv, r);
      problem->lastLine = csv.records[next].lastLine;  // the row after may be told instead
      return;
    }
    if (record.fields.size() != columns) {
      *problem = At(csv, r);
      return;
    }
    rows->push_back(r);
  }
}

// The first record that is no part of the table (the header's index 0),
// with the rows before it as text forms and the columns the table must have.
Problem FirstProblem(const CsvDecoding& csv, std::vector<ColumnSpec>* columns,
                     std::vector<std::vector<std::string>>* rows) {
  if (csv.records.empty()) return Problem{0, 1, 1};  // no header line
  std::vector<bool> typed;
  if ((csv.malformed && csv.records.size() == 1) || !HeaderColumns(csv.records[0], columns, &typed)) {
    return At(csv, 0);
  }
  Problem problem;
  std::vector<std::size_t> rowRecords;
  RowRecords(csv, columns->size(), &rowRecords, &problem);
  // Untyped columns take the type that the file's first rows read as.
  const std::size_t sampled = std::min<std::size_t>(rowRecords.size(), tbltool::CsvReader::kSampleRows);
  for (std::size_t k = 0; k < columns->size(); ++k) {
    if (typed[k]) continue;
    tbltool::TypeGuess guess;
    for (std::size_t i = 0; i < sampled; ++i) {
      const CsvField& field = csv.records[rowRecords[i]].fields[k];
      if (!field.null) guess.See(field.text);
    }
    (*columns)[k].type = guess.Result();
  }
  for (std::size_t r : rowRecords) {
    std::vector<std::string> forms;
    for (std::size_t k = 0; k < columns->size(); ++k) {
      const CsvField& field = csv.records[r].fields[k];
      const ColumnType type = (*columns)[k].type;
      if (field.null || (field.text.empty() && !typed[k] && !tbltool::IsTextType(type))) {
        forms.push_back("NULL");
        continue;
      }
      if (field.text.empty() && !tbltool::IsTextType(type)) return At(csv, r);
      const tbltool::ValuePtr value = tbltool::NewValue(type);
      REQUIRE(value != nullptr, "no value of a column's type");
      if (tbltool::ReadValue(type, value.get(), field.text.data(), field.text.size()) != eTovTrue) return At(csv, r);
      forms.push_back(Form(*value));
    }
    rows->push_back(std::move(forms));
  }
  return problem;
}

// Whether the writer gives `columns` a header that reads back as they are.
// Runs `sort --key 1` on the loaded table, and loads what it wrote: the
// same columns and the same rows, in some order.
void SortAndReadBack(LoadedTable& loaded, const std::vector<std::vector<std::string>>& rows) {
  const tbltool::CommandSpec* sort = tbltool::FindCommand("sort");
  REQUIRE(sort != nullptr, "no sort command");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  if (file == nullptr) return;  // no scratch file here: nothing to check
  std::vector<LoadedTable> tables;
  tables.push_back(std::move(loaded));
  tbltool::Invocation call;
  call.command = "sort";
  call.keys = {"1"};
  tbltool::RunStats stats;
  {
    tbltool::CsvWriter out(file.get());
    try {
      REQUIRE(sort->run(tables, call, out, stats) == tbltool::kExitOk, "sort did not succeed");
    } catch (const tbltool::CommandFailure& failure) {
      Fail("sort failed: " + failure.message);
    } catch (int code) {
      Fail("sort raised " + std::to_string(code));
    }
    REQUIRE(out.Flush(), "sort's output was refused");
  }
  std::string written;
  std::rewind(file.get());
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) written.append(block, n);
  LoadedTable back;
  const LoadResult result = tbltool::LoadTableFromBuffer("sorted.csv", written, &back);
  REQUIRE(result.status == LoadStatus::kLoaded, "sort's output does not load: " + result.error.Format());
  REQUIRE(back.columns.size() == tables[0].columns.size(), "sort's output has other columns");
  for (std::size_t k = 0; k < back.columns.size(); ++k) {
    REQUIRE(back.columns[k].name == tables[0].columns[k].name && back.columns[k].type == tables[0].columns[k].type,
            "sort's output names column " + std::to_string(k + 1) + " '" + back.columns[k].name + "'");
  }
  std::vector<std::string> want, got;
  for (const auto& row : rows) want.push_back(RowText(row));
  for (const auto& row : TableForms(*back.table, back.columns)) got.push_back(RowText(row));
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  REQUIRE(want == got, "sort's output holds " + std::to_string(got.size()) + " rows, not the " +
                           std::to_string(want.size()) + " loaded");
}

}  // namespace

void RunCsvRead(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  LoadedTable table;
  const LoadResult result = tbltool::LoadTableFromBuffer("fuzz.csv", bytes, &table);
  const CsvDecoding csv = DecodeCsv(bytes);
  std::vector<ColumnSpec> columns;
  std::vector<std::vector<std::string>> rows;
  const Problem problem = FirstProblem(csv, &columns, &rows);
  // A table made has the header's columns, named and typed as it says.
  if (result.status == LoadStatus::kLoaded || !table.columns.empty()) {
    REQUIRE(table.columns.size() == columns.size(), "the table has " + std::to_string(table.columns.size()) +
                                                        " columns, the header " + std::to_string(columns.size()));
    for (std::size_t k = 0; k < columns.size(); ++k) {
      REQUIRE(table.columns[k].name == columns[k].name, "column " + std::to_string(k + 1) + " is named '" +
                                                            table.columns[k].name + "', the header says '" +
                                                            columns[k].name + "'");
      REQUIRE(table.columns[k].type == columns[k].type,
              "column '" + columns[k].name + "' is not of the type its header or its rows give");
    }
  }
  if (problem.record >= 0) {
    // Refused where the decoding is refused: in the record's lines (a
    // header problem on the header's).
    REQUIRE(result.status == LoadStatus::kBadInput, "loaded a file whose record " + std::to_string(problem.record) +
                                                        " (line " + std::to_string(problem.firstLine) +
                                                        ") is no row of it");
    REQUIRE(result.error.line >= problem.firstLine && result.error.line <= problem.lastLine,
            "refused on line " + std::to_string(result.error.line) + ", the bad record is on lines " +
                std::to_string(problem.firstLine) + " to " + std::to_string(problem.lastLine) + ": " +
                result.error.message);
    return;
  }
  if (result.status == LoadStatus::kBadInput && size > kSmallInput) return;  // a row too large, maybe
  REQUIRE(result.status == LoadStatus::kLoaded, "refused a file the decoding takes: " + result.error.Format());
  const std::vector<std::vector<std::string>> loaded = TableForms(*table.table, table.columns);
  REQUIRE(loaded.size() == rows.size(),
          std::to_string(loaded.size()) + " rows loaded, " + std::to_string(rows.size()) + " decoded");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    REQUIRE(loaded[r] == rows[r], "row " + std::to_string(r + 1) + " loaded as " + RowText(loaded[r]) +
                                      ", decoded as " + RowText(rows[r]));
  }
  SortAndReadBack(table, rows);
}

}  // namespace tmptbl_fuzz
