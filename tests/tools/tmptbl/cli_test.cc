// The tmptbl program end to end: each command on small files against
// expected output files, bad input as a table of cases, usage errors, empty
// tables, reading its own output back, and the demo.
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "tools/tool_runner.h"

namespace {

using tooltest::ReadFile;
using tooltest::RunTool;
using tooltest::ScratchFolder;

const std::string kData = TMPTBL_TOOL_TEST_DATA "/data/";
const std::string kExpected = TMPTBL_TOOL_TEST_DATA "/expected/";

// Commands on the files in data/, each against its expected output.
TEST(ToolCommands, MatchTheExpectedOutput) {
  ScratchFolder scratch("tmptbl_cli_test");
  struct Case {
    std::vector<std::string> args;
    const char* expected;  // file in expected/
    int status;
  } cases[] = {
      {{"sort", kData + "people.csv", "--key", "name"}, "sort_name.csv", 0},
      {{"sort", kData + "people.csv", "--key", "age:desc", "--key", "3"}, "sort_age_desc.csv", 0},
      {{"sort", kData + "people.csv", "--key", "city:ci", "--key", "id"}, "sort_city_ci.csv", 0},
      {{"sort", kData + "people.csv", "--key", "city", "--key", "id"}, "sort_city.csv", 0},
      {{"sort", kData + "types.csv", "--key", "n"}, "sort_types.csv", 0},
      {{"search", kData + "people.csv", "--key", "name=ADA"}, "search_ada.csv", 0},
      {{"search", kData + "people.csv", "--key", "city=", "--key", "age=41"}, "search_null_city.csv", 0},
      {{"search", kData + "people.csv", "--key", "note="}, "search_null_note.csv", 0},
      {{"search", kData + "people.csv", "--key", "note=\"\""}, "search_empty_note.csv", 0},
      {{"search", kData + "people.csv", "--key", "note=,"}, "search_comma_note.csv", 0},
      {{"search", kData + "people.csv", "--key", "name=nobody"}, "search_none.csv", 3},
      {{"unique", kData + "people.csv"}, "true.txt", 0},
      {{"unique", kData + "people.csv", "--columns", "name"}, "false.txt", 0},
      {{"unique", kData + "people.csv", "--columns", "city,age"}, "true.txt", 0},
      {{"unique", kData + "people.csv", "--columns", "name,name"}, "false.txt", 0},
      {{"distinct", kData + "people_b.csv"}, "distinct.csv", 0},
      {{"union", kData + "people.csv", kData + "people_b.csv"}, "union.csv", 0},
      {{"union-all", kData + "people.csv", kData + "people_b.csv"}, "union-all.csv", 0},
      {{"except", kData + "people.csv", kData + "people_b.csv"}, "except.csv", 0},
      {{"except-all", kData + "people_b.csv", kData + "people.csv"}, "except-all.csv", 0},
      {{"intersect", kData + "people.csv", kData + "people_b.csv"}, "intersect.csv", 0},
      {{"intersect-all", kData + "people_b.csv", kData + "people.csv"}, "intersect-all.csv", 0},
      {{"project", kData + "people.csv", "--columns", "note,name,note"}, "project_texts.csv", 0},
      {{"project", kData + "people.csv", "--columns", "name,age,1"}, "project_numbers.csv", 0},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const tooltest::ToolRun run = RunTool(c.args, scratch);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, ReadFile(kExpected + c.expected));
    EXPECT_EQ(run.err, "");
  }
}

