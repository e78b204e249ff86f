// RowFilter: conditions read against a file's columns and the rows they
// keep (every one of them), compared as the library compares values: by the
// column's type, text under its collation, a NULL met only by `is null`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "csv_reader.h"
#include "row_filter.h"
#include "tools/csv_rows.h"

namespace {

using tbltool::ColumnSpec;
using tbltool::ColumnType;

// Keeps the rows a filter accepts, as CollectRows keeps every row.
class FilteredRows : public tooltest::CollectRows {
 public:
  explicit FilteredRows(std::vector<std::string> conditions) : filter_(std::move(conditions)) {}
  bool OnHeader(const std::vector<ColumnSpec>& header, std::string* why) override {
    CollectRows::OnHeader(header, why);
    return filter_.Bind(header, why);
  }
  bool OnRow(const CTovIRow& row, std::int64_t line, std::string* why) override {
    return !filter_.Accepts(row) || CollectRows::OnRow(row, line, why);
  }

 private:
  tbltool::RowFilter filter_;
};

const std::string kFile =
    "n:int,x:float,s:text,ci:text_ci,when:timestamp,a < b:int\n"
    "1,0.5,apple,Apple,2024-01-01 10:00:00,7\n"
    "2,-0,Banana,banana,2024-01-02 09:00:00+02:00,8\n"
    "3,,,,,\n"
    "10,inf,,\"\",2023-12-31 23:59:59,9\n";

// The `n` of each row kept.
std::vector<std::string> Kept(const std::vector<std::string>& conditions) {
  tbltool::CsvReader reader;
  FilteredRows rows(conditions);
  EXPECT_TRUE(reader.ReadBuffer("filter.csv", kFile.data(), kFile.size(), rows)) << reader.error().Format();
  std::vector<std::string> kept;
  for (const auto& row : rows.rows) kept.push_back(row[0]);
  return kept;
}

TEST(RowFilter, KeepsTheRowsThatMeetEveryCondition) {
  HostTestScope host;
  struct Case {
    std::vector<std::string> conditions;
    std::vector<std::string> kept;
  } cases[] = {
      {{}, {"1", "2", "3", "10"}},
      {{"n > 2"}, {"3", "10"}},
      {{"n>=2", "n<10"}, {"2", "3"}},
      {{"1 = 10"}, {"10"}},                    // column 1 is n
      {{"n > 1.5"}, {"2", "3", "10"}},          // a float bound on an int column
      {{"n != 3"}, {"1", "2", "10"}},
      {{"n <> 3", "n == 1"}, {"1"}},
      {{"x = 0"}, {"2"}},                       // -0 equals 0
      {{"x > 1e308"}, {"10"}},                  // inf
      {{"x < 1"}, {"1", "2"}},                  // NULL is no number
      {{"x is null"}, {"3"}},
      {{"s = apple"}, {"1"}},
      {{"s = APPLE"}, {}},                      // text compares by code unit
      {{"s > 'B'"}, {"1", "2"}},                // 'a' > 'B' in code-unit order
      {{"ci = APPLE"}, {"1"}},                  // text_ci compares case-insensitively
      {{"ci = ''"}, {"10"}},                    // the empty text, not NULL
      {{"ci = \"banana\""}, {"2"}},
      {{"ci IS NOT NULL"}, {"1", "2", "10"}},
      {{"s is not null", "ci is null"}, {}},
      {{"when >= 2024-01-01T00:00:00"}, {"1", "2"}},
      {{"when = '2024-01-02 09:00:00'"}, {"2"}},  // its +02:00 is not compared
      {{"a < b >= 8"}, {"2", "10"}},            // a name holding an operator
      {{"  n   is   null  "}, {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& w : c.conditions) trace += "[" + w + "] ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(Kept(c.conditions), c.kept);
  }
}

TEST(RowFilter, ConditionsThatFitNoColumn) {
  HostTestScope host;
  const std::vector<ColumnSpec> columns = {{"n", ColumnType::kInt}, {"s", ColumnType::kText}};
  struct Case {
    const char* condition;
    const char* why;
  } cases[] = {
      {"m = 1", "no column followed by an operator (=, !=, <, <=, >, >=, is null, is not null) at "
                "its start (the columns: n, s, or 1 to 2)"},
      {"3 = 1", "no column followed by an operator"},
      {"n", "no column followed by an operator"},
      {"n 1", "no column followed by an operator"},
      {"n =", "no value after '=' (a NULL is tested by 'is null'; '' is the empty text)"},
      {"n = x", "column 'n': \"x\" is not an int"},
      {"n = ''", "column 'n' is int: the empty text is no value of it"},
      {"n = 1e400", "column 'n': \"1e400\" is not an int"},
      {"n is empty", "'is' must be followed by 'null' or 'not null'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    tbltool::RowFilter filter({c.condition});
    std::string why;
    EXPECT_FALSE(filter.Bind(columns, &why));
    EXPECT_EQ(why.rfind(std::string("--where '") + c.condition + "': " + c.why, 0), 0u) << why;
  }
}

}  // namespace
