// UTC offsets: read off a value, a value moved to UTC (times wrap around
// midnight, timestamps change their date across months, years and leap
// days, and refuse to leave the years 0001 to 9999), and a column watched
// for offsets that differ.
#include <gtest/gtest.h>

#include <string>

#include "KySqlDataTesting.h"
#include "time_offsets.h"
#include "tools/csv_rows.h"

namespace {

using tbltool::ColumnType;

TEST(TimeOffsets, ConvertToUtc) {
  HostTestScope host;
  struct Case {
    ColumnType type;
    const char* text;
    const char* utc;  // "": refused, the value unchanged
  } cases[] = {
      {ColumnType::kTime, "13:45:00", "13:45:00"},  // no offset: left
      {ColumnType::kTime, "13:45:00.25+02:00", "11:45:00.25+00:00"},
      {ColumnType::kTime, "01:00:00+02:00", "23:00:00+00:00"},
      {ColumnType::kTime, "23:30:00-01:00", "00:30:00+00:00"},
      {ColumnType::kTime, "12:00:00-00:00", "12:00:00+00:00"},
      {ColumnType::kTimestamp, "2024-02-29 13:45:00+05:30", "2024-02-29 08:15:00+00:00"},
      {ColumnType::kTimestamp, "2024-03-01 01:00:00+02:00", "2024-02-29 23:00:00+00:00"},
      {ColumnType::kTimestamp, "2023-03-01 01:00:00+02:00", "2023-02-28 23:00:00+00:00"},
      {ColumnType::kTimestamp, "2023-12-31 23:30:00.5-01:00", "2024-01-01 00:30:00.5+00:00"},
      {ColumnType::kTimestamp, "1970-01-01 00:00:00+14:00", "1969-12-31 10:00:00+00:00"},
      {ColumnType::kTimestamp, "2024-06-01 12:00:00", "2024-06-01 12:00:00"},
      {ColumnType::kTimestamp, "0001-01-01 00:30:00+01:00", ""},
      {ColumnType::kTimestamp, "9999-12-31 23:30:00-01:00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tbltool::ValuePtr value = tbltool::NewValue(c.type);
    ASSERT_EQ(tbltool::ReadValue(c.type, value.get(), c.text, std::string(c.text).size()), eTovTrue);
    const bool converted = tbltool::ConvertToUtc(value.get(), c.type);
    EXPECT_EQ(converted, *c.utc != '\0');
    EXPECT_EQ(tooltest::FormOf(value.get()), converted ? c.utc : c.text);
  }
}

TEST(TimeOffsets, ReadAndWatched) {
  HostTestScope host;
  const auto offset = [](const char* text) {
    tbltool::ValuePtr value = tbltool::NewValue(ColumnType::kTime);
    tbltool::ReadValue(ColumnType::kTime, value.get(), text, std::string(text).size());
    return tbltool::OffsetOf(*value, ColumnType::kTime);
  };
  EXPECT_EQ(offset("10:00:00-05:30").seconds, -19800);
  EXPECT_EQ(offset("10:00:00-05:30").Text(), "-05:30");
  EXPECT_EQ(offset("10:00:00+14:00").Text(), "+14:00");
  EXPECT_FALSE(offset("10:00:00").present);
  EXPECT_EQ(offset("10:00:00").Text(), "none");
  EXPECT_EQ(offset("10:00:00-00:00"), offset("10:00:00+00:00"));
  // Said once, when a second offset comes; values without one tell nothing.
  tbltool::OffsetWatch watch;
  EXPECT_FALSE(watch.See(offset("10:00:00")));
  EXPECT_FALSE(watch.See(offset("10:00:00+02:00")));
  EXPECT_FALSE(watch.See(offset("11:00:00")));
  EXPECT_FALSE(watch.See(offset("12:00:00+02:00")));
  EXPECT_TRUE(watch.See(offset("12:00:00Z")));
  EXPECT_FALSE(watch.See(offset("12:00:00-01:00")));
  EXPECT_EQ(watch.first().Text(), "+02:00");
  EXPECT_EQ(watch.other().Text(), "+00:00");
}

}  // namespace
