// The table loader: a CSV file into a new table through the library, each
// row its conditions accept; what the file cannot be (a row too large,
// more columns than a row holds, a condition that fits no column) told
// apart from memory running out; and every failed allocation of a load in
// turn.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "KySqlDataTesting.h"
#include "table_loader.h"

namespace {

// Every allocation of a load failing in turn, in both account modes: the
// load fails cleanly (nothing leaks; with codes raised, as missing memory)
// or holds every row.
TEST(TableLoader, EachFailedAllocationIsClean) {
  const std::string file = "n:int,t:text_ci,d:date\n1,Ada,2024-02-29\n2,,\n3,\"x,y\",1999-01-01\n";
  // The same rows with the types left to the sample, and a condition.
  const std::string plain = "n,t,d\n1,Ada,2024-02-29\n2,,\n3,\"x,y\",1999-01-01\n0,z,\n";
  tbltool::LoadOptions filtered;
  filtered.where = {"n >= 1", "t is not null"};
  for (const auto& [bytes, options, wantRows] :
       {std::tuple{file, tbltool::LoadOptions{}, 3}, std::tuple{plain, filtered, 2}}) {
    for (bool raise : {true, false}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "raise=" << raise << " n=" << n);
        HostTestScope host(raise);
        host.FailAllocationAfter(n - 1);
        tbltool::LoadResult result;
        std::int64_t rows = -1;
        {
          tbltool::LoadedTable t;
          result = tbltool::LoadTableFromBuffer("faults.csv", bytes, &t, options);
          if (result.status == tbltool::LoadStatus::kLoaded) rows = t.table->getRowQty();
        }
        if (result.status == tbltool::LoadStatus::kLoaded) {
          EXPECT_EQ(rows, wantRows);
          if (host.InjectedFailures() == 0) break;
        } else {
          // Missing memory is a failure, never bad input: the code, or a
          // library call's failure result without one.
          EXPECT_EQ(result.status, tbltool::LoadStatus::kFailed) << result.error.Format();
          EXPECT_TRUE(result.error.code == 40968 || result.error.code == 0) << result.error.Format();
        }
      }
    }
  }
}

// A header of `count` text columns (a text column's slot takes 2 bytes of a
// row's fixed part, which must fit a 61,432-byte block), and a row of NULLs.
std::string TextColumns(int count, bool row) {
  std::string file;
  for (int k = 1; k <= count; ++k) {
    file += k > 1 ? ",c" : "c";
    file += std::to_string(k);
    file += ":text";
  }
  file += "\n";
  if (row) file += std::string(static_cast<std::size_t>(count - 1), ',') + "\n";
  return file;
}

// What the file asks of a table that a table cannot give is bad input, with
// its line and the limit; a condition that fits no column is about an
// option. Neither is a failure of memory.
TEST(TableLoader, LimitsAndConditionsAreTheFiles) {
  HostTestScope host;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> where;
    tbltool::LoadStatus status;
    std::int64_t line;
    std::string message;
  } cases[] = {
      {"more columns than a descriptor holds, a header alone", TextColumns(40000, false), {},
       tbltool::LoadStatus::kBadInput, 1, "too many columns (40,000; at most 30,716)"},
      {"30,716 columns of NULL fit a row", TextColumns(30716, true), {},
       tbltool::LoadStatus::kLoaded, 0, ""},
      {"30,717 do not", TextColumns(30717, true), {}, tbltool::LoadStatus::kBadInput, 2,
       "too many columns (30,717; at most 30,716)"},
      {"a row too large", "n:int,t\n1,x\n2," + std::string(40000, 'y') + "\n", {},
       tbltool::LoadStatus::kBadInput, 3,
       "the row is too large for a table: column 't' holds 40,000 characters, and a table's "
       "row holds about 30,700 characters of text in all"},
      {"a condition on no column", "n:int\n1\n", {"m = 1"}, tbltool::LoadStatus::kBadOption, 0,
       "--where 'm = 1': no column followed by an operator (=, !=, <, <=, >, >=, is null, is "
       "not null) at its start (the columns: n, or 1 to 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tbltool::LoadOptions options;
    options.where = c.where;
    tbltool::LoadedTable t;
    const tbltool::LoadResult result = tbltool::LoadTableFromBuffer("limits.csv", c.bytes, &t, options);
    if (c.message.empty()) {
      EXPECT_EQ(result.status, tbltool::LoadStatus::kLoaded) << result.error.Format();
      continue;
    }
    EXPECT_EQ(result.status, c.status) << result.error.Format();
    EXPECT_EQ(result.error.line, c.line);
    EXPECT_EQ(result.error.message, c.message);
    EXPECT_EQ(result.error.code, 0);
  }
}

}  // namespace