// agg's one line, value,null_eliminated, over people.csv: text_ci values
// compare case-insensitively (Latin-1 too) and keep the first row's spelling;
// a sum or average of no values is 0.
TEST(ToolCommands, AggregateLines) {
  ScratchFolder scratch("tmptbl_cli_test");
  struct Case {
    std::vector<std::string> args;  // after agg FILE
    const char* line;
  } cases[] = {
      {{"--column", "name", "--fn", "min"}, "Ada,false\n"},
      {{"--column", "2", "--fn", "max", "--distinct"}, "Émile,false\n"},
      {{"--column", "note", "--fn", "max"}, "\"two\nlines\",true\n"},
      {{"--column", "note", "--fn", "min", "--rows", "1:1"}, "\"\",false\n"},
      {{"--column", "city", "--fn", "count", "--distinct"}, "6,true\n"},
      {{"--column", "name", "--fn", "count", "--distinct"}, "4,false\n"},
      {{"--column", "name", "--fn", "count"}, "8,false\n"},
      {{"--column", "age", "--fn", "sum"}, "232,true\n"},
      {{"--column", "age", "--fn", "sum", "--distinct"}, "191,true\n"},
      {{"--column", "age", "--fn", "avg", "--rows", "2:3"}, "29,true\n"},
      {{"--column", "age", "--fn", "avg", "--rows", "0:1"}, "38.5,false\n"},
      {{"--column", "age", "--fn", "sum", "--rows", "7:7"}, "0,true\n"},
      {{"--column", "age", "--fn", "avg", "--rows", "7:7"}, "0,true\n"},
      {{"--column", "age", "--fn", "min", "--rows", "7:7"}, ",true\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"agg", kData + "people.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const tooltest::ToolRun run = RunTool(args, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.line);
  }
  // Intervals sum as intervals; an int sum beyond 64 bits is a library failure.
  const std::string spans = scratch.File("spans.csv", "y:ym,d:dt,n:int\n1-06,1 12:00:00,"
                                         "9223372036854775807\n-0-03,,1\n,0 12:00:00,\n");
  EXPECT_EQ(RunTool({"agg", spans, "--column", "y", "--fn", "sum"}, scratch).out, "1-03,true\n");
  EXPECT_EQ(RunTool({"agg", spans, "--column", "d", "--fn", "sum"}, scratch).out,
            "2 00:00:00,true\n");
  const tooltest::ToolRun beyond = RunTool({"agg", spans, "--column", "n", "--fn", "sum"}, scratch);
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.out, "");
  EXPECT_NE(beyond.err.find("the library refused"), std::string::npos) << beyond.err;
  // A sum a double cannot hold exactly is refused rather than printed
  // rounded; one within 2^53 is exact.
  const std::string big = scratch.File("big.csv", "a:int\n9007199254740993\n0\n");
  const tooltest::ToolRun rounded = RunTool({"agg", big, "--column", "a", "--fn", "sum"}, scratch);
  EXPECT_EQ(rounded.status, 1);
  EXPECT_EQ(rounded.out, "");
  EXPECT_NE(rounded.err.find("2^53"), std::string::npos) << rounded.err;
  const std::string fits = scratch.File("fits.csv", "a:int\n4503599627370495\n-1\n");
  EXPECT_EQ(RunTool({"agg", fits, "--column", "a", "--fn", "sum"}, scratch).out, "4503599627370494,false\n");
}

// What the program writes reads back as the same table: sorting its output
// again by the same key gives the same bytes. In a file of one column a NULL
// is an empty line, and the empty text "".
TEST(ToolCommands, OutputReadsBackTheSame) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string single = scratch.File("single.csv", "v:text\nb\n\n\"\"\r\n\na\n");
  const tooltest::ToolRun sorted = RunTool({"sort", single, "--key", "v"}, scratch);
  EXPECT_EQ(sorted.out, "v:text\n\n\n\"\"\na\nb\n");
  for (const std::string& file : {kData + "people.csv", kData + "types.csv", single}) {
    SCOPED_TRACE(file);
    const tooltest::ToolRun first = RunTool({"sort", file, "--key", "1"}, scratch);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string again = scratch.File("again.csv", first.out);
    const tooltest::ToolRun second = RunTool({"sort", again, "--key", "1"}, scratch);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
  }
}

