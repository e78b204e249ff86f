// The text forms of values: what each form reads as and is written as, the
// forms refused (value unchanged), round trips of random doubles and random
// text, and the text value's block reused from one read to the next.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "KySqlDataText.h"

namespace {

// A new null value of the type a short name gives.
std::unique_ptr<CTovData> Make(const std::string& type) {
  // The names are those in the case tables below. An unlisted name fails the test and yields null,
  // and callers dereference the result at once, so a new type needs its line here before a table
  // may use it.
  if (type == "int") return std::make_unique<CTovInteger>();
  if (type == "float") return std::make_unique<CTovDouble>();
  if (type == "text") return std::make_unique<CTovChar>();
  if (type == "bits") return std::make_unique<CTovBitString>();
  if (type == "date") return std::make_unique<CTovDate>();
  if (type == "time") return std::make_unique<CTovTime>();
  if (type == "timestamp") return std::make_unique<CTovTimestamp>();
  if (type == "ym") return std::make_unique<CTovYM>();
  if (type == "dt") return std::make_unique<CTovDT>();
  ADD_FAILURE() << "no type " << type;
  return nullptr;
}

// Asks twice: a null buffer of capacity 0 yields only the length, then a buffer of exactly that
// length takes the text. The string holds the form with no terminator counted. A null value and an
// empty text both come out as "", so callers that must tell them apart ask isNull.
std::string Form(const CTovData& value) {
  const std::size_t n = TovValueToText(&value, nullptr, 0);
  std::string out(n, '\0');
  EXPECT_EQ(TovValueToText(&value, out.data(), out.size()), n);
  return out;
}

// Folds two answers into false: eTovFalse for a refused form and eTovUnknown for missing memory. A
// test that cares which one it got calls TovValueFromText itself.
bool Read(CTovData& value, const std::string& text) {
  return TovValueFromText(&value, text.data(), text.size()) == eTovTrue;
}

TEST(ValueText, EachFormReadsAndWritesBack) {
  HostTestScope host;
  struct Case {
    const char* type;
    const char* in;
    const char* out;  // null: written as read
  } cases[] = {
      {"int", "0", nullptr},
      {"int", "-42", nullptr},
      {"int", "+42", "42"},
      {"int", "9223372036854775807", nullptr},
      {"int", "-9223372036854775808", nullptr},
      {"float", "0.1", nullptr},
      {"float", "-0", nullptr},
      {"float", "1e+300", nullptr},
      {"float", "1E300", "1e+300"},
      {"float", "+1.50", "1.5"},
      {"float", "5", nullptr},
      {"float", "4.9406564584124654e-324", "5e-324"},
      {"float", "inf", nullptr},
      {"float", "-infinity", "-inf"},
      {"float", "nan", nullptr},
      {"text", "", nullptr},
      {"text", "a, \"quoted\"\nline", nullptr},
      {"text", "Grüße € \xF0\x9F\x98\x80", nullptr},
      {"bits", "", nullptr},
      {"bits", "0110", nullptr},
      {"bits", "101010101", nullptr},
      {"date", "2024-02-29", nullptr},
      {"date", "0001-01-01", nullptr},
      {"date", "9999-12-31", nullptr},
      {"time", "00:00:00", nullptr},
      {"time", "23:59:59.999999", nullptr},
      {"time", "13:45:00.250", "13:45:00.25"},
      {"time", "13:45:00+02:00", nullptr},
      {"time", "13:45:00.5-14:00", nullptr},
      {"time", "13:45:00-00:00", "13:45:00+00:00"},
      {"timestamp", "2024-02-29 13:45:00.25-05:30", nullptr},
      {"timestamp", "1970-01-01 00:00:00", nullptr},
      {"ym", "1-06", nullptr},
      {"ym", "-1-06", nullptr},
      {"ym", "0-00", nullptr},
      {"ym", "-0-00", "0-00"},
      {"ym", "P1Y6M", "1-06"},
      {"ym", "-P18M", "-1-06"},
      {"ym", "P2Y", "2-00"},
      {"ym", "357913941-02", nullptr},  // the largest magnitude, 0xFFFFFFFE months
      {"dt", "3 04:05:06.5", nullptr},
      {"dt", "-0 00:00:01", nullptr},
      {"dt", "-0 00:00:00", "0 00:00:00"},
      {"dt", "P3DT4H5M6.5S", "3 04:05:06.5"},
      {"dt", "-PT90S", "-0 00:01:30"},
      {"dt", "PT36H", "1 12:00:00"},
      {"dt", "P1D", "1 00:00:00"},
      {"dt", "9999 23:59:59.999999", nullptr},
      {"dt", "104249991374 07:36:32", nullptr},  // 2^53 seconds, the most read
  };
  // The largest rows sit exactly on their limits: 357913941 * 12 + 2 = 4294967294 months, and
  // 104249991374 days * 86400 + 27392 seconds = 9007199254740992 = 2^53.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " \"" << c.in << "\"");
    auto value = Make(c.type);
    ASSERT_TRUE(Read(*value, c.in));
    // The empty text and the empty bit string are values, so reading "" into them must clear the
    // null state.
    EXPECT_NE(value->isNull(), eTovTrue);
    const std::string written = Form(*value);
    EXPECT_EQ(written, c.out != nullptr ? c.out : c.in);
    // What is written must be a fixed point: "P1Y6M" is written as "1-06", which must read as an
    // equal value and be written as "1-06" again.
    auto again = Make(c.type);
    ASSERT_TRUE(Read(*again, written));
    // The nan row relies on isEqual holding between two NaNs, which the language's == does not.
    EXPECT_EQ(again->isEqual(value.get()), eTovTrue);
    // Comparing the text as well catches what isEqual passes over: 0.0 and -0.0 are equal values,
    // but "-0" has to stay "-0".
    EXPECT_EQ(Form(*again), written);
  }
}

