// The tmptbl program end to end: each command on small files against
// expected output files (typed headers, and a file of real-world shape whose
// types are inferred), bad input as a table of cases, usage errors, empty
// tables, reading its own output back, standard input and -o, and the demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/tool_runner.h"

namespace {

using tooltest::ReadFile;
using tooltest::RunTool;
using tooltest::ScratchFolder;

const std::string kData = TMPTBL_TOOL_TEST_DATA "/data/";
const std::string kExpected = TMPTBL_TOOL_TEST_DATA "/expected/";
const std::string kSamples = TMPTBL_SAMPLES "/";

// What the command says of the columns of times that types.csv holds with
// different offsets, on standard error: once for each column.
bool SaysOffsetsDiffer(const std::string& err) {
  return err.find(": column 'tm' holds times of different UTC offsets (-05:30 and +00:00); the "
                  "library compares times of day without their offsets: --utc converts them to "
                  "UTC while loading\n") != std::string::npos &&
         err.find(": column 'ts' holds times of different UTC offsets (+14:00 and -00:30)") !=
             std::string::npos &&
         std::count(err.begin(), err.end(), '\n') == 2;
}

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
      {{"unique", kData + "people.csv", "--columns", "name"}, "false.txt", 1},
      {{"unique", kData + "people.csv", "--columns", "city,age"}, "true.txt", 0},
      {{"unique", kData + "people.csv", "--columns", "name,name"}, "false.txt", 1},
      {{"distinct", kData + "people_b.csv"}, "distinct.csv", 0},
      {{"union", kData + "people.csv", kData + "people_b.csv"}, "union.csv", 0},
      {{"union-all", kData + "people.csv", kData + "people_b.csv"}, "union-all.csv", 0},
      {{"except", kData + "people.csv", kData + "people_b.csv"}, "except.csv", 0},
      {{"except-all", kData + "people_b.csv", kData + "people.csv"}, "except-all.csv", 0},
      {{"intersect", kData + "people.csv", kData + "people_b.csv"}, "intersect.csv", 0},
      {{"intersect-all", kData + "people_b.csv", kData + "people.csv"}, "intersect-all.csv", 0},
      {{"project", kData + "people.csv", "--columns", "note,name,note"}, "project_texts.csv", 0},
      {{"project", kData + "people.csv", "--columns", "name,age,1"}, "project_numbers.csv", 0},
      // A number before a text, out of the samples.
      {{"project", kSamples + "products.csv", "--columns", "sku,name"}, "project_products.csv", 0},
      {{"search", kData + "people.csv", "--key", "name=ada", "--all"}, "search_all_ada.csv", 0},
      {{"agg", kData + "people.csv", "--group-by", "city", "--fn", "count", "--column", "name",
        "--distinct"}, "group_people_city.csv", 0},
      // weather.csv's header names no type: each is inferred.
      {{"types", kData + "weather.csv"}, "types_weather.csv", 0},
      {{"agg", kData + "weather.csv", "--group-by", "weather", "--fn", "count", "--column", "*",
        "--fn", "avg", "--column", "temp_max", "--fn", "max", "--column", "temp_max", "--fn",
        "sum", "--column", "humidity"}, "group_weather.csv", 0},
      {{"agg", kData + "weather.csv", "--group-by", "station,weather", "--fn", "count",
        "--column", "precipitation", "--fn", "min", "--column", "date", "--distinct",
        "--typed-header"}, "group_weather_typed.csv", 0},
      {{"sort", kData + "weather.csv", "--key", "temp_max:desc", "--where", "weather = rain",
        "--where", "precipitation >= 1"}, "where_weather.csv", 0},
      {{"sort", kData + "weather.csv", "--key", "observed", "--all-text", "--where",
        "station = 012", "--where", "humidity is not null"}, "where_all_text.csv", 0},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const tooltest::ToolRun run = RunTool(c.args, scratch);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, ReadFile(kExpected + c.expected));
    if (line.find("types.csv") != std::string::npos) {
      EXPECT_TRUE(SaysOffsetsDiffer(run.err)) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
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
  // Intervals sum and average as intervals (the average truncated to whole
  // months, or to the microsecond); an int sum beyond 64 bits is refused.
  const std::string spans = scratch.File("spans.csv", "y:ym,d:dt,n:int\n1-06,1 12:00:00,"
                                         "9223372036854775807\n-0-03,,1\n,0 12:00:00,\n");
  EXPECT_EQ(RunTool({"agg", spans, "--column", "y", "--fn", "sum"}, scratch).out, "1-03,true\n");
  EXPECT_EQ(RunTool({"agg", spans, "--column", "d", "--fn", "sum"}, scratch).out,
            "2 00:00:00,true\n");
  EXPECT_EQ(RunTool({"agg", spans, "--column", "y", "--fn", "avg"}, scratch).out, "0-07,true\n");
  EXPECT_EQ(RunTool({"agg", spans, "--column", "d", "--fn", "avg"}, scratch).out,
            "1 00:00:00,true\n");
  const std::string products = kSamples + "products.csv";
  EXPECT_EQ(RunTool({"agg", products, "--column", "warranty", "--fn", "avg"}, scratch).out,
            "1-02,true\n");  // 404 months over 28 values
  EXPECT_EQ(RunTool({"agg", products, "--column", "lead", "--fn", "avg"}, scratch).out,
            "2 10:55:51.724138,true\n");  // 6,152,400 seconds over 29 values
  const tooltest::ToolRun beyond = RunTool({"agg", spans, "--column", "n", "--fn", "sum"}, scratch);
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.out, "");
  EXPECT_NE(beyond.err.find("beyond the 64-bit range of an int"), std::string::npos) << beyond.err;
  // A sum a double cannot hold exactly is refused rather than printed
  // rounded; one that it holds is printed, whatever the values' sizes.
  const std::string big = scratch.File("big.csv", "a:int\n9007199254740993\n0\n");
  const tooltest::ToolRun rounded = RunTool({"agg", big, "--column", "a", "--fn", "sum"}, scratch);
  EXPECT_EQ(rounded.status, 1);
  EXPECT_EQ(rounded.out, "");
  EXPECT_NE(rounded.err.find("2^53"), std::string::npos) << rounded.err;
  const std::string fits = scratch.File("fits.csv", "a:int\n4503599627370495\n-1\n");
  EXPECT_EQ(RunTool({"agg", fits, "--column", "a", "--fn", "sum"}, scratch).out, "4503599627370494,false\n");
  std::string many = "a:int\n";
  for (int k = 0; k < 9999; ++k) many += "1000\n";
  many += "1000000000000\n";
  const std::string manyFile = scratch.File("many.csv", many);
  EXPECT_EQ(RunTool({"agg", manyFile, "--column", "a", "--fn", "sum"}, scratch).out,
            "1000009999000,false\n");
  EXPECT_EQ(RunTool({"agg", manyFile, "--column", "a", "--fn", "sum", "--distinct"}, scratch).out,
            "1000000001000,false\n");
  // Several aggregates in one call: value,null_eliminated for each; count(*)
  // counts the rows, NULLs too.
  EXPECT_EQ(RunTool({"agg", kData + "people.csv", "--fn", "count", "--fn", "count", "--fn", "max",
                     "--column", "*", "--column", "age", "--column", "age"}, scratch).out,
            "8,false,6,true,52,true\n");
  EXPECT_EQ(RunTool({"agg", kData + "people.csv", "--fn", "min", "--column", "age", "--column",
                     "name", "--rows", "1:3"}, scratch).out,
            "29,true,ada,false\n");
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

