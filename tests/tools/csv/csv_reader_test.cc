// The CSV reader in the program: physical line numbers over large files read
// in blocks, values read into reused host values, random tables written with
// random quoting and read back (with a typed header, and with a plain one
// whose rows go through the sample), the types a header leaves open, the
// reading options, and the faults of headers, options and empty lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "KySqlDataText.h"
#include "csv_reader.h"
#include "csv_writer.h"
#include "tools/csv_rows.h"
#include "tools/scratch_folder.h"

namespace {

using tbltool::ColumnSpec;
using tbltool::CsvReader;

using tooltest::CollectRows;
using tooltest::CsvField;

// Random rows of int, text and date columns written with random quoting and
// line ends read back as the same values, each row on the line it began.
TEST(CsvReader, RandomTablesReadBack) {
  HostTestScope host;
  std::mt19937 rng(301);
  const char* pieces[] = {"a", "B", ",", "\"", "\n", "\r\n", " ", "é", "\xF0\x9F\x98\x80", "x"};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "seed 301, round " << round);
    // Odd rounds: a plain header, the types inferred from the rows (and the
    // rows read from the sample). The text forms are the same either way.
    std::string file = round % 2 == 0 ? "n:int,t:text,d:date\n" : "n,t,d\n";
    std::int64_t line = 2;
    std::vector<std::vector<std::string>> want;
    std::vector<std::int64_t> wantLines;
    const int rows = static_cast<int>(rng() % 50);
    for (int r = 0; r < rows; ++r) {
      const bool nullN = rng() % 5 == 0, nullT = rng() % 5 == 0, nullD = rng() % 5 == 0;
      const std::string n = std::to_string(static_cast<std::int64_t>(rng()) - (1 << 30));
      std::string t;
      for (int k = static_cast<int>(rng() % 6); k > 0; --k) t += pieces[rng() % 10];
      const std::string d = "20" + std::to_string(10 + rng() % 90) + "-0" +
                            std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10);
      file += CsvField(n, nullN, rng() % 4 == 0) + "," + CsvField(t, nullT, rng() % 4 == 0) + "," +
              CsvField(d, nullD, rng() % 4 == 0) + (rng() % 2 != 0 ? "\r\n" : "\n");
      want.push_back({nullN ? "\\N" : n, nullT ? "\\N" : t, nullD ? "\\N" : d});
      wantLines.push_back(line);
      if (!nullT) {
        for (std::size_t k = 0; k < t.size(); ++k) {
          if (t[k] == '\n' || (t[k] == '\r' && (k + 1 == t.size() || t[k + 1] != '\n'))) ++line;
        }
      }
      ++line;
    }
    CsvReader reader;
    CollectRows got;
    ASSERT_TRUE(reader.ReadBuffer("random.csv", file.data(), file.size(), got))
        << reader.error().Format() << "\n" << file;
    EXPECT_EQ(got.rows, want);
    EXPECT_EQ(got.lines, wantLines);
    EXPECT_EQ(reader.rows(), want.size());
  }
}

