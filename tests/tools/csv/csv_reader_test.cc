// The CSV reader and the table loader in the program: physical line numbers
// over large files read in blocks, values read into reused host values,
// random tables written with random quoting and read back, and every
// failed allocation of a load in turn.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "KySqlDataText.h"
#include "csv_reader.h"
#include "table_loader.h"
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
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(testing::Message() << "seed 301, round " << round);
    std::string file = "n:int,t:text,d:date\n";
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

// Every allocation of a load failing in turn, in both account modes: the
// load fails cleanly (nothing leaks; with codes raised, as missing memory)
// or holds every row.
TEST(TableLoader, EachFailedAllocationIsClean) {
  const std::string file = "n:int,t:text_ci,d:date\n1,Ada,2024-02-29\n2,,\n3,\"x,y\",1999-01-01\n";
  for (bool raise : {true, false}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "raise=" << raise << " n=" << n);
      HostTestScope host(raise);
      host.FailAllocationAfter(n - 1);
      tbltool::LoadResult result;
      std::int64_t rows = -1;
      {
        tbltool::LoadedTable t;
        result = tbltool::LoadTableFromBuffer("faults.csv", file, &t);
        if (result.status == tbltool::LoadStatus::kLoaded) rows = t.table->getRowQty();
      }
      if (result.status == tbltool::LoadStatus::kLoaded) {
        EXPECT_EQ(rows, 3);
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

}  // namespace