TEST(ValueText, RefusedFormsLeaveTheValue) {
  HostTestScope host;
  struct Case {
    const char* type;
    // A std::string, unlike the other fields, because one row carries a zero byte inside its three
    // bytes and a plain pointer would end there.
    std::string in;
    const char* before;  // what the value holds first
  } cases[] = {
      {"int", "", "7"},
      {"int", "12x", "7"},
      {"int", " 1", "7"},
      {"int", "1 ", "7"},
      {"int", "1.0", "7"},
      {"int", "+", "7"},
      {"int", "+-1", "7"},
      {"int", "--1", "7"},
      {"int", "9223372036854775808", "7"},
      {"int", "-9223372036854775809", "7"},
      {"int", "99999999999999999999999", "7"},
      {"float", "", "1.5"},
      {"float", "1.5.2", "1.5"},
      {"float", "1e999", "1.5"},
      {"float", "0x10", "1.5"},
      {"float", "++1", "1.5"},
      {"float", "1,5", "1.5"},
      {"text", "\xC3", "kept"},                  // cut short
      {"text", "\xC0\xAF", "kept"},              // overlong
      {"text", "\xE0\x80\xAF", "kept"},          // overlong
      {"text", "\xED\xA0\x80", "kept"},          // a surrogate
      {"text", "\xF4\x90\x80\x80", "kept"},      // past U+10FFFF
      {"text", "\x80", "kept"},                  // a continuation alone
      {"text", "abcdefgh\xFF", "kept"},          // after an ASCII word
      {"text", std::string("a\0b", 3), "kept"},
      {"bits", "012", "1"},
      {"bits", " 1", "1"},
      {"date", "2023-02-29", "2000-01-01"},
      {"date", "2023-13-01", "2000-01-01"},
      {"date", "0000-01-01", "2000-01-01"},
      {"date", "23-01-01", "2000-01-01"},
      {"date", "2023-1-01", "2000-01-01"},
      {"date", "2023-01-01 ", "2000-01-01"},
      {"time", "24:00:00", "01:00:00"},
      {"time", "12:60:00", "01:00:00"},
      {"time", "12:00:60", "01:00:00"},
      {"time", "12:00", "01:00:00"},
      {"time", "12:00:00.", "01:00:00"},
      {"time", "12:00:00.1234567", "01:00:00"},
      {"time", "12:00:00+14:01", "01:00:00"},
      {"time", "12:00:00+2:00", "01:00:00"},
      {"time", "12:00:00Z", "01:00:00"},
      {"timestamp", "2024-02-29T13:45:00", "2000-01-01 00:00:00"},
      {"timestamp", "2024-02-30 13:45:00", "2000-01-01 00:00:00"},
      {"timestamp", "2024-02-29", "2000-01-01 00:00:00"},
      {"ym", "1-12", "0-01"},
      {"ym", "1-6", "0-01"},
      {"ym", "1", "0-01"},
      {"ym", "P", "0-01"},
      {"ym", "P1D", "0-01"},
      {"ym", "357913941-03", "0-01"},  // 0xFFFFFFFF months: no magnitude may be that
      {"ym", "P4294967295M", "0-01"},
      {"dt", "3 24:00:00", "0 00:00:01"},
      {"dt", "04:05:06", "0 00:00:01"},
      {"dt", "P", "0 00:00:01"},
      {"dt", "PT", "0 00:00:01"},
      {"dt", "P1M", "0 00:00:01"},
      {"dt", "P1DT", "0 00:00:01"},
      {"dt", "PT1.5M", "0 00:00:01"},
      {"dt", "P-1D", "0 00:00:01"},
      {"dt", "P9007199254740993S", "0 00:00:01"},  // not exact in a double
      {"dt", "104249991374 07:36:33", "0 00:00:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " \"" << c.in << "\"");
    auto value = Make(c.type);
    // Each starting value is given in the form it is written in, since the last check compares
    // that text directly. It is never null, so a read that cleared the value before refusing would
    // show.
    ASSERT_TRUE(Read(*value, c.before));
    EXPECT_FALSE(Read(*value, c.in));
    EXPECT_EQ(Form(*value), c.before);
  }
}

