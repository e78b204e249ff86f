// The operations the suite times, each with every engine's side of it.
#pragma once

#include <string>
#include <vector>

#include "fixture.h"
#include "measured.h"

namespace bench {

// What the engines must agree on: the number of result rows, and for sorts
// also the first and the last row.
enum class Agreement { kRowCount, kRowCountAndEnds };

// How the DuckDB side runs the query (benchmarks/duckdb/suite.mjs).
enum class DuckDbForm { kNone, kRows, kNumbers, kAllDistinct, kLookups, kInsert };

struct Operation {
  std::string name;   // an identifier: sort_pair, except_all, ...
  std::string title;  // what the results table calls it
  std::string note;   // how a peer stands in where it has no such query
  Agreement agreement = Agreement::kRowCount;
  // Rows the operation reads, for the rows-per-second figure.
  std::size_t inputRows = 0;

  std::string sqliteSql;
  DuckDbForm duckdbForm = DuckDbForm::kNone;
  std::string duckdbSql;
  // The tables the DuckDB side loads for it.
  std::vector<std::string> tables;

  // An empty side: the engine has no such operation (yet).
  Side tmptbl;
  Side sqlite;
  Side baseline;
};

std::vector<Operation> MakeOperations(Fixture& fixture);

}  // namespace bench
