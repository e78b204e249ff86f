// The tmptbl program against SQLite: random files (int, float, text and
// text_ci columns with NULLs and duplicates) run through the program and the
// same query run by SQLite on the same data, the answers compared: in order
// on the sort keys for sort, as multisets of rows always.
//
// Where the semantics knowingly differ, the comparison takes the library's:
// - SQLite does not keep the sign of a zero REAL; the library keeps -0 and
//   compares it equal to 0, so zeros are compared without their sign.
// - SQLite's NOCASE folds ASCII only, the library's case-insensitive
//   collation Latin-1 too: text_ci values here are ASCII.
// - SQLite turns a NaN into NULL: no NaN is drawn.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "csv_rows.h"
#include "tool_runner.h"

namespace {

using tooltest::kNull;
using tooltest::Rows;

// A value of the random table: the text of its field; null for NULL.
struct Cell {
  bool null = false;
  std::int64_t i = 0;
  double f = 0;
  std::string text;
};
using Table = std::vector<std::vector<Cell>>;  // columns i, f, t, c

constexpr const char* kHeader = "i:int,f:float,t:text,c:text_ci";

// Rows drawn from small pools so that keys repeat; about one value in eight
// is NULL.
Table RandomTable(std::mt19937& rng, int rows) {
  static const double kFloats[] = {-0.0, 0.0, 1.5, -1.5, 0.1, 1e300, -1e-300, 3.0,
                                   INFINITY, -INFINITY, 2.5e-8, 123456.789};
  static const char* kTexts[] = {"", "a", "A", "b", "ab", "a,b", "quote \"x\"", "two\nlines",
                                 "é", "ß", "zz", "Z", " lead", "trail ", "0", "10", "9"};
  static const char* kWords[] = {"apple", "Apple", "APPLE", "banana", "Banana", "cherry",
                                 "", "b", "B", "a", "Z", "z", "mixed Case", "MIXED case"};
  Table table;
  for (int r = 0; r < rows; ++r) {
    std::vector<Cell> row(4);
    for (Cell& cell : row) cell.null = rng() % 8 == 0;
    row[0].i = static_cast<std::int64_t>(rng() % 60) - 30;
    if (rng() % 50 == 0) row[0].i = rng() % 2 == 0 ? INT64_MIN : INT64_MAX;
    row[1].f = kFloats[rng() % std::size(kFloats)];
    row[2].text = kTexts[rng() % std::size(kTexts)];
    row[3].text = kWords[rng() % std::size(kWords)];
    table.push_back(row);
  }
  return table;
}

std::string DoubleForm(double d) {
  CTovDouble value(d);
  return tooltest::FormOf(&value);
}

// The text forms the program writes for the table's values, with zeros
// compared unsigned.
std::string Normal(std::string form) { return form == "-0" ? "0" : form; }

std::string CsvOf(const Table& table) {
  std::string csv = std::string(kHeader) + "\n";
  for (const auto& row : table) {
    csv += tooltest::CsvField(std::to_string(row[0].i), row[0].null) + ",";
    csv += tooltest::CsvField(DoubleForm(row[1].f), row[1].null) + ",";
    csv += tooltest::CsvField(row[2].text, row[2].null) + ",";
    csv += tooltest::CsvField(row[3].text, row[3].null) + "\n";
  }
  return csv;
}

// SQLite holding random tables by name (r; the set operations add a second),
// the text_ci column under NOCASE.
class SqliteTables {
 public:
  SqliteTables() { sqlite3_open(":memory:", &db_); }
  ~SqliteTables() { sqlite3_close(db_); }
  SqliteTables(const SqliteTables&) = delete;
  SqliteTables& operator=(const SqliteTables&) = delete;

  void Add(const std::string& name, const Table& table) {
    Exec("CREATE TABLE " + name + "(i INTEGER, f REAL, t TEXT, c TEXT COLLATE NOCASE)");
    sqlite3_stmt* insert = nullptr;
    const std::string sql = "INSERT INTO " + name + " VALUES (?, ?, ?, ?)";
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert, nullptr);
    for (const auto& row : table) {
      for (int k = 0; k < 4; ++k) {
        const Cell& cell = row[static_cast<std::size_t>(k)];
        if (cell.null) {
          sqlite3_bind_null(insert, k + 1);
        } else if (k == 0) {
          sqlite3_bind_int64(insert, k + 1, cell.i);
        } else if (k == 1) {
          sqlite3_bind_double(insert, k + 1, cell.f);
        } else {
          sqlite3_bind_text(insert, k + 1, cell.text.c_str(), -1, SQLITE_TRANSIENT);
        }
      }
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }

  // The rows of a query, each value in the program's text form.
  Rows Query(const std::string& sql) {
    sqlite3_stmt* query = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &query, nullptr), SQLITE_OK) << sql;
    Rows rows;
    while (sqlite3_step(query) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int k = 0; k < sqlite3_column_count(query); ++k) {
        switch (sqlite3_column_type(query, k)) {
          case SQLITE_NULL: row.push_back(kNull); break;
          case SQLITE_INTEGER: row.push_back(std::to_string(sqlite3_column_int64(query, k))); break;
          case SQLITE_FLOAT: row.push_back(Normal(DoubleForm(sqlite3_column_double(query, k)))); break;
          default:
            row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(query, k)));
        }
      }
      rows.push_back(row);
    }
    sqlite3_finalize(query);
    return rows;
  }

 private:
  void Exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3* db_ = nullptr;
};

// The program's output read back, values in text form, zeros unsigned.
Rows ReadOutput(const std::string& csv) {
  tbltool::CsvReader reader;
  tooltest::CollectRows rows;
  EXPECT_TRUE(reader.ReadBuffer("output", csv.data(), csv.size(), rows)) << reader.error().Format();
  for (auto& row : rows.rows) {
    if (row.size() > 1) row[1] = Normal(row[1]);
  }
  return rows.rows;
}

Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A key column of a sort, and whether it compares case-insensitively.
struct Key {
  int column;
  bool ci;
};

std::string Folded(std::string text, bool ci) {
  if (ci) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Rows in order on `keys`: position by position, the same key values.
void ExpectSameKeyOrder(const Rows& got, const Rows& want, const std::vector<Key>& keys) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t r = 0; r < got.size(); ++r) {
    for (const Key& key : keys) {
      const auto k = static_cast<std::size_t>(key.column);
      ASSERT_EQ(Folded(got[r][k], key.ci), Folded(want[r][k], key.ci))
          << "row " << r << ", column " << k;
    }
  }
}

// One query, as the program and SQLite each put it. Operators that read two
// files or give one value join this table as they land.
struct DiffCase {
  const char* name;
  std::vector<std::string> args;  // after the command and the file
  std::string sql;
  std::vector<Key> orderKeys;     // empty: the order is not promised
};

TEST(SqliteDifferential, SortMatchesOrderBy) {
  std::mt19937 rng(20240229);
  tooltest::ScratchFolder scratch("tmptbl_sqlite_diff_test");
  const Table table = RandomTable(rng, 3000);
  const std::string file = scratch.File("random.csv", CsvOf(table));
  SqliteTables sqlite;
  sqlite.Add("r", table);
  const DiffCase cases[] = {
      {"int", {"--key", "i"}, "SELECT * FROM r ORDER BY i", {{0, false}}},
      {"int desc", {"--key", "i:desc"}, "SELECT * FROM r ORDER BY i DESC", {{0, false}}},
      {"float", {"--key", "f"}, "SELECT * FROM r ORDER BY f", {{1, false}}},
      {"float desc, int", {"--key", "f:desc", "--key", "i"}, "SELECT * FROM r ORDER BY f DESC, i",
       {{1, false}, {0, false}}},
      {"text", {"--key", "t"}, "SELECT * FROM r ORDER BY t", {{2, false}}},
      {"text_ci", {"--key", "c"}, "SELECT * FROM r ORDER BY c", {{3, true}}},
      {"text_ci desc, text", {"--key", "4:desc", "--key", "3"},
       "SELECT * FROM r ORDER BY c DESC, t", {{3, true}, {2, false}}},
      {"text as text_ci", {"--key", "c:ci", "--key", "t:desc"},
       "SELECT * FROM r ORDER BY c COLLATE NOCASE, t DESC", {{3, true}, {2, false}}},
      {"every column", {"--key", "c", "--key", "t", "--key", "f", "--key", "i:desc"},
       "SELECT * FROM r ORDER BY c, t, f, i DESC", {{3, true}, {2, false}, {1, false}, {0, false}}},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " (seed 20240229)");
    std::vector<std::string> args = {"sort", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tooltest::ToolRun run = tooltest::RunTool(args, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const Rows got = ReadOutput(run.out);
    const Rows want = sqlite.Query(c.sql);
    ASSERT_EQ(got.size(), table.size());
    EXPECT_EQ(Sorted(got), Sorted(want));
    if (!c.orderKeys.empty()) ExpectSameKeyOrder(got, want, c.orderKeys);
  }
}

}  // namespace