// A header of 40,000 text columns and a row of NULLs: a text column's slot
// takes 2 bytes of a row's fixed part, which must fit 61,432 bytes.
std::string TooManyColumns() {
  std::string file;
  for (int k = 1; k <= 40000; ++k) {
    file += k > 1 ? ",c" : "c";
    file += std::to_string(k);
    file += ":text";
  }
  return file + "\n" + std::string(39999, ',') + "\n";
}

// 20,000 integers decide the column's type; the value after them is none.
std::string InferredThenText() {
  std::string file = "n,t\n";
  for (int k = 0; k < 20000; ++k) file += std::to_string(k) + ",x\n";
  return file + "n/a,y\n";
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
       "3: column 'a': \"9223372036854775808\" is out of range for int (64 bits)"},
      {"float beyond a double", "x:float\n1.5\n1e400\n",
       "3: column 'x': \"1e400\" is out of range for float"},
      {"bad date", "d:date\n2024-02-29\n2023-02-29\n", "3: column 'd': \"2023-02-29\" is not a date"},
      {"invalid UTF-8", "t:text\nok\r\nb\xC3\x28\r\n",
       "3: column 't': \"b\\xC3(\" is not well-formed UTF-8 text"},
      {"empty text in an int column", "a:int\n\"\"\n", "2: column 'a': \"\" (the empty text)"},
      {"empty file", "", "1: no header line"},
      {"nameless column", "a:int,:int\n", "1: column 2 has no name"},
      {"row too large", "n:int,t:text\n1," + std::string(70000, 'x') + "\n",
       "2: the row is too large for a table: column 't' holds 70,000 characters, and a table's "
       "row holds about 30,700 characters of text in all"},
      {"too many columns", TooManyColumns(), "1: too many columns (40,000; at most 30,716)"},
      {"the same name twice", "a,b,a\n1,2,3\n",
       "1: columns 1 and 3 are both named 'a' (a column's name must be its own)"},
      {"unknown type, a colon in the name", "ratio:a,b\n1,2\n",
       "1: column 'ratio': unknown type 'a' (the types: int, float, text, text_ci, bits, date, "
       "time, timestamp, ym, dt; the type follows the last colon)"},
      {"empty line in a plain file", "a,b\n1,x\n\n2,y\n", "3: an empty line"},
      {"a value that the inferred type cannot read", InferredThenText(),
       "20002: column 'n': \"n/a\" is not an int (int was inferred from the first 20,000 rows; "
       "--type 'n=text' or --all-text reads the column as text)"},
      // While column b's type is sampled, the file's first fault is told.
      {"a bad value before a short row, both sampled", "a:int,b\n1,x\nbad,y\n3\n",
       "3: column 'a': \"bad\" is not an int"},
      {"a short row after a bad quote, sampled", "a:int,b\n1,x\n2\n3,\"y\"z\n",
       "3: 1 field, the header has 2"},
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