TEST(ValueText, NullAndMissingValuesHaveNoForm) {
  HostTestScope host;
  CTovInteger null;
  // Seven x's and the terminator, so the buffer can be compared as a string afterwards and a write
  // to any of them shows.
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(TovValueToText(&null, buffer, sizeof buffer), 0u);
  EXPECT_EQ(TovValueToText(nullptr, buffer, sizeof buffer), 0u);
  EXPECT_EQ(TovValueFromText(nullptr, "1", 1), eTovFalse);
  // A null text pointer is refused even when the value is good and the length is not zero.
  EXPECT_EQ(TovValueFromText(&null, nullptr, 1), eTovFalse);
  EXPECT_EQ(std::string(buffer), "xxxxxxx");
  CTovUnusable unusable;
  EXPECT_EQ(TovValueFromText(&unusable, "1", 1), eTovFalse);
}

TEST(ValueText, ShortBufferGetsTheLengthAndNothingWritten) {
  HostTestScope host;
  for (const char* type : {"int", "text", "bits", "timestamp"}) {
    SCOPED_TRACE(type);
    auto value = Make(type);
    // These inputs are already in written form, so in.size() is also the length TovValueToText
    // must answer. For the text that counts UTF-8 bytes: five characters, six bytes.
    const std::string in = std::string(type) == "int"         ? "-1234567"
                           : std::string(type) == "bits"      ? "0101010"
                           : std::string(type) == "timestamp" ? "2024-02-29 13:45:00"
                                                              : "h\xC3\xA9llo";
    ASSERT_TRUE(Read(*value, in));
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    // One byte short: for "-1234567" the capacity is 7 and the answer 8. Unlike TovPackedSortKey,
    // which fills the bytes that fit, the text form is written whole or not at all.
    EXPECT_EQ(TovValueToText(value.get(), buffer, in.size() - 1), in.size());
    EXPECT_EQ(buffer[0], '#');
  }
}

// Random bit patterns as doubles: the written form reads back to the same
// bits (every NaN to the one quiet NaN), and -0 stays -0.
TEST(ValueText, DoublesRoundTripExactly) {
  HostTestScope host;
  // A fixed seed gives the same patterns on each run, so a failing one, traced in hex, comes up
  // again.
  std::mt19937_64 rng(301);
  CTovDouble value, back;
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t bits = rng();
    const double d = std::bit_cast<double>(bits);
    SCOPED_TRACE(testing::Message() << std::hex << bits);
    ASSERT_EQ(value.setDouble(d), eTovTrue);
    const std::string written = Form(value);
    ASSERT_TRUE(Read(back, written)) << written;
    // The sign and payload bits of a NaN are lost in "nan", so only its being a NaN can be
    // compared.
    if (std::isnan(d)) {
      EXPECT_EQ(written, "nan");
      EXPECT_TRUE(std::isnan(back.getValue()));
    } else {
      // Compared as bits, because as numbers 0.0 and -0.0 would pass for each other.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(back.getValue()), bits) << written;
    }
  }
}