// Bad input: the message names the file and the physical line, exit status
// 2, nothing on standard output.
TEST(ToolBadInput, NamesFileAndLine) {
  ScratchFolder scratch("tmptbl_cli_test");
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after "FILE:"
  } cases[] = {
      {"unknown type", "a:int,b:money\n1,2\n", "1: column 'b': unknown type 'money'"},
      {"too few fields", "a:int,b\n1,x\n2\n", "3: 1 field, the header has 2"},
      {"empty line", "a:int,b\n1,x\r\n\r\n2,y\r\n", "3: an empty line (a row of one NULL field)"},
      {"too many fields", "a:int,b\n1,x\n2,y,z\n", "3: more fields than the header's 2"},
      {"unterminated quote", "a:int,b\n1,x\n2,\"open\nstill open\n",
       "3: a quoted field is not closed"},
      {"text after a closing quote", "a:int,b\n1,\"x\ny\"z\n", "3: malformed quoting"},
      {"quote inside a field", "a:int,b\n1,x\"y\n", "2: malformed quoting"},
      {"bad number", "a,price:float\n\"multi\nline\",1.5\nx,12x\n",
       "4: column 'price': \"12x\" is not a float"},
      {"bad int", "a:int\n1\n12x\n", "3: column 'a': \"12x\" is not an int"},
      {"int beyond 64 bits", "a:int\n1\n9223372036854775808\n",
       "3: column 'a': \"9223372036854775808\" is beyond the 64-bit range of an int"},
      {"bad date", "d:date\n2024-02-29\n2023-02-29\n", "3: column 'd': \"2023-02-29\" is not a date"},
      {"invalid UTF-8", "t:text\nok\r\nb\xC3\x28\r\n",
       "3: column 't': \"b\\xC3(\" is not well-formed UTF-8 text"},
      {"empty text in an int column", "a:int\n\"\"\n", "2: column 'a': \"\" (the empty text)"},
      {"empty file", "", "1: no header line"},
      {"nameless column", "a:int,:int\n", "1: column 2 has no name"},
      {"row too large", "t:text\n" + std::string(70000, 'x') + "\n", "2: the row is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.File("bad.csv", c.bytes);
    const tooltest::ToolRun run = RunTool({"sort", file, "--key", "1"}, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tmptbl: " + file + ":" + c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("Usage:"), std::string::npos);
  }
}

// A header and no rows is an empty table: every command answers for it.
TEST(ToolBadInput, HeaderOnlyIsAnEmptyTable) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string header = "a:int,b:text_ci\n";
  const std::string file = scratch.File("empty.csv", header);
  tooltest::ToolRun run = RunTool({"sort", file, "--key", "b:desc"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, header);
  run = RunTool({"search", file, "--key", "a=1"}, scratch);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, header);
  run = RunTool({"unique", file}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "true\n");
  run = RunTool({"distinct", file}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, header);
  for (const char* columns : {"b,b", "b,a"}) {  // through Projection, and not
    run = RunTool({"project", file, "--columns", columns}, scratch);
    EXPECT_EQ(run.status, 0) << columns;
    EXPECT_EQ(run.out,
              std::string(columns) == "b,b" ? "b:text_ci,b:text_ci\n" : "b:text_ci,a:int\n");
  }
  const std::string full = scratch.File("full.csv", header + "1,x\n1,X\n");
  for (const char* command :
       {"union", "union-all", "except", "except-all", "intersect", "intersect-all"}) {
    SCOPED_TRACE(command);
    const std::string fromEmpty = RunTool({command, file, full}, scratch).out;
    const std::string intoEmpty = RunTool({command, full, file}, scratch).out;
    const bool keepsRight = std::string(command).rfind("union", 0) == 0;
    const bool keepsLeft = keepsRight || std::string(command).rfind("except", 0) == 0;
    const bool all = std::string(command).find("-all") != std::string::npos;
    const std::string rows = all ? "1,x\n1,X\n" : "1,x\n";
    EXPECT_EQ(fromEmpty, header + (keepsRight ? rows : ""));
    EXPECT_EQ(intoEmpty, header + (keepsLeft ? rows : ""));
  }
  for (const char* fn : {"min", "max", "count", "sum", "avg"}) {
    run = RunTool({"agg", file, "--column", "a", "--fn", fn}, scratch);
    EXPECT_EQ(run.status, 0) << fn;
    EXPECT_EQ(run.out, std::string(fn) == "min" || std::string(fn) == "max" ? ",false\n"
                                                                            : "0,false\n");
  }
}

// Usage errors print a message and the usage on standard error, exit 2.
TEST(ToolUsage, ErrorsPrintTheUsage) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string people = kData + "people.csv";
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "frobnicate"},
      {{"sort", people}, "--key is required"},
      {{"sort", people, "--key", "name", "--bogus"}, "--bogus"},
      {{"sort", scratch.path().string() + "/missing.csv", "--key", "1"}, "cannot open"},
      {{"sort", people, "--key", "nope"}, "no column 'nope'"},
      {{"sort", people, "--key", "9"}, "no column '9'"},
      {{"sort", people, "--key", "age:ci"}, "':ci' sorts text"},
      {{"sort", people, "--key", "name:up"}, "unknown flag 'up'"},
      {{"search", people, "--key", "age"}, "expected COL=VALUE"},
      {{"search", people, "--key", "age=old"}, "\"old\" is not an int"},
      {{"unique", people, "--columns", "name,"}, "no column ''"},
      {{"union", people}, "RIGHT is required"},
      {{"project", people}, "--columns is required"},
      {{"project", people, "--columns", "name,nope"}, "no column 'nope'"},
      {{"agg", people, "--fn", "sum"}, "--column is required"},
      {{"agg", people, "--column", "age"}, "--fn is required"},
      {{"agg", people, "--column", "age", "--fn", "median"}, "median"},
      {{"agg", people, "--column", "name", "--fn", "sum"}, "column 'name' is text_ci"},
      {{"agg", people, "--column", "age", "--fn", "avg", "--rows", "3:1"}, "FROM is after TO"},
      {{"agg", people, "--column", "age", "--fn", "min", "--rows", "0:8"}, "the table has 8 rows"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const tooltest::ToolRun run = RunTool(c.args, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: tmptbl"), std::string::npos) << run.err;
  }
}

