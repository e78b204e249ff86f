// The commands in this process: what the options that name columns, keys,
// ranges, types and delimiters accept and refuse, and every allocation of a
// command failing in turn (a failure is exit status 1 with the code named,
// never bad input or a wrong answer, and writes nothing).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "commands.h"
#include "keys.h"
#include "tools/tool_runner.h"

namespace {

using tbltool::ColumnSpec;
using tbltool::ColumnType;
using tbltool::CommandFailure;

// The third column is named "2" on purpose: the text "2" could mean it or the second column by
// number, and the sort key cases settle which one wins. The three types differ so that modifiers
// fitting one type only can be tried.
const std::vector<ColumnSpec> kColumns = {
    {"id", ColumnType::kInt}, {"name", ColumnType::kTextCi}, {"2", ColumnType::kText}};

// The usage error a parse throws; empty when it throws none.
template <typename Parse>
std::string UsageErrorOf(Parse parse) {
  // Only CommandFailure is caught; another exception leaves the helper and fails the calling test.
  // An empty result therefore means that the parse accepted its text.
  try {
    parse();
  } catch (const CommandFailure& failure) {
    // These are EXPECT checks because gtest's ASSERT macros return without a value, which a
    // function returning a string can't do.
    EXPECT_EQ(failure.status, 2);
    EXPECT_TRUE(failure.showUsage);
    return failure.message;
  }
  return "";
}

TEST(CommandOptions, SortKeys) {
  struct Case {
    const char* text;
    int column;
    bool descending, ci;
  } good[] = {
      {"id", 0, false, false},     {"1", 0, false, false},       {"name:desc", 1, true, false},
      {"2", 2, false, false},  // a name wins over a number
      {"3:ci:desc", 2, true, true}, {"name:desc:asc", 1, false, false},
  };
  // Numbers in the text count from 1 and indexes in the key from 0, so "3:ci:desc" gives column 2.
  // Of two directions the last one stands: "name:desc:asc" is ascending.
  for (const Case& c : good) {
    SCOPED_TRACE(c.text);
    const tbltool::SortKey key = tbltool::ParseSortKey(kColumns, c.text);
    EXPECT_EQ(key.column, c.column);
    EXPECT_EQ(key.descending, c.descending);
    EXPECT_EQ(key.caseInsensitive, c.ci);
  }
  // With three columns, "4" and "0" lie just outside the range. "ID" shows that names are matched
  // by case, "id:ci" asks an int column to ignore case, and "name:" ends in an empty modifier.
  for (const char* bad : {"", "4", "0", "-1", "ID", "id:ci", "name:down", "name:"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(UsageErrorOf([&] { tbltool::ParseSortKey(kColumns, bad); }), "");
  }
}

TEST(CommandOptions, SearchKeysAndColumnLists) {
  // The text is split at the first equals sign, so a value may hold more of them: "name=a=b"
  // searches column 1 for "a=b".
  tbltool::SearchKey key = tbltool::ParseSearchKey(kColumns, "name=a=b");
  EXPECT_EQ(key.column, 1);
  EXPECT_FALSE(key.null);
  EXPECT_EQ(key.text, "a=b");
  // Nothing after the equals sign means NULL, while a quoted empty string, as in the next case,
  // means a text of length zero.
  key = tbltool::ParseSearchKey(kColumns, "id=");
  EXPECT_TRUE(key.null);
  key = tbltool::ParseSearchKey(kColumns, "name=\"\"");
  EXPECT_FALSE(key.null);
  EXPECT_EQ(key.text, "");
  EXPECT_NE(UsageErrorOf([] { tbltool::ParseSearchKey(kColumns, "id"); }), "");
  EXPECT_NE(UsageErrorOf([] { tbltool::ParseSearchKey(kColumns, "nope=1"); }), "");

  // The list keeps its order and its repeats; "name,1,name" becomes 1, 0, 1, the number 1 being
  // the column at index 0.
  EXPECT_EQ(tbltool::ParseColumnList(kColumns, "name,1,name", "--columns"),
            (std::vector<int>{1, 0, 1}));
  EXPECT_NE(UsageErrorOf([] { tbltool::ParseColumnList(kColumns, "id,,name", "--columns"); }), "");
}

TEST(CommandOptions, RowRanges) {
  // Rows count from 0 and both ends belong to the range, so "0:5" is the whole of a six-row table
  // and "3:3" is a single row.
  const tbltool::RowRange all = tbltool::ParseRowRange("0:5", 6);
  EXPECT_EQ(all.from, 0);
  EXPECT_EQ(all.to, 5);
  const tbltool::RowRange one = tbltool::ParseRowRange("3:3", 6);
  EXPECT_EQ(one.from, 3);
  EXPECT_EQ(one.to, 3);
  struct Case {
    const char* text;
    std::int64_t rows;
    const char* message;
  } bad[] = {
      {"4:2", 6, "FROM is after TO"},   {"0:6", 6, "the table has 6 rows"},
      {"0:0", 0, "the table has 0 rows"}, {"1", 6, "expected FROM:TO"},
      {"-1:2", 6, "expected FROM:TO"},  {"a:b", 6, "expected FROM:TO"},
      {"1:2:3", 6, "expected FROM:TO"},
  };
  // The bounds are checked against the row count: "0:6" is one past the end of six rows, and an
  // empty table refuses even "0:0". A negative number counts as bad form, not as a row out of
  // range.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    const std::string message = UsageErrorOf([&] { tbltool::ParseRowRange(c.text, c.rows); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
  return text;
}

// The command's status and output, or the failure it stopped with.
struct Outcome {
  int status = -1;
  std::string out;
  std::string failure;
};

// The output is read back after a failure too, which lets the fault test prove that a failed
// command wrote nothing. It must be read before fclose, since closing a tmpfile deletes it.
Outcome RunInProcess(const tbltool::Invocation& call) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  tbltool::Context context{out, err, {}};
  Outcome outcome;
  try {
    outcome.status = tbltool::RunCommand(call, context);
  } catch (const CommandFailure& failure) {
    outcome.status = failure.status;
    outcome.failure = failure.message;
  }
  outcome.out = Contents(out);
  std::fclose(out);
  std::fclose(err);
  return outcome;
}

TEST(CommandFaults, EachFailedAllocationIsAFailure) {
  tooltest::ScratchFolder scratch("tmptbl_commands_test");
  // Not in order, with a repeated row and case variants.
  const std::string file = scratch.File(
      "t.csv", "id:int,name:text_ci,note\n3,b,x\n1,A,\n2,a,\"y,z\"\n4,,w\n1,A,\n");
  // The columns have other names than in t.csv but the same order of kinds. Ignoring case, the row
  // 1,A without a note is twice in both files and 3,B,x matches 3,b,x, so the two-file commands
  // meet both shared and repeated rows.
  const std::string other =
      scratch.File("u.csv", "n:int,who:text_ci,what\n1,a,\n5,c,v\n1,A,\n3,B,x\n");
  // A header without types: its types inferred.
  const std::string plain = scratch.File("p.csv", "n,w,d\n1,b,2024-01-01\n2,,2024-01-02\n3,a,\n");
  // A command line's options, as the command line parser gives them.
  const auto invocation = [](std::string command, std::vector<std::string> files,
                             std::vector<std::string> keys, std::string columns = "") {
    tbltool::Invocation call;
    call.command = command;
    call.files = files;
    call.keys = keys;
    call.columns = columns;
    return call;
  };
  const auto agg = [&](std::vector<std::string> fns, std::vector<std::string> columns,
                       bool distinct = false, std::string rows = "", std::string groupBy = "") {
    tbltool::Invocation call = invocation("agg", {file}, {});
    call.fns = fns;
    call.aggregateColumns = columns;
    call.distinct = distinct;
    call.rows = rows;
    call.groupBy = groupBy;
    return call;
  };
  const auto where = [](tbltool::Invocation call, std::vector<std::string> conditions) {
    call.where = conditions;
    return call;
  };
  // Ignoring case, the key fits three rows of t.csv (A, a and A).
  tbltool::Invocation searchAll = invocation("search", {file}, {"name=A"});
  searchAll.all = true;
  const tbltool::Invocation calls[] = {
      invocation("sort", {file}, {"name:desc", "id"}),
      invocation("search", {file}, {"name=A", "id=2"}),
      searchAll,
      invocation("unique", {file}, {}, "note"),  // true: NULLs are no duplicates
      invocation("unique", {file}, {}, "name"),  // false: A and a are equal under text_ci
      invocation("distinct", {file}, {}),
      invocation("union", {file, other}, {}),
      invocation("union-all", {file, other}, {}),
      invocation("except", {file, other}, {}),
      invocation("except-all", {file, other}, {}),
      invocation("intersect", {file, other}, {}),
      invocation("intersect-all", {file, other}, {}),
      invocation("project", {file}, {}, "note,name,note"),
      invocation("project", {file}, {}, "name,id"),
      invocation("types", {plain}, {}),
      where(invocation("sort", {plain}, {"2"}), {"n > 1", "w is not null"}),
      agg({"min"}, {"name"}),
      agg({"max"}, {"note"}, false, "1:3"),
      agg({"count"}, {"name"}, true),
      agg({"sum"}, {"id"}, true),
      agg({"avg"}, {"id"}, false, "0:3"),
      agg({"sum", "count", "min", "avg"}, {"id", "*", "note", "id"}),
      agg({"count", "sum", "max"}, {"id"}, true, "", "name"),
      agg({"count"}, {"*"}, false, "", "note,name"),
  };
  for (const tbltool::Invocation& call : calls) {
    Outcome want;
    {
      // The inner block ends this scope before the loops below open their own. The run without
      // faults gives the status and output that later runs are held to.
      HostTestScope host;
      want = RunInProcess(call);
      ASSERT_EQ(want.failure, "");
    }
    for (bool raise : {true, false}) {
      // The loop has no fixed bound. If a command allocated three times, runs 1 to 3 would each
      // meet a failure and run 4, meeting none, would be the last.
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << call.command << " raise=" << raise << " n=" << n);
        HostTestScope host(raise);
        host.FailAllocationAfter(n - 1);
        const Outcome got = RunInProcess(call);
        // A command may get over a failed allocation, but then its status and output must equal
        // those of the run without faults.
        if (got.failure.empty()) {
          EXPECT_EQ(got.status, want.status);
          EXPECT_EQ(got.out, want.out);
        } else {
          EXPECT_EQ(got.status, 1) << got.failure;
          EXPECT_EQ(got.out, "");
          const bool named = got.failure.find("the library failed: ") != std::string::npos ||
                             got.failure.find("the library refused") != std::string::npos;
          EXPECT_TRUE(named) << got.failure;
        }
        // This comes after the checks so that the final run, with no failure injected, is compared
        // as well.
        if (host.InjectedFailures() == 0) break;
      }
    }
  }
}

