// TypeGuess: the values of a column and the type they leave, as a table;
// the first type of int, float, date, time, timestamp that reads every value
// back as it was, else text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "type_inference.h"

namespace {

using tbltool::ColumnType;

// Feeds each row's values in turn to a new guess, then compares the type left with the expected
// one. Types widen only where a later one reads every value back: 1 with 2.5 gives float, but 1
// with 9223372036854775808 gives text.
TEST(TypeGuess, TheFirstTypeThatEveryValueFits) {
  HostTestScope host;
  struct Case {
    const char* name;
    // Seen in this order. Empty texts leave the guess unchanged: 1, "", 2 stays int, and a row of
    // nothing else ends as text.
    std::vector<const char*> values;
    // A date followed by a timestamp expects timestamp, while a time and a date share no type but
    // text.
    ColumnType type;
  } cases[] = {
      {"no value", {}, ColumnType::kText},
      {"only empty texts", {"", ""}, ColumnType::kText},
      {"integers", {"1", "-20", "+3", "0", "9223372036854775807"}, ColumnType::kInt},
      {"an empty text tells nothing", {"1", "", "2"}, ColumnType::kInt},
      {"integers and a decimal", {"1", "2.5", "-3"}, ColumnType::kFloat},
      {"decimals of every shape", {".5", "1.", "1e5", "-2.5E-3", "0.0"}, ColumnType::kFloat},
      {"the words a float writes", {"1.5", "inf", "-inf", "nan"}, ColumnType::kFloat},
      {"other words are text", {"1.5", "NaN"}, ColumnType::kText},
      {"infinity spelled out", {"Infinity"}, ColumnType::kText},
      {"a leading zero keeps the digits", {"02134", "10001"}, ColumnType::kText},
      {"a padded decimal", {"1.5", "00.5"}, ColumnType::kText},
      {"zero and a decimal zero", {"0", "0.5", "-0"}, ColumnType::kFloat},
      {"an integer beyond 64 bits", {"1", "9223372036854775808"}, ColumnType::kText},
      {"a number beyond a double", {"1.5", "1e400"}, ColumnType::kText},
      {"dates", {"2024-02-29", "1999-12-31"}, ColumnType::kDate},
      {"a date that is none", {"2024-02-29", "2023-02-29"}, ColumnType::kText},
      {"dates and timestamps", {"2024-02-29", "2024-03-01T10:00:00Z"}, ColumnType::kTimestamp},
      {"timestamps", {"2024-02-29 13:45:00", "2024-02-29T13:45:00+0200"}, ColumnType::kTimestamp},
      {"times", {"13:45", "08:00:00.5", "23:59:59Z"}, ColumnType::kTime},
      {"times and dates", {"13:45:00", "2024-02-29"}, ColumnType::kText},
      {"a year-month interval stays text", {"1-06"}, ColumnType::kText},
      {"text", {"1", "apple"}, ColumnType::kText},
      {"text first", {"apple", "1"}, ColumnType::kText},
      {"spaces", {" 1"}, ColumnType::kText},
      {"thousands separators", {"1,000"}, ColumnType::kText},
  };
  for (const Case& c : cases) {
    // The expectation below is one line for all rows, so a failure needs the row's name to be
    // traced.
    SCOPED_TRACE(c.name);
    // Declared inside the loop because a guess gathers what it has seen; one row's values must not
    // narrow the next row's type.
    tbltool::TypeGuess guess;
    for (const char* v : c.values) guess.See(v);
    // EXPECT rather than ASSERT, so the rows after a mismatch still run.
    EXPECT_EQ(guess.Result(), c.type);
  }
}

}  // namespace