// The set operations need the same column types in both files, in order.
TEST(ToolUsage, SetOperationsNeedTheSameTypes) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string ints = scratch.File("ints.csv", "a:int,b:text\n1,x\n");
  const std::string named = scratch.File("named.csv", "x:int,y\n1,x\n");
  const std::string ci = scratch.File("ci.csv", "a:int,b:text_ci\n1,x\n");
  const std::string wide = scratch.File("wide.csv", "a:int,b:text,c:int\n1,x,2\n");
  EXPECT_EQ(RunTool({"intersect", ints, named}, scratch).out, "a:int,b:text\n1,x\n");
  for (const std::string& other : {ci, wide}) {
    const tooltest::ToolRun run = RunTool({"union", ints, other}, scratch);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("union needs the same column types in both files: " + ints +
                           " has int,text, " + other + " has int,"),
              std::string::npos)
        << run.err;
  }
}

TEST(ToolUsage, HelpGoesToStandardOutput) {
  ScratchFolder scratch("tmptbl_cli_test");
  const tooltest::ToolRun run = RunTool({"--help"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: tmptbl"), std::string::npos);
  EXPECT_NE(run.out.find("Exit status"), std::string::npos);
  // The README shows the same usage.
  EXPECT_NE(ReadFile(TMPTBL_SAMPLES "/../README.md").find("```\n" + run.out + "```"),
            std::string::npos);
  const tooltest::ToolRun sort = RunTool({"sort", "--help"}, scratch);
  EXPECT_EQ(sort.status, 0);
  EXPECT_NE(sort.out.find("Usage: tmptbl sort"), std::string::npos);
}

// Output that cannot be written is a failure, never success.
TEST(ToolCommands, UnwritableOutputFails) {
  ScratchFolder scratch("tmptbl_cli_test");
  const tooltest::ToolRun run =
      RunTool({"sort", kData + "people.csv", "--key", "id"}, scratch, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tmptbl: cannot write the output\n");
}

TEST(ToolStats, ReportOnStandardError) {
  ScratchFolder scratch("tmptbl_cli_test");
  const tooltest::ToolRun run =
      RunTool({"sort", kData + "people.csv", "--key", "id", "--stats"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ReadFile(kExpected + "sort_id.csv"));
  for (const char* line : {"rows read: 8\n", "rows out: 8\n", "load time: ", "operation time: ",
                           "peak memory: "}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  }
}

// Loading a file above 64 MB shows a progress line on a terminal, ended by
// a line break once the file is read; not when standard error is a file,
// nor for a smaller file.
TEST(ToolStats, ProgressLineOnATerminal) {
  ScratchFolder scratch("tmptbl_cli_test");
  std::string bytes = "t:text\n";
  const std::string row = std::string(999, 'x') + "\n";
  while (bytes.size() <= (std::size_t{64} << 20)) bytes += row;
  const std::string big = scratch.File("big.csv", bytes);
  const std::string shown = tooltest::RunToolOnTerminal({"search", big, "--key", "t="}, scratch);
  const std::size_t last = shown.rfind("\rloading " + big + ": ");
  ASSERT_NE(last, std::string::npos) << shown;
  char done[64];  // the whole file read: "N.N of N.N MB"
  std::snprintf(done, sizeof done, "%.1f of %.1f MB", static_cast<double>(bytes.size()) / 1e6,
                static_cast<double>(bytes.size()) / 1e6);
  EXPECT_NE(shown.find(done, last), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n", last), std::string::npos) << shown;
  EXPECT_EQ(RunTool({"search", big, "--key", "t="}, scratch).err, "");
  const std::string small = scratch.File("small.csv", "t:text\nx\n");
  EXPECT_EQ(tooltest::RunToolOnTerminal({"search", small, "--key", "t=x"}, scratch), "");
}

// The demo runs every command over the bundled samples; its output (past the
// line naming the folder) is as expected.
TEST(ToolDemo, RunsOverTheSamples) {
  ScratchFolder scratch("tmptbl_cli_test");
  const tooltest::ToolRun run = RunTool({"demo", "--data", TMPTBL_SAMPLES}, scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::size_t first = run.out.find('\n');
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(run.out.substr(0, first), std::string("Sample files in ") + TMPTBL_SAMPLES);
  EXPECT_EQ(run.out.substr(first + 1), ReadFile(kExpected + "demo.txt"));
  // Without --data it finds them through the path the build recorded.
  const tooltest::ToolRun plain = RunTool({"demo"}, scratch);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, run.out);
}

}  // namespace
