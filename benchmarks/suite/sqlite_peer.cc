/*
 * Runs the suite's queries against one in-memory SQLite database and turns what they return into
 * outcomes that can be compared across engines. Load fills the tables first, and the query methods
 * then work on whatever tables the connection holds. A timed method readies its SQL or its table,
 * opens a Probe, steps the statements, closes the Probe, and then checks or formats what is left.
 * BindRow and ReadRow are the two ends of one encoding, so a change to how one stores a type must
 * be matched in the other.
 */
#include "sqlite_peer.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// Passes the three codes that mean success or normal progress and throws on the rest. The message
// is the connection's latest error, so call this before using the connection again.
void Check(sqlite3* db, int code, const std::string& what) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error("sqlite: " + what + ": " + sqlite3_errmsg(db));
  }
}

// Reads every column of the current result row into `row`.
void ReadRow(sqlite3_stmt* statement, CapturedRow& row) {
  const int columns = sqlite3_column_count(statement);
  // The same row is reused for the whole result, so after the first row this does nothing and the
  // cells keep their text buffers.
  if (row.cells.size() != static_cast<std::size_t>(columns)) row.cells.resize(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    CapturedRow::Cell& cell = row.cells[static_cast<std::size_t>(c)];
    cell.null = false;
    switch (sqlite3_column_type(statement, c)) {
      case SQLITE_NULL: cell.null = true; break;
      case SQLITE_INTEGER: cell.number = sqlite3_column_int64(statement, c); break;
      case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(statement, c);
        // The length is asked for after sqlite3_column_text, so it is the byte count of the UTF-8
        // form just fetched.
        cell.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
        break;
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, c));
        std::int64_t value = 0;
        // Most significant byte first, undoing BindRow: the bytes 00 00 01 02 give 1 * 256 + 2 =
        // 258.
        for (int b = 0; b < sqlite3_column_bytes(statement, c); ++b) value = value << 8 | bytes[b];
        cell.number = value;
        break;
      }
      // Floating-point results land here and lose their fraction, so 2.75 is kept as 2; Numbers is
      // the method that keeps fractions.
      default: cell.number = static_cast<std::int64_t>(sqlite3_column_double(statement, c)); break;
    }
  }
}

// The clock and SQLite's memory high-water mark over one timed part.
class Probe {
 public:
  Probe() : before_(sqlite3_memory_used()) {
    // Resets the peak to the memory in use now, so an earlier, larger query does not show in this
    // one. The clock starts last, which keeps this bookkeeping out of the time.
    sqlite3_memory_highwater(1);
    clock_.Start();
  }
  void Finish(Measured& m) const {
    m.seconds = clock_.Stop();
    // Growth is the peak above the starting level, not the net change: memory taken and given back
    // within the timed part still counts.
    m.growthBytes = sqlite3_memory_highwater(0) - before_;
  }

 private:
  sqlite3_int64 before_;
  Stopwatch clock_;
};

}  // namespace

SqlitePeer::SqlitePeer() {
  // Counters on for the memory figures (they are by default; said here so a
  // build that turns them off does not report zeros).
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
  // The setting above has to come first, because opening a database initializes the library and
  // sqlite3_config is refused after that.
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("sqlite: cannot open a database");
  // Sorts that outgrow the cache stay in memory, as the other engines' do.
  Execute("PRAGMA temp_store = MEMORY");
}

// sqlite3_close refuses while a prepared statement remains on the connection, which is why the
// methods finalize theirs before they return.
SqlitePeer::~SqlitePeer() { sqlite3_close(db_); }

void SqlitePeer::Execute(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is SQLite's own allocation, so it is copied before being freed and the copy goes
    // into the exception.
    const std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + sql + ": " + message);
  }
}

sqlite3_stmt* SqlitePeer::Prepare(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  Check(db_, sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), sql);
  return statement;
}

std::string SqlitePeer::CreateStatement(const Table& table, const std::string& name) const {
  std::string sql = "CREATE TABLE " + name + " (";
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const Column& column = table.columns[c];
    // Dates and times fall into INTEGER with the plain integers, since the data set already holds
    // them as numbers.
    const char* type = column.type == ColumnType::kText ? "TEXT" : column.type == ColumnType::kBits ? "BLOB" : "INTEGER";
    sql += (c == 0 ? "" : ", ") + column.name + " " + type;
  }
  return sql + ")";
}

void SqlitePeer::BindRow(sqlite3_stmt* statement, const Table& table, std::size_t row) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const Column& column = table.columns[c];
    // SQLite numbers parameters from 1, so column 0 binds to parameter 1.
    const int index = static_cast<int>(c) + 1;
    if (column.IsNull(row)) {
      sqlite3_bind_null(statement, index);
    } else if (column.type == ColumnType::kText) {
      const std::string& text = column.texts[row];
      // SQLITE_STATIC makes SQLite use the table's own string without a copy, so the table must
      // stay unchanged until the statement has been stepped.
      sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else if (column.type == ColumnType::kBits) {
      const auto value = static_cast<std::uint32_t>(column.numbers[row]);
      const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                      static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
      // Unlike the text, these bytes are a local array that is gone before the step, so SQLite has
      // to take a copy.
      sqlite3_bind_blob(statement, index, bytes, 4, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int64(statement, index, column.numbers[row]);
    }
  }
}