// A table's capacity, 33,553,920 rows, is told as such, not as missing
// memory. The file is 67 MB and the load takes about 470 MB: the optimised
// build runs it, the sanitizer build (slower, and far larger) does not.
TEST(ToolBadInput, MoreRowsThanATableHolds) {
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
  GTEST_SKIP() << "run by the optimised build";
#endif
  ScratchFolder scratch("tmptbl_cli_test");
  std::string rows = "n:int\n";
  rows.reserve(rows.size() + 2 * 33553921);
  for (int k = 0; k < 33553921; ++k) rows += "1\n";
  const std::string file = scratch.File("capacity.csv", rows);
  rows.clear();
  rows.shrink_to_fit();
  const tooltest::ToolRun run = RunTool({"agg", file, "--fn", "count", "--column", "*"}, scratch);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tmptbl: " + file + ":33553922: more than 33,553,920 rows: a table's capacity\n");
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
      {{"agg", people, "--fn", "sum", "--fn", "avg", "--column", "age", "--column", "id",
        "--column", "id"}, "--fn given 2 times and --column 3 times"},
      {{"agg", people, "--fn", "sum", "--column", "*"}, "--column * counts the rows"},
      {{"agg", people, "--fn", "count", "--column", "age", "--group-by", "city", "--rows", "0:1"},
       "--rows takes rows by number and --group-by by their values"},
      {{"agg", people, "--fn", "count", "--column", "age", "--group-by", "town"}, "no column 'town'"},
      {{"sort", people, "--key", "1", "--delimiter", ";;"}, "--delimiter ;;: expected one character"},
      {{"sort", people, "--key", "1", "--tsv", "--delimiter", ";"}, "name two delimiters"},
      {{"sort", people, "--key", "1", "--type", "age=money"}, "--type age=money: expected COL=TYPE"},
      {{"sort", people, "--key", "1", "--type", "town=int"}, "--type town=int: no column 'town'"},
      {{"sort", people, "--key", "1", "--where", "town = x"}, "--where 'town = x': no column"},
      {{"sort", people, "--key", "1", "--where", "age >"}, "--where 'age >': no value after '>'"},
      {{"sort", people, "--key", "1", "--where", "age > old"}, "\"old\" is not an int"},
      {{"sort", people, "--key", "1", "--where", "age is nothing"}, "'is' must be followed by"},
      {{"union", "-", "-"}, "standard input (-) can be read once"},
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

// A file that cannot be read is bad input: its one line, no usage.
TEST(ToolBadInput, MissingFileIsOneLine) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string missing = (scratch.path() / "missing.csv").string();
  const tooltest::ToolRun run = RunTool({"sort", missing, "--key", "1"}, scratch);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tmptbl: " + missing + ": cannot open: No such file or directory\n");
}

