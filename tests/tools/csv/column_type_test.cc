// Column types: the names a header gives, the ISO 8601 forms of times and
// timestamps read as the host's, the shapes of numbers, and what a refused
// field is told.
#include <gtest/gtest.h>

#include <string>

#include "KySqlDataTesting.h"
#include "column_type.h"
#include "tools/csv_rows.h"

namespace {

using tbltool::ColumnSpec;
using tbltool::ColumnType;

// Blanks around a name are dropped and case is ignored, but a blank inside is kept: " Text_Ci " is
// known, while "in t" is refused and not joined into "int".
TEST(ColumnType, NamesInAnyCaseAndSpaced) {
  struct Case {
    const char* name;
    bool known;
    ColumnType type;
  } cases[] = {
      {"int", true, ColumnType::kInt},          {"INT", true, ColumnType::kInt},
      {" Text_Ci ", true, ColumnType::kTextCi}, {"\ttimestamp", true, ColumnType::kTimestamp},
      {"Dt", true, ColumnType::kDt},            {"ints", false, ColumnType::kInt},
      {"", false, ColumnType::kInt},            {"in t", false, ColumnType::kInt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnType type = ColumnType::kInt;
    EXPECT_EQ(tbltool::ParseColumnType(c.name, &type), c.known);
    // A refused row carries kInt only to fill the field, so what the parser leaves in its output
    // after a refusal is not pinned here.
    if (c.known) {
      EXPECT_EQ(type, c.type);
    }
  }
}

// Each form read, then written back in the host's form ("" for a refusal).
TEST(ColumnType, IsoFormsReadAsTheHosts) {
  // Declared before the loop, the scope outlives every value made in it, so each one is released
  // before the scope ends and checks for leaks.
  HostTestScope host;
  struct Case {
    ColumnType type;
    const char* text;
    // The written form is the full one: missing seconds come back as ":00", "Z" as "+00:00", and a
    // short zone is filled out, so "13:45+01" gives "13:45:00+01:00".
    const char* written;
  } cases[] = {
      {ColumnType::kTime, "13:45:00", "13:45:00"},
      {ColumnType::kTime, "13:45", "13:45:00"},
      {ColumnType::kTime, "13:45Z", "13:45:00+00:00"},
      {ColumnType::kTime, "13:45:00z", "13:45:00+00:00"},
      {ColumnType::kTime, "13:45:00.25+0200", "13:45:00.25+02:00"},
      {ColumnType::kTime, "13:45:00-0530", "13:45:00-05:30"},
      {ColumnType::kTime, "13:45+01", "13:45:00+01:00"},
      {ColumnType::kTime, "13:45:00+02:00", "13:45:00+02:00"},
      {ColumnType::kTime, "13:45:00+1430", ""},  // beyond 14 hours
      {ColumnType::kTime, "13:45:00+2", ""},
      {ColumnType::kTime, "13:4", ""},
      {ColumnType::kTime, "24:00:00", ""},
      {ColumnType::kTime, "13:45:00 Z", ""},
      {ColumnType::kTimestamp, "2024-02-29 13:45:00", "2024-02-29 13:45:00"},
      {ColumnType::kTimestamp, "2024-02-29T13:45:00Z", "2024-02-29 13:45:00+00:00"},
      {ColumnType::kTimestamp, "2024-02-29t13:45", "2024-02-29 13:45:00"},
      {ColumnType::kTimestamp, "2024-02-29T13:45:00.000001-0800", "2024-02-29 13:45:00.000001-08:00"},
      {ColumnType::kTimestamp, "2024-02-29", "2024-02-29 00:00:00"},
      {ColumnType::kTimestamp, "2024-02-29X13:45:00", ""},
      {ColumnType::kTimestamp, "2023-02-29T13:45:00", ""},
      {ColumnType::kTimestamp, "2024-02-29T", ""},
      {ColumnType::kDate, "2024-02-29", "2024-02-29"},
      {ColumnType::kDate, "2024-02-29T00:00:00", ""},
      {ColumnType::kInt, "+42", "42"},
      {ColumnType::kFloat, "1E5", "1e+05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tbltool::ValuePtr value = tbltool::NewValue(c.type);
    // The value is handed on below, so a null one ends the whole test here, not just this row.
    ASSERT_NE(value, nullptr);
    const ETovBoolean read = tbltool::ReadValue(c.type, value.get(), c.text, std::string(c.text).size());
    EXPECT_EQ(read, *c.written != '\0' ? eTovTrue : eTovFalse);
    if (read == eTovTrue) {
      // Only an accepted field is written back; what a refused read leaves in the value is not
      // checked.
      EXPECT_EQ(tooltest::FormOf(value.get()), c.written);
    }
  }
}

// The form is judged by spelling, not by size: "1e400" counts as a decimal although no double
// holds it, and "007" as an integer. Digits may be missing on one side of the point ("1.", "-.5")
// but not on both.
TEST(ColumnType, NumberShapes) {
  using tbltool::NumberForm;
  struct Case {
    const char* text;
    NumberForm form;
  } cases[] = {
      {"0", NumberForm::kInteger},   {"-12", NumberForm::kInteger}, {"+7", NumberForm::kInteger},
      {"007", NumberForm::kInteger}, {"1.5", NumberForm::kDecimal}, {"-.5", NumberForm::kDecimal},
      {"1.", NumberForm::kDecimal},  {"1e400", NumberForm::kDecimal}, {"2E-3", NumberForm::kDecimal},
      {"", NumberForm::kNone},       {"-", NumberForm::kNone},       {".", NumberForm::kNone},
      {"1e", NumberForm::kNone},     {"1e+", NumberForm::kNone},     {"inf", NumberForm::kNone},
      {"1,000", NumberForm::kNone},  {" 1", NumberForm::kNone},      {"0x10", NumberForm::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(tbltool::NumberFormOf(c.text), c.form) << c.text;
}

// The reason has to come from the column and the text alone. Twenty nines are a well-formed
// integer above 9223372036854775807, hence "out of range", while "1.5" has the wrong shape for an
// int. "-1e-400" is out of range by being too close to zero.
TEST(ColumnType, RefusalsSayWhy) {
  struct Case {
    ColumnType type;
    const char* text;
    const char* message;
  } cases[] = {
      {ColumnType::kFloat, "1e400", "column 'x': \"1e400\" is out of range for float"},
      {ColumnType::kFloat, "-1e-400", "column 'x': \"-1e-400\" is out of range for float"},
      {ColumnType::kFloat, "12x", "column 'x': \"12x\" is not a float"},
      {ColumnType::kInt, "99999999999999999999",
       "column 'x': \"99999999999999999999\" is out of range for int (64 bits)"},
      {ColumnType::kInt, "1.5", "column 'x': \"1.5\" is not an int"},
      {ColumnType::kDate, "2023-02-29", "column 'x': \"2023-02-29\" is not a date (YYYY-MM-DD)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tbltool::DescribeRefusal(ColumnSpec{"x", c.type}, c.text), c.message);
  }
  // Of the 51 bytes the first 40 are shown, with the dots inside the quotes; the newline falls in
  // the part cut off.
  EXPECT_EQ(tbltool::ShownField(std::string(50, 'a') + "\n"), "\"" + std::string(40, 'a') + "...\"");
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it, so the first byte is shown
  // escaped and the second as the plain "(" it is.
  EXPECT_EQ(tbltool::ShownField("\xC3\x28"), "\"\\xC3(\"");
}

TEST(ColumnType, HeaderFields) {
  // A name holding a colon keeps its type in a plain header too: without
  // it, the part after the colon would read back as a type.
  const ColumnSpec column{"ratio:a", ColumnType::kInt};
  EXPECT_EQ(tbltool::HeaderField(column), "ratio:a:int");
  EXPECT_EQ(tbltool::HeaderField(column, false), "ratio:a:int");
  // With no colon in the name, the plain header drops the type.
  EXPECT_EQ(tbltool::HeaderField(ColumnSpec{"ratio", ColumnType::kInt}, false), "ratio");
}

}  // namespace