void SqlitePeer::InsertRows(const Table& table, const std::string& name) {
  std::string insert = "INSERT INTO " + name + " VALUES (";
  for (std::size_t c = 0; c < table.columns.size(); ++c) insert += c == 0 ? "?" : ", ?";
  sqlite3_stmt* statement = Prepare(insert + ")");
  // Without an explicit transaction each INSERT would commit by itself, and the load would mostly
  // measure commits.
  Execute("BEGIN");
  for (std::size_t r = 0; r < table.rows; ++r) {
    BindRow(statement, table, r);
    Check(db_, sqlite3_step(statement), insert);
    // A stepped statement must be reset before BindRow can give it the next row's values.
    sqlite3_reset(statement);
  }
  Execute("COMMIT");
  sqlite3_finalize(statement);
}

double SqlitePeer::Load(const Table& table) {
  const sqlite3_int64 before = sqlite3_memory_used();
  Execute(CreateStatement(table, table.name));
  InsertRows(table, table.name);
  return static_cast<double>(sqlite3_memory_used() - before) / static_cast<double>(table.rows);
}

Measured SqlitePeer::Rows(const std::string& sql) {
  sqlite3_stmt* statement = Prepare(sql);
  CapturedRow row;
  Measured m;
  const Probe probe;
  int code;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    ReadRow(statement, row);
    // Formatting the first row happens once inside the timed part; the later rows are read but not
    // formatted there.
    if (m.outcome.rows++ == 0) m.outcome.first = row.Format();
  }
  probe.Finish(m);
  // The loop ends on the finish as well as on an error, and this tells them apart once the clock
  // has stopped.
  Check(db_, code, sql);
  // Stepping past the end leaves `row` alone, so it still holds the last row read.
  if (m.outcome.rows > 0) m.outcome.last = row.Format();
  sqlite3_finalize(statement);
  return m;
}

Measured SqlitePeer::Numbers(const std::string& sql) {
  sqlite3_stmt* statement = Prepare(sql);
  Measured m;
  const Probe probe;
  const int code = sqlite3_step(statement);
  std::vector<double> values;
  for (int c = 0; code == SQLITE_ROW && c < sqlite3_column_count(statement); ++c) {
    const bool null = sqlite3_column_type(statement, c) == SQLITE_NULL;
    // NULL travels as NaN, which FormatNumber writes back as "NULL".
    values.push_back(null ? std::nan("") : sqlite3_column_double(statement, c));
  }
  probe.Finish(m);
  Check(db_, code, sql);
  m.outcome = ValuesRow(values);
  sqlite3_finalize(statement);
  return m;
}

Measured SqlitePeer::AllDistinct(const std::string& sql, std::size_t rows) {
  Measured m = Rows(sql);
  // The distinct rows are counted by reading them all: 4 found in a table of 5 gives 0, and 5 of 5
  // gives 1. The row texts are dropped, so only the verdict is compared.
  m.outcome = Outcome{static_cast<std::size_t>(m.outcome.rows) == rows ? 1 : 0, "", ""};
  return m;
}

Measured SqlitePeer::Lookups(const std::string& sql, const Table& keys) {
  sqlite3_stmt* statement = Prepare(sql);
  CapturedRow row;
  Measured m;
  const Probe probe;
  for (std::size_t k = 0; k < keys.rows; ++k) {
    BindRow(statement, keys, k);
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
      ReadRow(statement, row);
      if (m.outcome.rows++ == 0) m.outcome.first = row.Format();
    } else {
      // A key without a match ends in SQLITE_DONE, which passes the check and leaves the count and
      // `row` as they were. The last row formatted below is therefore that of the last key found.
      Check(db_, code, sql);
    }
    sqlite3_reset(statement);
  }
  probe.Finish(m);
  if (m.outcome.rows > 0) m.outcome.last = row.Format();
  sqlite3_finalize(statement);
  return m;
}

Measured SqlitePeer::Insert(const Table& table) {
  const std::string name = table.name + "_inserted";
  Execute(CreateStatement(table, name));
  Measured m;
  const Probe probe;
  // The clock covers preparing the INSERT and the commit as well as the rows; creating and
  // dropping the table stay outside.
  InsertRows(table, name);
  probe.Finish(m);
  sqlite3_stmt* count = Prepare("SELECT count(*) FROM " + name);
  if (sqlite3_step(count) == SQLITE_ROW) m.outcome.rows = sqlite3_column_int64(count, 0);
  // Finalized before the DROP, which SQLite refuses while a SELECT on the table is still open.
  sqlite3_finalize(count);
  // Frees the name, so the next repetition can create the table again.
  Execute("DROP TABLE " + name);
  return m;
}

}  // namespace bench