// The set operations need the same column types in both files, in order.
TEST(ToolUsage, SetOperationsNeedTheSameTypes) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string ints = scratch.File("ints.csv", "a:int,b:text\n1,x\n");
  const std::string named = scratch.File("named.csv", "x:int,y\n1,x\n");
  const std::string ci = scratch.File("ci.csv", "a:int,b:text_ci\n1,x\n");
  const std::string wide = scratch.File("wide.csv", "a:int,b:text,c:int\n1,x,2\n");
  EXPECT_EQ(RunTool({"intersect", ints, named}, scratch).out, "a:int,b:text\n1,x\n");
  // Types inferred differently (an int column in one file, float in the
  // other) are read as the type both take.
  const std::string whole = scratch.File("whole.csv", "n,t\n1,x\n2,y\n");
  const std::string halves = scratch.File("halves.csv", "n,t\n1.5,x\n2,y\n");
  const tooltest::ToolRun both = RunTool({"union", whole, halves, "--typed-header"}, scratch);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, "n:float,t:text\n1,x\n2,y\n1.5,x\n");
  const std::string words = scratch.File("words.csv", "n,t\none,x\n");
  EXPECT_EQ(RunTool({"intersect", words, whole, "--typed-header"}, scratch).out, "n:text,t:text\n");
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

// Output that cannot be written is a failure, never success, and says why.
TEST(ToolOutput, UnwritableOutputFails) {
  ScratchFolder scratch("tmptbl_cli_test");
  const tooltest::ToolRun run =
      RunTool({"sort", kData + "people.csv", "--key", "id"}, scratch, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tmptbl: cannot write the output: No space left on device\n");
  const std::string nowhere = (scratch.path() / "missing" / "out.csv").string();
  const tooltest::ToolRun missing =
      RunTool({"sort", kData + "people.csv", "--key", "id", "-o", nowhere}, scratch);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tmptbl: cannot write the output " + nowhere +
                             ": No such file or directory\n");
}

