// The SQLite peer: one in-memory database holding the suite's tables, and
// the timed forms of the queries run on it. Every statement is prepared
// outside the clock; the timed part steps it and reads every column of
// every result row.
#pragma once

#include <sqlite3.h>

#include <string>

#include "dataset.h"
#include "measured.h"

namespace bench {

class SqlitePeer {
 public:
  SqlitePeer();
  ~SqlitePeer();
  SqlitePeer(const SqlitePeer&) = delete;
  SqlitePeer& operator=(const SqlitePeer&) = delete;

  // Creates and fills a table of the same name and columns (integers, dates
  // and times as INTEGER, text as TEXT, bits as a 4-byte BLOB); the bytes
  // per row it took, by SQLite's own allocator counters.
  double Load(const Table& table);
  void Execute(const std::string& sql);

  // The query's result rows.
  Measured Rows(const std::string& sql);
  // The query's one result row of numbers (the aggregates), each as
  // FormatNumber writes it.
  Measured Numbers(const std::string& sql);
  // Whether the query, a SELECT DISTINCT over a table of `rows` rows, finds
  // every row distinct: Outcome rows 1 when it does, 0 when not.
  Measured AllDistinct(const std::string& sql, std::size_t rows);
  // One execution of the query for each row of `keys`, bound to its
  // parameters in column order, reading the first result row: Outcome rows
  // counts the keys found.
  Measured Lookups(const std::string& sql, const Table& keys);
  // Inserts every row of `table` into a new table (one transaction, one
  // prepared INSERT), then drops it; Outcome rows counts the rows inserted.
  Measured Insert(const Table& table);

 private:
  sqlite3_stmt* Prepare(const std::string& sql);
  std::string CreateStatement(const Table& table, const std::string& name) const;
  // Inserts every row of `table` into the table `name`, in one transaction.
  void InsertRows(const Table& table, const std::string& name);
  void BindRow(sqlite3_stmt* statement, const Table& table, std::size_t row);

  sqlite3* db_ = nullptr;
};

}  // namespace bench