// A file of several blocks, rows spanning the block ends and quoted fields
// holding line breaks: a bad value near the end is reported on its physical
// line, and so is malformed quoting.
TEST(CsvReader, LinesCountAcrossBlocks) {
  tooltest::ScratchFolder scratch("tmptbl_csv_reader_test");
  std::string body = "id:int,note\n";
  std::int64_t line = 2;
  for (int k = 0; body.size() < 3 * CsvReader::kBlockBytes; ++k) {
    if (k % 7 == 0) {
      body += std::to_string(k) + ",\"two\r\nlines, " + std::string(k % 50, 'x') + "\"\r\n";
      line += 2;
    } else {
      body += std::to_string(k) + "," + std::string(k % 80, 'y') + "\n";
      line += 1;
    }
  }
  struct Case {
    const char* name;
    std::string tail;
    std::int64_t line;
    const char* message;
  } cases[] = {
      {"bad int", "12x,z\n", line, "column 'id': \"12x\" is not an int"},
      {"after a quoted break", "1,\"a\nb\"\n2x,z\n", line + 2, "column 'id'"},
      {"text after a closing quote", "1,\"a\nb\"c\n", line + 1, "malformed quoting"},
      {"unterminated", "1,\"a\nb\n", line, "a quoted field is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.File("big.csv", body + c.tail);
    HostTestScope host;
    CsvReader reader;
    CollectRows got;
    EXPECT_FALSE(reader.Read(path, got));
    EXPECT_EQ(reader.error().Format().rfind(path + ":" + std::to_string(c.line) + ": " + c.message, 0), 0u)
        << reader.error().Format();
  }
}

// Values are reused from row to row: once the longest text is read, texts
// (NULL and empty ones among them) and numbers take no memory at all.
class CountAllocations : public tbltool::CsvHandler {
 public:
  explicit CountAllocations(HostTestScope& host) : host_(host) {}
  bool OnHeader(const std::vector<ColumnSpec>&, std::string*) override { return true; }
  bool OnRow(const CTovIRow&, std::int64_t, std::string*) override {
    if (++rows == 1) host_.ResetCounts();
    return true;
  }
  int rows = 0;

 private:
  HostTestScope& host_;
};

TEST(CsvReader, RowsReuseTheirValues) {
  HostTestScope host;
  std::string file = "n:int,t:text,b:bits,f:float\n1,the longest text of all,0101,1.5\n";
  for (int k = 0; k < 5000; ++k) {
    const std::string text = k % 20 == 10 ? "\"\"" : std::string(static_cast<std::size_t>(k % 20), 'a');
    file += std::to_string(k * 7919) + "," + text + (k % 3 == 0 ? ",," : ",1,") +
            (k % 7 == 0 ? "" : std::to_string(k) + ".25") + "\n";
  }
  CsvReader reader;
  CountAllocations handler(host);
  ASSERT_TRUE(reader.ReadBuffer("reuse.csv", file.data(), file.size(), handler));
  EXPECT_EQ(handler.rows, 5001);
  // Bit strings take a block per value; texts and numbers none.
  EXPECT_EQ(host.Calls(HostOp::kMalloc), 5000 - (5000 + 2) / 3);
}

// What the reader does with a file from elsewhere: a header without types
// (each inferred from the first rows, the rows read once the types are
// known), a partly typed header, a name holding a colon.
TEST(CsvReader, InfersTheTypesAHeaderLeavesOpen) {
  HostTestScope host;
  const std::string file =
      "id,price,day,at,when,name,zip,note:text,ratio:a:int\n"
      "1,2.5,2024-02-29,08:00,2024-02-29T08:00:00Z,Ada,02134,x,3\n"
      "2,\"\",2024-03-01,09:30:00,2024-03-01,,10001,,\n"
      "\"3\",-1,,,,\"\",,\"\",-4\n";
  CsvReader reader;
  CollectRows got;
  ASSERT_TRUE(reader.ReadBuffer("plain.csv", file.data(), file.size(), got)) << reader.error().Format();
  std::vector<std::string> header;
  for (const ColumnSpec& c : got.columns) {
    header.push_back(tbltool::HeaderField(c) + (c.inferred ? " (inferred)" : ""));
  }
  EXPECT_EQ(header, (std::vector<std::string>{
                        "id:int (inferred)", "price:float (inferred)", "day:date (inferred)",
                        "at:time (inferred)", "when:timestamp (inferred)", "name:text (inferred)",
                        "zip:text (inferred)", "note:text", "ratio:a:int"}));
  EXPECT_TRUE(reader.headerTyped());
  // A quoted empty field in a column inferred as a number is NULL; in a text
  // column the empty text.
  EXPECT_EQ(got.rows, (tooltest::Rows{
                          {"1", "2.5", "2024-02-29", "08:00:00", "2024-02-29 08:00:00+00:00", "Ada",
                           "02134", "x", "3"},
                          {"2", "\\N", "2024-03-01", "09:30:00", "2024-03-01 00:00:00", "\\N",
                           "10001", "\\N", "\\N"},
                          {"3", "-1", "\\N", "\\N", "\\N", "", "\\N", "", "-4"}}));
  EXPECT_EQ(got.lines, (std::vector<std::int64_t>{2, 3, 4}));
  const std::string plain = "a,b\n1,x\n";
  ASSERT_TRUE(reader.ReadBuffer("plain.csv", plain.data(), plain.size(), got));
  EXPECT_FALSE(reader.headerTyped());
}

// The first 20,000 rows decide; a value after them that does not fit is bad
// input on its line, naming the inferred type and the ways to another.
TEST(CsvReader, TheSampleDecides) {
  HostTestScope host;
  std::string file = "n,t\n";
  for (int k = 0; k < 19999; ++k) file += std::to_string(k) + ",x\n";
  for (const bool inSample : {true, false}) {
    SCOPED_TRACE(inSample ? "in the sample" : "after it");
    const std::string bytes = file + (inSample ? "" : "1,y\n") + "2.5,z\n";
    CsvReader reader;
    CollectRows got;
    const bool read = reader.ReadBuffer("many.csv", bytes.data(), bytes.size(), got);
    EXPECT_EQ(read, inSample) << reader.error().Format();
    if (inSample) {
      EXPECT_EQ(got.columns[0].type, tbltool::ColumnType::kFloat);
      EXPECT_EQ(got.rows.size(), 20000u);
    } else {
      EXPECT_EQ(reader.error().Format(),
                "many.csv:20002: column 'n': \"2.5\" is not an int (int was inferred from the "
                "first 20,000 rows; --type 'n=text' or --all-text reads the column as text)");
      EXPECT_EQ(got.rows.size(), 20000u);
    }
  }
}

// What the reading options choose: types by name or number (over a
// header's), none inferred, a delimiter, no header.
TEST(CsvReader, OptionsChooseHowAFileIsRead) {
  HostTestScope host;
  struct Case {
    const char* name;
    tbltool::ReadOptions options;
    std::string bytes;
    std::string header;  // typed, as HeaderField writes it
    tooltest::Rows rows;
  } cases[] = {
      {"a type by name", {',', true, false, {{"n", tbltool::ColumnType::kFloat}}}, "n,t\n1,x\n",
       "n:float,t:text", {{"1", "x"}}},
      {"a type by number, over the header's",
       {',', true, false, {{"1", tbltool::ColumnType::kText}}}, "n:int,t\n01,x\n",
       "n:text,t:text", {{"01", "x"}}},
      {"a name wins over a number", {',', true, false, {{"2", tbltool::ColumnType::kInt}}},
       "a,2\n1,5\n", "a:int,2:int", {{"1", "5"}}},
      {"all text", {',', true, true, {}}, "n,t:int\n1,2\n", "n:text,t:int", {{"1", "2"}}},
      {"semicolons", {';', true, false, {}}, "n;t\n1;a,b\n", "n:int,t:text", {{"1", "a,b"}}},
      {"tabs, quoted", {'\t', true, false, {}}, "n\tt\n1\t\"a\tb\"\n", "n:int,t:text",
       {{"1", "a\tb"}}},
      {"no header", {',', false, false, {}}, "1,x\n2,y\n", "c1:int,c2:text", {{"1", "x"}, {"2", "y"}}},
      {"no header, a type chosen", {',', false, false, {{"c2", tbltool::ColumnType::kInt}}},
       "1,7\n", "c1:int,c2:int", {{"1", "7"}}},
      {"no header, one column, empty lines first", {',', false, false, {}}, "\n\n5\n\n6\n",
       "c1:int", {{"\\N"}, {"\\N"}, {"5"}, {"\\N"}, {"6"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvReader reader(c.options);
    CollectRows got;
    ASSERT_TRUE(reader.ReadBuffer("options.csv", c.bytes.data(), c.bytes.size(), got))
        << reader.error().Format();
    std::string header;
    for (const ColumnSpec& column : got.columns) {
      if (!header.empty()) header += ',';
      header += tbltool::HeaderField(column);
    }
    EXPECT_EQ(header, c.header);
    EXPECT_EQ(got.rows, c.rows);
  }
}

// Faults the options and the header bring: each with its line (0: about an
// option) and message.
TEST(CsvReader, HeaderAndOptionFaults) {
  HostTestScope host;
  struct Case {
    const char* name;
    tbltool::ReadOptions options;
    std::string bytes;
    std::int64_t line;
    bool aboutOption;
    std::string message;
  } cases[] = {
      {"a type for no column", {',', true, false, {{"x", tbltool::ColumnType::kInt}}},
       "n,t\n1,x\n", 0, true, "--type x=int: no column 'x' (the columns: n, t, or 1 to 2)"},
      {"a number past the columns", {',', true, false, {{"3", tbltool::ColumnType::kInt}}},
       "n,t\n1,x\n", 0, true, "--type 3=int: no column '3' (the columns: n, t, or 1 to 2)"},
      {"two columns of one name", {}, "a:int,b,a:text\n", 1, false,
       "columns 1 and 3 are both named 'a' (a column's name must be its own)"},
      {"no header and no rows", {',', false, false, {}}, "", 1, false,
       "no rows (without a header line, the first row gives the columns)"},
      {"no header, empty lines before a wide row", {',', false, false, {}}, "\n1,2\n", 1, false,
       "an empty line (a row of one NULL field) before a row of 2 fields"},
      {"no header, a longer row", {',', false, false, {}}, "1,2\n3,4,5\n", 2, false,
       "more fields than the first row's 2"},
      {"an empty line between rows", {}, "a,b\n1,x\n\n2,y\n", 3, false,
       "an empty line (a row of one NULL field), the header has 2 columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvReader reader(c.options);
    CollectRows got;
    EXPECT_FALSE(reader.ReadBuffer("faults.csv", c.bytes.data(), c.bytes.size(), got));
    EXPECT_EQ(reader.error().line, c.line);
    EXPECT_EQ(reader.error().aboutOption, c.aboutOption);
    EXPECT_EQ(reader.error().message, c.message);
  }
}

// Empty lines at the end of a wider file are no rows; in a file of one
// column each is a row of NULL, as the writer writes one.
TEST(CsvReader, EmptyLinesAtTheEnd) {
  HostTestScope host;
  const std::string wide = "a,b\n1,x\r\n\r\n\n";
  const std::string narrow = "a\n1\n\n\n";
  CsvReader reader;
  CollectRows got;
  ASSERT_TRUE(reader.ReadBuffer("wide.csv", wide.data(), wide.size(), got)) << reader.error().Format();
  EXPECT_EQ(got.rows, (tooltest::Rows{{"1", "x"}}));
  CollectRows one;
  ASSERT_TRUE(reader.ReadBuffer("narrow.csv", narrow.data(), narrow.size(), one));
  EXPECT_EQ(one.rows, (tooltest::Rows{{"1"}, {"\\N"}, {"\\N"}}));
}

// A column of times whose values have different offsets is noted once;
// with --utc each value with an offset is read as UTC.
TEST(CsvReader, OffsetsNotedOnceAndConverted) {
  HostTestScope host;
  const std::string file =
      "t,ts,u\n10:00+02:00,2024-01-01T00:30:00+01:00,08:00\n11:00Z,2024-01-01,09:00+01:00\n"
      "12:00-01:00,2024-01-02T00:00:00+01:00,\n";
  CsvReader reader;
  CollectRows got;
  ASSERT_TRUE(reader.ReadBuffer("zones.csv", file.data(), file.size(), got));
  EXPECT_EQ(reader.notes(), (std::vector<std::string>{
                                "zones.csv:3: column 't' holds times of different UTC offsets "
                                "(+02:00 and +00:00); the library compares times of day without "
                                "their offsets: --utc converts them to UTC while loading"}));
  CsvReader utc(tbltool::ReadOptions{',', true, false, {}, true});
  CollectRows converted;
  ASSERT_TRUE(utc.ReadBuffer("zones.csv", file.data(), file.size(), converted));
  EXPECT_EQ(utc.notes(), std::vector<std::string>{});
  EXPECT_EQ(converted.rows, (tooltest::Rows{
                                {"08:00:00+00:00", "2023-12-31 23:30:00+00:00", "08:00:00"},
                                {"11:00:00+00:00", "2024-01-01 00:00:00", "08:00:00+00:00"},
                                {"13:00:00+00:00", "2024-01-01 23:00:00+00:00", "\\N"}}));
}

// A header the writer writes reads back with the same columns: names with
// spaces or tabs at their ends (read trimmed, so written trimmed), a first
// name that begins with a byte order mark (quoted, so that the mark is not
// the file's), names holding commas, quotes and colons; typed and plain.
TEST(CsvWriter, HeadersReadBackAsWritten) {
  HostTestScope host;
  struct Case {
    const char* name;
    std::vector<std::string> header;  // as the first file holds it
    std::vector<std::string> names;   // the columns read from it
  } cases[] = {
      {"spaces at the ends", {"a ", " b:int", "\tc\t"}, {"a", "b", "c"}},
      {"a byte order mark inside the first name", {"\xEF\xBB\xBF\xEF\xBB\xBFx", "y"}, {"\xEF\xBB\xBFx", "y"}},
      {"commas, quotes and colons", {"\"p,q\"", "\"r\"\"s\"", "ratio:a:int"}, {"p,q", "r\"s", "ratio:a"}},
  };
  for (const Case& c : cases) {
    for (bool typedHeader : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (typedHeader ? ", typed header" : ", plain header"));
      std::string file;
      for (std::size_t k = 0; k < c.header.size(); ++k) file += (k == 0 ? "" : ",") + c.header[k];
      file += "\n";
      for (std::size_t k = 0; k < c.header.size(); ++k) file += (k == 0 ? "1" : ",2");
      file += "\n";
      CsvReader first;
      CollectRows read;
      ASSERT_TRUE(first.ReadBuffer("first.csv", file.data(), file.size(), read)) << first.error().Format();
      ASSERT_EQ(read.columns.size(), c.names.size());
      for (std::size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(read.columns[k].name, c.names[k]);
      std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
      ASSERT_NE(out, nullptr);
      {
        tbltool::CsvWriter writer(out.get(), typedHeader);
        writer.Header(read.columns);
        ASSERT_TRUE(writer.Flush());
      }
      std::string written;
      std::rewind(out.get());
      char block[4096];
      for (std::size_t n; (n = std::fread(block, 1, sizeof block, out.get())) > 0;) written.append(block, n);
      CsvReader second;
      CollectRows back;
      ASSERT_TRUE(second.ReadBuffer("second.csv", written.data(), written.size(), back))
          << second.error().Format() << "\n" << written;
      ASSERT_EQ(back.columns.size(), read.columns.size());
      for (std::size_t k = 0; k < back.columns.size(); ++k) {
        EXPECT_EQ(back.columns[k].name, read.columns[k].name);
        if (typedHeader) {
          EXPECT_EQ(back.columns[k].type, read.columns[k].type);
        }
      }
    }
  }
}

}  // namespace