// -o FILE: the output written beside FILE and renamed onto it at the end; a
// run that fails leaves FILE as it was and no temporary file.
TEST(ToolOutput, OutputFileIsWhole) {
  ScratchFolder scratch("tmptbl_cli_test");
  const std::string out = (scratch.path() / "out.csv").string();
  tooltest::ToolRun run = RunTool({"sort", kData + "people.csv", "--key", "id", "-o", out}, scratch);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(out), ReadFile(kExpected + "sort_id.csv"));
  const std::string bad = scratch.File("bad.csv", "a:int\n1\nx\n");
  run = RunTool({"sort", bad, "--key", "a", "-o", out}, scratch);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadFile(out), ReadFile(kExpected + "sort_id.csv"));
  // A search that finds nothing is a whole output too: the header alone.
  run = RunTool({"search", kData + "people.csv", "--key", "name=nobody", "--output", out}, scratch);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(ReadFile(out), ReadFile(kExpected + "search_none.csv"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bad.csv", "out.csv", "stderr", "stdout"}));
}

// - reads standard input, as a file is read.
TEST(ToolInput, StandardInput) {
  ScratchFolder scratch("tmptbl_cli_test");
  tooltest::ToolRun run =
      RunTool({"sort", "-", "--key", "id"}, scratch, "", kData + "people.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReadFile(kExpected + "sort_id.csv"));
  run = RunTool({"except", kData + "people.csv", "-"}, scratch, "", kData + "people_b.csv");
  EXPECT_EQ(run.out, ReadFile(kExpected + "except.csv"));
  const std::string bad = scratch.File("bad.csv", "a:int\n1\nx\n");
  run = RunTool({"sort", "-", "--key", "a"}, scratch, "", bad);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tmptbl: stdin:3: column 'a': \"x\" is not an int\n");
}

// The reading options: another delimiter, tab-separated fields, no header,
// types chosen or none inferred.
TEST(ToolInput, ReadingOptions) {
  ScratchFolder scratch("tmptbl_cli_test");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;
    const char* out;
  } cases[] = {
      {"semicolons", "n;t\n10;\"a;b\"\n9;c\n", {"--delimiter", ";"}, "n,t\n9,c\n10,a;b\n"},
      {"tabs", "n\tt\n10\ta,b\n9\tc\n", {"--tsv"}, "n,t\n9,c\n10,\"a,b\"\n"},
      {"tab named", "n\tt\n10\tx\n9\ty\n", {"--delimiter", "tab"}, "n,t\n9,y\n10,x\n"},
      {"no header", "10,x\n9,y\n", {"--no-header"}, "c1,c2\n9,y\n10,x\n"},
      {"no header, typed out", "10,x\n9,y\n", {"--no-header", "--typed-header"},
       "c1:int,c2:text\n9,y\n10,x\n"},
      {"all text", "n,t\n10,x\n9,y\n", {"--all-text"}, "n,t\n10,x\n9,y\n"},
      {"type chosen", "n,t\n10,x\n9,y\n", {"--type", "n=TEXT"}, "n,t\n10,x\n9,y\n"},
      {"type by number", "n,t\n10,x\n9.5,y\n", {"--type", "1=float", "--typed-header"},
       "n:float,t:text\n9.5,y\n10,x\n"},
      {"type over the header's", "n:text,t\n10,x\n9,y\n", {"--type", "n=int"},
       "n:int,t:text\n9,y\n10,x\n"},
      {"trailing empty lines", "n,t\n10,x\n9,y\n\n\r\n", {}, "n,t\n9,y\n10,x\n"},
      {"type names in any case, spaced", " n : INT ,t:Text\n10,x\n9,y\n", {},
       "n:int,t:text\n9,y\n10,x\n"},
      {"a name holding a colon", "ratio:a:int,b\n10,x\n9,y\n", {},
       "ratio:a:int,b:text\n9,y\n10,x\n"},
      {"ISO times", "t,ts\n10:00Z,2024-01-01T10:00:00+0200\n09:30:15+01,2024-01-01\n", {},
       "t,ts\n09:30:15+01:00,2024-01-01 00:00:00\n10:00:00+00:00,2024-01-01 10:00:00+02:00\n"},
      {"UTC", "t,ts\n01:00+02:00,2024-01-01T01:00:00+02:00\n23:30-01:00,2023-12-31T23:30:00-01:00\n",
       {"--utc"},
       "t,ts\n00:30:00+00:00,2024-01-01 00:30:00+00:00\n23:00:00+00:00,2023-12-31 23:00:00+00:00\n"},
      {"quoted empty in an inferred number", "n,t\n\"\",x\n9,y\n", {}, "n,t\n,x\n9,y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch.File("in.csv", c.bytes);
    std::vector<std::string> args = {"sort", file, "--key", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const tooltest::ToolRun run = RunTool(args, scratch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // A name holding a colon is named whole by the options, a sort key's
  // flags after it, a search key's value after its equals sign.
  const std::string colons = scratch.File("colons.csv", "ratio:a:int,b=c\n10,x\n9,y\n10,z\n");
  EXPECT_EQ(RunTool({"sort", colons, "--key", "ratio:a:desc", "--key", "b=c"}, scratch).out,
            "ratio:a:int,b=c:text\n10,x\n10,z\n9,y\n");
  EXPECT_EQ(RunTool({"search", colons, "--key", "ratio:a=10", "--key", "b=c=z"}, scratch).out,
            "ratio:a:int,b=c:text\n10,z\n");
  EXPECT_EQ(RunTool({"agg", colons, "--group-by", "ratio:a", "--fn", "count", "--column", "b=c",
                     "--where", "ratio:a >= 9"}, scratch).out,
            "ratio:a:int,count(b=c):int\n9,1\n10,2\n");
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
  // Without --data it finds them beside its folder, where the build copied
  // them (an installed program: where they are installed).
  const tooltest::ToolRun plain = RunTool({"demo"}, scratch);
  EXPECT_EQ(plain.status, 0);
  const std::size_t plainFirst = plain.out.find('\n');
  ASSERT_NE(plainFirst, std::string::npos);
  const std::filesystem::path program(TMPTBL_TOOL);
  EXPECT_EQ(plain.out.substr(0, plainFirst),
            "Sample files in " +
                (program.parent_path().parent_path() / "share" / "tmptbl" / "examples").string());
  EXPECT_EQ(plain.out.substr(plainFirst), run.out.substr(first));
}

}  // namespace
