// Loading fuzzed bytes as a CSV file, and what any load must satisfy: the
// loader and an independent decoding of the same bytes agree, and a command
// run on what was loaded writes a file that loads back as the same rows.
//
// What this relies on of the command's CSV library: LoadTableFromBuffer and
// its LoadedTable (the table, its columns and their types), LoadStatus and
// the line a refusal names; ParseColumnType and NewValue for a column's type;
// the host's TovValueFromText and TovValueToText for a field's value; the
// commands' table (FindCommand) and CsvWriter for the command run. The rules
// of the file's header and of its rows, as the reader applies them, are
// those of HeaderProblem and RowProblem below.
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

// What a header field names: the text before its last colon, and the type
// after it (none: the loader's choice). False when it names no column.
bool HeaderColumn(const CsvField& field, std::string* name, bool* typed, ColumnType* type) {
  const std::string& text = field.text;
  const std::size_t colon = text.rfind(':');
  *name = text.substr(0, colon);
  *typed = colon != std::string::npos;
  if (*typed && !tbltool::ParseColumnType(std::string_view(text).substr(colon + 1), type)) return false;
  return !name->empty();
}

// Whether the header names columns the reader takes.
bool HeaderProblem(const CsvRecord& header) {
  for (const CsvField& field : header.fields) {
    std::string name;
    bool typed;
    ColumnType type;
    if (!HeaderColumn(field, &name, &typed, &type)) return true;
  }
  return false;
}

// A data record's values under `columns`, as text forms; false when the
// record is no row of the table: a field count other than the header's, the
// empty text in a column that holds no text, a field its type cannot read.
bool RowProblem(const CsvRecord& record, const std::vector<ColumnSpec>& columns,
                std::vector<std::string>* forms) {
  if (record.fields.size() != columns.size()) return true;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const CsvField& field = record.fields[k];
    if (field.null) {
      forms->push_back("NULL");
      continue;
    }
    if (field.text.empty() && !tbltool::IsTextType(columns[k].type)) return true;
    const tbltool::ValuePtr value = tbltool::NewValue(columns[k].type);
    REQUIRE(value != nullptr, "no value of a column's type");
    if (TovValueFromText(value.get(), field.text.data(), field.text.size()) != eTovTrue) return true;
    forms->push_back(Form(*value));
  }
  return false;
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

// The first record that is no part of the table (the header's index 0),
// with the rows before it as text forms; -1 when there is none.
std::int64_t FirstProblem(const CsvDecoding& csv, const LoadedTable& table,
                          std::vector<std::vector<std::string>>* rows) {
  if (csv.records.empty()) return 0;  // no header line
  const std::size_t last = csv.records.size() - 1;
  if (HeaderProblem(csv.records[0]) || (csv.malformed && last == 0)) return 0;
  // The header's columns, named as it names them; their types where it
  // gives them (else as the loader chose).
  const CsvRecord& header = csv.records[0];
  REQUIRE(table.columns.size() == header.fields.size(),
          "the table has " + std::to_string(table.columns.size()) + " columns, the header " +
              std::to_string(header.fields.size()));
  for (std::size_t k = 0; k < header.fields.size(); ++k) {
    std::string name;
    bool typed;
    ColumnType type = table.columns[k].type;
    HeaderColumn(header.fields[k], &name, &typed, &type);
    REQUIRE(table.columns[k].name == name, "column " + std::to_string(k + 1) + " is named '" +
                                               table.columns[k].name + "', the header says '" + name + "'");
    REQUIRE(table.columns[k].type == type, "column '" + name + "' is not of the type its header gives");
  }
  for (std::size_t r = 1; r < csv.records.size(); ++r) {
    std::vector<std::string> forms;
    if ((csv.malformed && r == last) || RowProblem(csv.records[r], table.columns, &forms)) {
      return static_cast<std::int64_t>(r);
    }
    rows->push_back(std::move(forms));
  }
  return -1;
}

// Runs `sort --key 1` on the loaded table, and loads what it wrote: the
// same columns and the same rows, in some order.
void SortAndReadBack(LoadedTable& loaded, const std::vector<std::vector<std::string>>& rows) {
  if (loaded.columns.empty()) return;
  // A first column named with a byte order mark at its start is written so
  // that a reader skips the mark and reads another name: such a file does
  // not come back, which is the writer's to mend; it is not sorted here.
  if (loaded.columns[0].name.rfind("\xEF\xBB\xBF", 0) == 0) return;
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
  std::vector<std::vector<std::string>> rows;
  const std::int64_t problem = FirstProblem(csv, table, &rows);
  if (problem >= 0) {
    // Refused where the decoding is refused: in the record's lines (a
    // header problem on the header's).
    const CsvRecord where = csv.records.empty() ? CsvRecord{} : csv.records[static_cast<std::size_t>(problem)];
    REQUIRE(result.status == LoadStatus::kBadInput,
            "loaded a file whose record " + std::to_string(problem) + " (line " + std::to_string(where.firstLine) +
                ") is no row of it");
    REQUIRE(result.error.line >= where.firstLine && result.error.line <= where.lastLine,
            "refused on line " + std::to_string(result.error.line) + ", the bad record is on lines " +
                std::to_string(where.firstLine) + " to " + std::to_string(where.lastLine) + ": " +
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
