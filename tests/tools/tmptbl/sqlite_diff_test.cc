// The tmptbl program against SQLite: random files (int, float, text and
// text_ci columns with NULLs and duplicates) run through the program and the
// same query run by SQLite on the same data, the answers compared: in order
// on the sort keys for sort and on the group keys for GROUP BY, as multisets
// of rows always; --where against WHERE; the same file without types in its
// header.
//
// Where the semantics knowingly differ, the comparison takes the library's:
// - SQLite does not keep the sign of a zero REAL; the library keeps -0 and
//   compares it equal to 0, so zeros are compared without their sign.
// - SQLite's NOCASE folds ASCII only, the library's case-insensitive
//   collation Latin-1 too: text_ci values here are ASCII.
// - SQLite turns a NaN into NULL: no NaN is drawn.
// - Of rows equal under text_ci but spelled differently, each side keeps a
//   spelling of its own choice: set operations and distinct are compared with
//   text_ci folded, and the library's spelling is checked to be an input's.
// - SQLite has no EXCEPT ALL or INTERSECT ALL: numbering equal rows with
//   row_number() turns them into EXCEPT and INTERSECT.
// - SUM and AVG of no values are NULL in SQLite and 0 in the library: the
//   SQLite queries ask for coalesce(..., 0). The library adds numbers as
//   doubles, so the sums compared are exact in a double (small integers,
//   floats of few binary digits).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/csv_rows.h"
#include "tools/tool_runner.h"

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
// is NULL, and about one row in four repeats an earlier one (of `table` when
// given) with its text_ci value in another case. `summable` keeps to values
// whose sums a double holds exactly.
Table RandomTable(std::mt19937& rng, int rows, const Table* repeatFrom = nullptr,
                  bool summable = false) {
  static const double kFloats[] = {-0.0, 0.0, 1.5, -1.5, 0.1, 1e300, -1e-300, 3.0,
                                   INFINITY, -INFINITY, 2.5e-8, 123456.789};
  static const char* kTexts[] = {"", "a", "A", "b", "ab", "a,b", "quote \"x\"", "two\nlines",
                                 "é", "ß", "zz", "Z", " lead", "trail ", "0", "10", "9"};
  static const char* kWords[] = {"apple", "Apple", "APPLE", "banana", "Banana", "cherry",
                                 "", "b", "B", "a", "Z", "z", "mixed Case", "MIXED case"};
  static const double kSummable[] = {-0.0, 0.0, 1.5, -1.5, 3.0, 0.25, 2.5, -4.0};
  Table table;
  for (int r = 0; r < rows; ++r) {
    const Table& earlier = repeatFrom != nullptr ? *repeatFrom : table;
    if (!earlier.empty() && rng() % 4 == 0) {
      std::vector<Cell> row = earlier[rng() % earlier.size()];
      for (char& c : row[3].text) {
        if (rng() % 2 == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      table.push_back(row);
      continue;
    }
    std::vector<Cell> row(4);
    for (Cell& cell : row) cell.null = rng() % 8 == 0;
    row[0].i = static_cast<std::int64_t>(rng() % 60) - 30;
    if (!summable && rng() % 50 == 0) row[0].i = rng() % 2 == 0 ? INT64_MIN : INT64_MAX;
    row[1].f = summable ? kSummable[rng() % std::size(kSummable)]
                        : kFloats[rng() % std::size(kFloats)];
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

// A random table written as a file, and held by SQLite as r.
struct RandomFile {
  explicit RandomFile(Table rows) : table(std::move(rows)) {
    file = scratch.File("random.csv", CsvOf(table));
    sqlite.Add("r", table);
  }

  tooltest::ScratchFolder scratch{"tmptbl_sqlite_diff_test"};
  Table table;
  std::string file;
  SqliteTables sqlite;
};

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

// One query, as the program and SQLite each put it.
struct DiffCase {
  const char* name;
  std::vector<std::string> args;  // after the command and the file
  std::string sql;
  std::vector<Key> orderKeys;     // empty: the order is not promised
};

TEST(SqliteDifferential, SortMatchesOrderBy) {
  std::mt19937 rng(20240229);
  RandomFile random(RandomTable(rng, 3000));
  const Table& table = random.table;
  const std::string& file = random.file;
  auto& scratch = random.scratch;
  auto& sqlite = random.sqlite;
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

// Rows with the text_ci column folded, for a comparison of multisets.
Rows FoldedCi(Rows rows) {
  for (auto& row : rows) row[3] = Folded(row[3], true);
  return Sorted(rows);
}

// The rows of `table` as the program writes them, zeros unsigned.
Rows RowsOf(const Table& table) {
  Rows rows;
  for (const auto& row : table) {
    rows.push_back({row[0].null ? kNull : std::to_string(row[0].i),
                    row[1].null ? kNull : Normal(DoubleForm(row[1].f)),
                    row[2].null ? kNull : row[2].text, row[3].null ? kNull : row[3].text});
  }
  return rows;
}

// Every set operation and distinct: the same multiset of rows as SQLite's,
// text_ci folded; each row spelled as a row of the input the operation
// takes rows from.
TEST(SqliteDifferential, SetOperationsMatch) {
  std::mt19937 rng(20240301);
  tooltest::ScratchFolder scratch("tmptbl_sqlite_diff_test");
  const Table left = RandomTable(rng, 3000);
  const Table right = RandomTable(rng, 2500, &left);
  const std::string leftFile = scratch.File("left.csv", CsvOf(left));
  const std::string rightFile = scratch.File("right.csv", CsvOf(right));
  SqliteTables sqlite;
  sqlite.Add("r", left);
  sqlite.Add("s", right);
  const std::string numbered =
      "SELECT i, f, t, c, row_number() OVER (PARTITION BY i, f, t, c) AS n FROM ";
  struct SetCase {
    const char* command;
    std::string sql;
    bool eitherInput;  // rows may be spelled as the right file's
  } cases[] = {
      {"distinct", "SELECT DISTINCT * FROM r", false},
      {"union", "SELECT * FROM r UNION SELECT * FROM s", true},
      {"union-all", "SELECT * FROM r UNION ALL SELECT * FROM s", true},
      {"except", "SELECT * FROM r EXCEPT SELECT * FROM s", false},
      {"except-all",
       "SELECT i, f, t, c FROM (" + numbered + "r EXCEPT " + numbered + "s)", false},
      {"intersect", "SELECT * FROM r INTERSECT SELECT * FROM s", false},
      {"intersect-all",
       "SELECT i, f, t, c FROM (" + numbered + "r INTERSECT " + numbered + "s)", false},
  };
  const Rows leftRows = Sorted(RowsOf(left));
  Rows bothRows = RowsOf(left);
  for (const auto& row : RowsOf(right)) bothRows.push_back(row);
  bothRows = Sorted(bothRows);
  for (const SetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " (seed 20240301)");
    std::vector<std::string> args = {c.command, leftFile};
    if (std::string(c.command) != "distinct") args.push_back(rightFile);
    const tooltest::ToolRun run = tooltest::RunTool(args, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const Rows got = ReadOutput(run.out);
    const Rows want = sqlite.Query(c.sql);
    EXPECT_GT(want.size(), 0u);
    EXPECT_EQ(FoldedCi(got), FoldedCi(want));
    const Rows& spellings = c.eitherInput ? bothRows : leftRows;
    for (const auto& row : got) {
      ASSERT_TRUE(std::binary_search(spellings.begin(), spellings.end(), row))
          << row[0] << "," << row[1] << "," << row[2] << "," << row[3];
    }
  }
}

// agg against SQLite's aggregates over the same rows (rowid FROM+1 to TO+1
// for --rows FROM:TO); null_eliminated against count(*) > count(column).
// The first rows are NULL in every column, for the sum of no values.
TEST(SqliteDifferential, AggregatesMatch) {
  std::mt19937 rng(20240302);
  Table drawn = RandomTable(rng, 3000, nullptr, /*summable=*/true);
  for (int r = 0; r < 4; ++r) {
    for (Cell& cell : drawn[static_cast<std::size_t>(r)]) cell.null = true;
  }
  RandomFile random(std::move(drawn));
  const std::string& file = random.file;
  auto& scratch = random.scratch;
  auto& sqlite = random.sqlite;
  const char* columns[] = {"i", "f", "t", "c"};
  const std::pair<const char*, std::string> ranges[] = {
      {"", ""},
      {"0:3", " WHERE rowid BETWEEN 1 AND 4"},
      {"2:700", " WHERE rowid BETWEEN 3 AND 701"},
      {"2999:2999", " WHERE rowid = 3000"}};
  int compared = 0;
  for (const char* column : columns) {
    const bool number = column[0] == 'i' || column[0] == 'f';
    for (const char* fn : {"min", "max", "count", "sum", "avg"}) {
      if (!number && (std::string(fn) == "sum" || std::string(fn) == "avg")) continue;
      for (bool distinct : {false, true}) {
        for (const auto& [rows, where] : ranges) {
          SCOPED_TRACE(testing::Message() << fn << (distinct ? " distinct " : " ") << column
                                          << " rows " << rows << " (seed 20240302)");
          std::vector<std::string> args = {"agg", file, "--column", column, "--fn", fn};
          if (distinct) args.push_back("--distinct");
          if (*rows != '\0') args.insert(args.end(), {"--rows", rows});
          const tooltest::ToolRun run = tooltest::RunTool(args, scratch);
          ASSERT_EQ(run.status, 0) << run.err;
          std::string value = std::string(distinct ? "DISTINCT " : "") + column;
          std::string sql = std::string(fn) + "(" + value + ")";
          // The library's 0 for no values; AVG a float always.
          const bool adds = std::string(fn) == "sum" || std::string(fn) == "avg";
          if (adds) sql = "coalesce(" + sql + ", 0)";
          if (std::string(fn) == "avg") sql = "(" + sql + ") * 1.0";
          const Rows want = sqlite.Query("SELECT " + sql + ", count(*) > count(" + column +
                                         ") FROM r" + where);
          ASSERT_EQ(want.size(), 1u);
          std::string wantValue = want[0][0] == kNull ? "" : want[0][0];
          std::string gotValue = run.out.substr(0, run.out.rfind(','));
          if (column[0] == 'f' || std::string(fn) == "avg") {
            gotValue = Normal(gotValue);
          }
          if (column[0] == 'c') {
            gotValue = Folded(gotValue, true);
            wantValue = Folded(wantValue, true);
          }
          EXPECT_EQ(gotValue, tooltest::CsvField(wantValue, want[0][0] == kNull)) << run.out;
          EXPECT_EQ(run.out.substr(run.out.rfind(',') + 1),
                    std::string(want[0][1] == "1" ? "true" : "false") + "\n");
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// The program's output read back, every value in text form, zeros unsigned
// wherever they are.
Rows ReadAnyOutput(const std::string& csv) {
  tbltool::CsvReader reader;
  tooltest::CollectRows rows;
  EXPECT_TRUE(reader.ReadBuffer("output", csv.data(), csv.size(), rows)) << reader.error().Format();
  for (auto& row : rows.rows) {
    for (std::string& field : row) field = Normal(field);
  }
  return rows.rows;
}

// agg --group-by against GROUP BY ... ORDER BY: the same groups in the same
// order (NULL groups first), each with every aggregate of every column, with
// and without DISTINCT; text_ci keys and values compared folded.
TEST(SqliteDifferential, GroupByMatches) {
  std::mt19937 rng(20240303);
  Table drawn = RandomTable(rng, 3000, nullptr, /*summable=*/true);
  for (int r = 0; r < 40; ++r) {  // a group of NULLs in every column
    for (Cell& cell : drawn[static_cast<std::size_t>(r * 7)]) cell.null = true;
  }
  RandomFile random(std::move(drawn));
  const std::string& file = random.file;
  auto& scratch = random.scratch;
  auto& sqlite = random.sqlite;
  struct Aggregate {
    const char* fn;
    const char* column;
  };
  const Aggregate aggregates[] = {
      {"count", "*"}, {"min", "i"}, {"max", "i"}, {"count", "i"}, {"sum", "i"}, {"avg", "i"},
      {"min", "f"},   {"max", "f"}, {"count", "f"}, {"sum", "f"}, {"avg", "f"}, {"min", "t"},
      {"max", "t"},   {"count", "t"}, {"min", "c"}, {"max", "c"}, {"count", "c"},
  };
  const char* groupings[] = {"i", "c", "t,c", "f", "c,i"};
  for (const char* grouping : groupings) {
    for (bool distinct : {false, true}) {
      SCOPED_TRACE(testing::Message() << "group by " << grouping << (distinct ? " distinct" : "")
                                      << " (seed 20240303)");
      std::vector<std::string> args = {"agg", file, "--group-by", grouping};
      if (distinct) args.push_back("--distinct");
      std::string select = grouping;
      std::vector<bool> folded;  // per output column: a text_ci value
      for (const char* g = grouping; *g != '\0'; ++g) {
        if (*g != ',') folded.push_back(*g == 'c');
      }
      for (const Aggregate& a : aggregates) {
        args.insert(args.end(), {"--fn", a.fn, "--column", a.column});
        const std::string fn = a.fn;
        std::string value = (distinct && std::string(a.column) != "*" ? "DISTINCT " : "") +
                            std::string(a.column);
        std::string sql = fn + "(" + value + ")";
        if (fn == "sum" || fn == "avg") sql = "coalesce(" + sql + ", 0)";  // the library's 0
        if (fn == "avg") sql = "(" + sql + ") * 1.0";
        select += ", " + sql;
        folded.push_back(a.column[0] == 'c' && fn != "count");
      }
      const tooltest::ToolRun run = tooltest::RunTool(args, scratch);
      ASSERT_EQ(run.status, 0) << run.err;
      const Rows got = ReadAnyOutput(run.out);
      const Rows want = sqlite.Query("SELECT " + select + " FROM r GROUP BY " + grouping +
                                     " ORDER BY " + grouping);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_GT(got.size(), 5u);
      EXPECT_EQ(got.front()[0], kNull);  // the NULL group first
      for (std::size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), folded.size());
        for (std::size_t k = 0; k < folded.size(); ++k) {
          EXPECT_EQ(Folded(got[r][k], folded[k]), Folded(want[r][k], folded[k]))
              << "row " << r << ", column " << k << ": " << run.out.substr(0, run.out.find('\n'));
        }
      }
    }
  }
}

// --where against WHERE: the rows kept, as multisets (text_ci folded), for
// each operator on each column type, NULLs, a float on an int column, and
// conditions together.
TEST(SqliteDifferential, WhereMatches) {
  std::mt19937 rng(20240304);
  RandomFile random(RandomTable(rng, 3000));
  const Table& table = random.table;
  const std::string& file = random.file;
  auto& scratch = random.scratch;
  auto& sqlite = random.sqlite;
  struct Case {
    std::vector<std::string> where;
    const char* sql;
  } cases[] = {
      {{"i > 5"}, "i > 5"},
      {{"1 <= -3"}, "i <= -3"},
      {{"i = 0"}, "i = 0"},
      {{"i != 7"}, "i != 7"},
      {{"i <> 7"}, "i <> 7"},
      {{"i >= 2.5"}, "i >= 2.5"},
      {{"i < -9223372036854775807"}, "i < -9223372036854775807"},
      {{"f < 1.5"}, "f < 1.5"},
      {{"f >= 0"}, "f >= 0"},
      {{"f = -1.5"}, "f = -1.5"},
      {{"f == 0"}, "f = 0"},
      {{"f > 1e299"}, "f > 1e299"},
      {{"t = a"}, "t = 'a'"},
      {{"t = 'a,b'"}, "t = 'a,b'"},
      {{"t > 'b'"}, "t > 'b'"},
      {{"t = ''"}, "t = ''"},
      {{"t <= Z"}, "t <= 'Z'"},
      {{"t = 'quote \"x\"'"}, "t = 'quote \"x\"'"},
      {{"c = apple"}, "c = 'apple'"},
      {{"c > 'b'"}, "c > 'b'"},
      {{"c != BANANA"}, "c != 'banana'"},
      {{"c = \"mixed case\""}, "c = 'mixed case'"},
      {{"t is null"}, "t IS NULL"},
      {{"c IS NOT NULL"}, "c IS NOT NULL"},
      {{"i is null", "f is not null"}, "i IS NULL AND f IS NOT NULL"},
      {{"i > 0", "c = apple", "t >= a"}, "i > 0 AND c = 'apple' AND t >= 'a'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sql << " (seed 20240304)");
    std::vector<std::string> args = {"sort", file, "--key", "1"};
    for (const std::string& w : c.where) args.insert(args.end(), {"--where", w});
    const tooltest::ToolRun run = tooltest::RunTool(args, scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    const Rows got = ReadOutput(run.out);
    const Rows want = sqlite.Query(std::string("SELECT * FROM r WHERE ") + c.sql);
    EXPECT_GT(want.size(), 0u);
    EXPECT_LT(want.size(), table.size());
    EXPECT_EQ(FoldedCi(got), FoldedCi(want));
  }
}

// A file whose header names no types, as files from elsewhere come: the
// types are inferred (text_ci is never inferred: c is text), and the
// answers match SQLite's over the same values.
TEST(SqliteDifferential, InferredTypesMatch) {
  std::mt19937 rng(20240305);
  tooltest::ScratchFolder scratch("tmptbl_sqlite_diff_test");
  const Table table = RandomTable(rng, 3000);
  std::string csv = CsvOf(table);
  csv.replace(0, csv.find('\n'), "i,f,t,c");
  const std::string file = scratch.File("plain.csv", csv);
  tooltest::ToolRun run = tooltest::RunTool({"types", file}, scratch);
  EXPECT_EQ(run.out, "i:int,f:float,t:text,c:text\n");
  SqliteTables sqlite;
  sqlite.Add("r", table);
  run = tooltest::RunTool({"sort", file, "--key", "c", "--key", "f:desc"}, scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "i,f,t,c");  // plain, as it came
  std::string typed = run.out;
  typed.replace(0, typed.find('\n'), kHeader);
  const Rows got = ReadOutput(typed);
  const Rows want = sqlite.Query("SELECT * FROM r ORDER BY c COLLATE BINARY, f DESC");
  EXPECT_EQ(Sorted(got), Sorted(want));
  ExpectSameKeyOrder(got, want, {{3, false}, {1, false}});
  run = tooltest::RunTool({"agg", file, "--group-by", "c", "--fn", "max", "--column", "i"}, scratch);
  ASSERT_EQ(run.status, 0) << run.err;
  const Rows groups = ReadAnyOutput(run.out);
  EXPECT_EQ(groups, sqlite.Query("SELECT c, max(i) FROM r GROUP BY c COLLATE BINARY "
                                 "ORDER BY c COLLATE BINARY"));
}

}  // namespace