TEST(CommandOptions, TypeChoicesAndDelimiters) {
  // Here the split is at the last equals sign, unlike in a search key, so the column may be "a=b".
  // Spaces around the type and its case don't matter.
  const tbltool::TypeChoice choice = tbltool::ParseTypeChoice("a=b= Float ");
  EXPECT_EQ(choice.column, "a=b");
  EXPECT_EQ(choice.type, ColumnType::kFloat);
  EXPECT_EQ(tbltool::ParseTypeChoice("3=TEXT_CI").type, ColumnType::kTextCi);
  for (const char* bad : {"a", "=int", "a=", "a=money", "a=int8"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(UsageErrorOf([&] { tbltool::ParseTypeChoice(bad); }).find("expected COL=TYPE"),
              std::string::npos);
  }
  EXPECT_EQ(tbltool::ParseDelimiter(";"), ';');
  EXPECT_EQ(tbltool::ParseDelimiter("|"), '|');
  for (const char* tab : {"\\t", "\t", "tab"}) EXPECT_EQ(tbltool::ParseDelimiter(tab), '\t') << tab;
  // Quotes and line breaks already have a meaning in CSV. "comma" is refused although the word
  // "tab" is accepted.
  for (const char* bad : {"", ";;", "\"", "\n", "\r", "comma"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(UsageErrorOf([&] { tbltool::ParseDelimiter(bad); }), "");
  }
}

TEST(CommandFaults, LibraryCodesAreNamed) {
  EXPECT_EQ(tbltool::LibraryFailureMessage(40968),
            "the library failed: NoMemory (40968): memory is missing: the host allocator gave none");
  // A number that is no known code still gives a message, and the number stays in it.
  EXPECT_EQ(tbltool::LibraryFailureMessage(7),
            "the library failed: unknown (7): not an error code of the library");
}

}  // namespace
