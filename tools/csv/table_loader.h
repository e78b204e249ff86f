// LoadTable: a CSV file of the command read into a new temporary table, as
// an engine fills one: Create with the header's column definitions,
// StartInsert, one Insert per row that meets the --where conditions,
// CommitInsert.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "column_type.h"
#include "csv_reader.h"
#include "tmptbl/CTovTempTable.h"

namespace tbltool {

// How a file is read, and the conditions its rows must meet (RowFilter).
struct LoadOptions {
  ReadOptions read;
  std::vector<std::string> where;
};

// A loaded table and what defines its columns. The definitions' values stay
// alive with the table, as the host's rows borrow them.
struct LoadedTable {
  std::string path;
  std::vector<ColumnSpec> columns;
  bool typedHeader = false;  // the file's header gave some column its type
  std::vector<ValuePtr> prototypes;
  std::unique_ptr<CTovRow> definitions;
  std::unique_ptr<CTovTempTable> table;
  std::uint64_t bytes = 0;  // of the file
  // Per column, the largest magnitude of an int value loaded (0 for other
  // columns): what bounds every partial sum of the column's values.
  std::vector<std::uint64_t> largestInt;
};

enum class LoadStatus {
  kLoaded,
  kCannotOpen,  // the file is missing or unreadable
  kBadInput,    // the file is not a table the command reads
  kBadOption,   // an option does not fit the file (a --type or --where column)
  kFailed,      // the library or the host raised an int code (error.code),
                // or the library refused a call without one (code 0)
};

struct LoadResult {
  LoadStatus status = LoadStatus::kLoaded;
  CsvError error;                  // where and why, unless loaded
  std::vector<std::string> notes;  // what the reader noted (CsvReader::notes)
};

// The rows a table holds at most: its row directory's 65,535 pages of 512.
inline constexpr std::int64_t kTableRowCapacity = 33553920;

// The same column types, in order.
bool SameTypes(const std::vector<ColumnSpec>& a, const std::vector<ColumnSpec>& b);

// Loads `path` (kStandardInput: standard input) into `out`. `progress` (may
// be empty) hears the bytes and rows read after each block.
LoadResult LoadTable(const std::string& path, const LoadOptions& options, LoadedTable* out,
                     const std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)>& progress);

// Reads `path` only as far as its columns and their types are known (the
// header and the rows whose values decide the types), into out->columns
// and out->typedHeader; no table is made.
LoadResult ReadColumns(const std::string& path, const LoadOptions& options, LoadedTable* out);

// Loads bytes held in memory, named `name` (tests, the fuzz target).
LoadResult LoadTableFromBuffer(const std::string& name, const std::string& bytes,
                               LoadedTable* out, const LoadOptions& options = {});

}  // namespace tbltool