// Random scalars of every UTF-8 length, as text: read into UTF-16 and
// written back, the same bytes; the units are those the scalars give.
TEST(ValueText, TextRoundTripsThroughUtf16) {
  HostTestScope host;
  std::mt19937 rng(7);
  // Starts at 1 because a zero byte inside a text is refused.
  std::uniform_int_distribution<std::uint32_t> scalar(1, 0x10FFFF);
  CTovChar value;
  for (int k = 0; k < 2000; ++k) {
    std::string utf8;
    std::u16string want;
    const int length = static_cast<int>(rng() % 12);
    for (int j = 0; j < length; ++j) {
      // About 94 percent of the scalar range lies above U+FFFF, so a uniform draw alone would
      // yield almost only four-byte forms. Taking a third from ASCII mixes the lengths within one
      // text.
      std::uint32_t s = rng() % 3 == 0 ? 1 + rng() % 0x7F : scalar(rng);
      // Surrogates are not scalars and their UTF-8 bytes are refused, so a draw in that range
      // becomes an ASCII letter.
      if (s >= 0xD800 && s <= 0xDFFF) s = 'x';
      if (s < 0x80) {
        utf8 += static_cast<char>(s);
      } else if (s < 0x800) {
        // U+00E9 as an example: 0xE9 >> 6 is 3, giving C3, and the low six bits are 0x29, giving
        // A9.
        utf8 += static_cast<char>(0xC0 | (s >> 6));
        utf8 += static_cast<char>(0x80 | (s & 0x3F));
      } else if (s < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (s >> 12));
        utf8 += static_cast<char>(0x80 | ((s >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (s & 0x3F));
      } else {
        utf8 += static_cast<char>(0xF0 | (s >> 18));
        utf8 += static_cast<char>(0x80 | ((s >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((s >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (s & 0x3F));
      }
      if (s < 0x10000) {
        want += static_cast<char16_t>(s);
      } else {
        // U+1F600 as an example: less 0x10000 it is 0xF600, whose upper bits 0x3D give D83D and
        // whose low ten bits 0x200 give DE00.
        want += static_cast<char16_t>(0xD800 + ((s - 0x10000) >> 10));
        want += static_cast<char16_t>(0xDC00 + ((s - 0x10000) & 0x3FF));
      }
    }
    SCOPED_TRACE(testing::Message() << "case " << k);
    ASSERT_TRUE(Read(value, utf8));
    EXPECT_EQ(std::u16string(value.Text().c_str()), want);
    // Size is in bytes and counts the terminator, except that a text with no units has size 0.
    EXPECT_EQ(value.Text().Size(), want.empty() ? 0u : (want.size() + 1) * 2);
    EXPECT_EQ(Form(value), utf8);
  }
}

// A text value read row after row keeps its block while the texts fit it
// (the empty text too), and keeps its collation; with no memory for a longer
// text it is unchanged and the answer says that memory was missing.
TEST(ValueText, TextValueReusesItsBlock) {
  HostTestScope host;
  CTovChar value(u"", kTovCollationCaseInsensitive, eTovImplicit);
  ASSERT_TRUE(Read(value, "a longer text"));
  // The first read has taken a block for 13 units. Counting starts after it, so the loop must get
  // by on that block alone.
  host.ResetCounts();
  // The empty text comes midway on purpose: the texts after it must still find the block.
  // CTovUcStr::assign gives its block back for an empty text, so the value's read cannot simply
  // behave like it.
  for (const char* text : {"short", "a longer text", "", "x", "a longer tex"}) {
    ASSERT_TRUE(Read(value, text));
    EXPECT_EQ(Form(value), text);
  }
  EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
  EXPECT_EQ(value.CollIdent(), kTovCollationCaseInsensitive);
  EXPECT_EQ(value.Coercibility(), eTovImplicit);

  host.FailAllocationAfter(0);
  const std::string longer(100, 'x');
  // Called directly because Read would not tell eTovUnknown from eTovFalse.
  EXPECT_EQ(TovValueFromText(&value, longer.data(), longer.size()), eTovUnknown);
  EXPECT_EQ(Form(value), "a longer tex");
  CTovBitString bits;
  // An armed failure fires once and the read above used it up, so it is armed again.
  host.FailAllocationAfter(0);
  EXPECT_EQ(TovValueFromText(&bits, "0101", 4), eTovUnknown);
  EXPECT_EQ(bits.isNull(), eTovTrue);
  host.Disarm();
  ASSERT_TRUE(Read(value, ""));
  EXPECT_EQ(value.isNull(), eTovFalse);
  EXPECT_EQ(value.Text().Size(), 0u);
}

// A time or timestamp's written fraction is the shortest one that reads
// back the same, for every microsecond count of a second.
TEST(ValueText, FractionsToTheMicrosecond) {
  HostTestScope host;
  CTovTime time, back;
  CTovDT dt, dtBack;
  // Visits 1004 counts from 0 to 999991. The step shares no factor with 10, so the last digits
  // keep changing.
  for (std::uint32_t micros = 0; micros < 1000000; micros += 997) {
    SCOPED_TRACE(micros);
    // Adding 1000000 keeps the leading zeros: 9970 becomes "1009970", then "009970", and without
    // its trailing zero "00997". A count of 0 leaves nothing, and then the point is dropped too.
    std::string frac = std::to_string(1000000 + micros).substr(1);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    const std::string form = "23:59:59" + (frac.empty() ? "" : "." + frac);
    ASSERT_TRUE(Read(time, form));
    EXPECT_EQ(Form(time), form);
    ASSERT_TRUE(Read(back, Form(time)));
    EXPECT_EQ(back.getTimeOfDay(), time.getTimeOfDay());
    // With 12345 days the magnitude passes 10^9 seconds, where neighbouring doubles lie about
    // 1.2e-7 apart, so single microseconds must still come through.
    const std::string dtForm = "-12345 " + form;
    ASSERT_TRUE(Read(dt, dtForm));
    EXPECT_EQ(Form(dt), dtForm);
    ASSERT_TRUE(Read(dtBack, Form(dt)));
    EXPECT_EQ(dtBack.getMagnitude(), dt.getMagnitude());
  }
}

}  // namespace
