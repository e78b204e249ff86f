// The packed forms of every value type: round trips (null included), the
// exact bytes and lengths the header's table gives (odd lengths among them),
// the typed form behind a type code, short buffers, forms no value writes,
// and forced pack sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "host_test_util.h"

namespace {

using hosttest::Append;
using hosttest::B;
using hosttest::Bytes;
using hosttest::Pack;
using hosttest::Unpack;
using hosttest::Value;

// Pins the packed bytes of the value types by driving tables of named cases through the shared
// Pack and Unpack helpers. Samples() supplies a factory for a filled value and one for a fresh
// target, and the round-trip, null, short-buffer and bufferless tests loop over it, while the
// exact-byte, length and refusal tests carry their own tables. Pack checks the announced size
// against the bytes written, and Unpack offers a capacity of exactly the bytes given. A target is
// judged unchanged by packing it before and after and comparing the bytes, which also covers
// components that isEqual might pass over.
struct Sample {
  const char* name;
  std::function<Value()> make;   // the value to pack
  std::function<Value()> empty;  // a fresh value of its type to unpack into
};

// T is named by the caller and Args are deduced by value. The lambda copies the arguments, so a
// factory outlives the locals of Samples() that were passed to it and can be called repeatedly,
// each call giving a new object owned by its Value. A text literal is stored as a pointer, which
// stays valid because literals live for the whole program.
template <typename T, typename... Args>
std::function<Value()> Make(Args... args) {
  return [=] { return Value(new T(args...)); };
}

// A non-null CTovUnusable: only its packed form gives one.
Value PresentUnusable(TovLong code) {
  Value v(new CTovUnusable(code));
  // The form is a lone lead byte, so it carries no type code: the code is the one given to the
  // constructor, and unpacking only switches the value from null to present.
  EXPECT_EQ(Unpack(*v, B({0x01})), eTovTrue);
  return v;
}

// Number arguments are spelled with exact types because Make stores and forwards them as deduced.
// A plain 0 would reach the constructor as an int variable, no longer as a literal, and could
// select or convert differently.
std::vector<Sample> Samples() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  CTovDate date(2024, 2, 29);
  // Times are seconds since midnight: 45296.25 is 12 * 3600 + 34 * 60 + 56.25, so 12:34:56.25. The
  // fraction is exact in binary.
  CTovTime plain(45296.25);
  CTovTime zoned = hosttest::TimeWithZone(45296.25, 3600, 1);
  return {
      {"integer null", Make<CTovInteger>(), Make<CTovInteger>()},
      {"integer 0", Make<CTovInteger>(std::int64_t{0}), Make<CTovInteger>()},
      {"integer -129", Make<CTovInteger>(std::int64_t{-129}), Make<CTovInteger>()},
      {"integer max", Make<CTovInteger>(std::numeric_limits<std::int64_t>::max()), Make<CTovInteger>()},
      {"integer min", Make<CTovInteger>(std::numeric_limits<std::int64_t>::min()), Make<CTovInteger>()},
      {"double null", Make<CTovDouble>(), Make<CTovDouble>()},
      {"double -0", Make<CTovDouble>(-0.0), Make<CTovDouble>()},
      {"double inf", Make<CTovDouble>(-inf), Make<CTovDouble>()},
      {"double nan", Make<CTovDouble>(nan), Make<CTovDouble>()},
      {"double 0.1", Make<CTovDouble>(0.1), Make<CTovDouble>()},
      {"char null", Make<CTovChar>(), Make<CTovChar>()},
      {"char empty", Make<CTovChar>(u""), Make<CTovChar>()},
      {"char text", Make<CTovChar>(u"Grüße \U0001F600"), Make<CTovChar>()},
      {"bits null", Make<CTovBitString>(), Make<CTovBitString>()},
      {"bits empty", Make<CTovBitString>(""), Make<CTovBitString>()},
      {"bits 9", Make<CTovBitString>("101100111"), Make<CTovBitString>()},
      {"bits 16", Make<CTovBitString>("1111000010100101"), Make<CTovBitString>()},
      {"date null", Make<CTovDate>(), Make<CTovDate>()},
      {"date", Make<CTovDate>(2024, 2, 29), Make<CTovDate>()},
      {"time null", Make<CTovTime>(), Make<CTovTime>()},
      {"time", Make<CTovTime>(plain), Make<CTovTime>()},
      {"time zoned", Make<CTovTime>(zoned), Make<CTovTime>()},
      {"timestamp null", Make<CTovTimestamp>(), Make<CTovTimestamp>()},
      {"timestamp", Make<CTovTimestamp>(date, plain), Make<CTovTimestamp>()},
      {"timestamp zoned", Make<CTovTimestamp>(date, zoned), Make<CTovTimestamp>()},
      {"ym null", Make<CTovYM>(), Make<CTovYM>()},
      {"ym -14", Make<CTovYM>(TovULong{14}, TovULong{1}), Make<CTovYM>()},
      {"ym max", Make<CTovYM>(TovULong{0xFFFFFFFE}, TovULong{0}), Make<CTovYM>()},
      {"dt null", Make<CTovDT>(), Make<CTovDT>()},
      {"dt -1.5", Make<CTovDT>(1.5, TovULong{1}), Make<CTovDT>()},
      {"unusable null", Make<CTovUnusable>(TovLong{-1}), Make<CTovUnusable>(TovLong{-1})},
      {"unusable", [] { return PresentUnusable(-2); }, Make<CTovUnusable>(TovLong{-2})},
  };
}

TEST(PackedForm, EveryTypeRoundTrips) {
  // Declared before any value so that it is destroyed last, after the values of the loop have
  // given their memory back.
  HostTestScope host;
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    Value value = s.make();
    const Bytes bytes = Pack(*value);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0] == 0x00, value->isNull() == eTovTrue);  // the null state leads

    // The target is null at first, so whatever it holds after unpacking came from the bytes. The
    // code of an unusable value is the exception: its factory has to supply it.
    Value back = s.empty();
    std::size_t used = 0;
    ASSERT_EQ(Unpack(*back, bytes, &used), eTovTrue);
    EXPECT_EQ(used, bytes.size());  // self-delimiting
    EXPECT_EQ(back->isNull(), value->isNull());
    // Holds for the null samples and for NaN too: unlike a C++ double, a packed NaN must come back
    // equal to the original.
    EXPECT_EQ(back->isEqual(value.get()), eTovTrue);
    EXPECT_EQ(Pack(*back), bytes);  // zones and every other component came back too
  }
}

// Unpacking a null form over a value that held something makes it null.
TEST(PackedForm, NullFormClearsAValue) {
  HostTestScope host;
  for (const Sample& s : Samples()) {
    Value value = s.make();
    // Null samples are skipped because clearing them would prove nothing.
    if (value->isNull() == eTovTrue) continue;
    SCOPED_TRACE(s.name);
    // One zero byte is the complete null form for every sampled type, with no length or content
    // after it.
    ASSERT_EQ(Unpack(*value, B({0x00})), eTovTrue);
    EXPECT_EQ(value->isNull(), eTovTrue);
    EXPECT_EQ(Pack(*value), B({0x00}));
  }
}

// The lead byte, then the eight bytes of the double as they lie in memory. Append returns a
// reference to the local b, and returning by value copies it before b goes away.
Bytes DoubleForm(double d) {
  Bytes b = B({0x01});
  return Append(b, d);
}

TEST(PackedForm, ExactBytes) {
  HostTestScope host;
  CTovTime noon(43200.0);
  Bytes timeNoZone = B({0x01});
  // Append returns the vector it extended, so push_back adds to the same form. The final zero is
  // the zone flag: no zone follows.
  Append(timeNoZone, 43200.0).push_back(0x00);
  Bytes timeZone = B({0x01});
  // With the flag set, eight bytes of zone offset and a sign byte follow: 19800 seconds is five
  // and a half hours.
  Append(timeZone, 43200.0).push_back(0x01);
  Append(timeZone, 19800.0).push_back(0x00);
  // The year takes four bytes, 2024 being 0x07E8 low byte first, and month and day share two, 93
  // being 0x5D. The time follows without a lead byte of its own.
  Bytes stamp = B({0x01, 0xE8, 0x07, 0x00, 0x00, 0x5D, 0x00});  // 2024, 2 * 32 + 29
  Append(stamp, 43200.0).push_back(0x00);
  Bytes dt = B({0x01});
  // The magnitude stays positive and the sign travels in the last byte, so -90.5 is 90.5 followed
  // by 1.
  Append(dt, 90.5).push_back(0x01);
  struct Case {
    const char* name;
    Value value;
    Bytes want;
  };
  // A plain array, since Value can only be moved and an initializer list would have to copy it.
  // For integers the lead byte is the byte count: 128 takes two bytes because 0x80 alone already
  // means -128, and -129 is 0xFF7F, written 7F FF. Bits fill each byte from the top: 101 gives
  // 1010 0000, or 0xA0, and the last two of the ten bits, 01, give 0x40. A NaN loses its sign and
  // payload, so every NaN packs alike.
  Case cases[] = {
      {"integer 0", Value(new CTovInteger(0)), B({0x01, 0x00})},
      {"integer -1", Value(new CTovInteger(-1)), B({0x01, 0xFF})},
      {"integer 127", Value(new CTovInteger(127)), B({0x01, 0x7F})},
      {"integer 128", Value(new CTovInteger(128)), B({0x02, 0x80, 0x00})},
      {"integer -128", Value(new CTovInteger(-128)), B({0x01, 0x80})},
      {"integer -129", Value(new CTovInteger(-129)), B({0x02, 0x7F, 0xFF})},
      {"integer 2^31", Value(new CTovInteger(std::int64_t{1} << 31)),
       B({0x05, 0x00, 0x00, 0x00, 0x80, 0x00})},
      {"integer min", Value(new CTovInteger(std::numeric_limits<std::int64_t>::min())),
       B({0x08, 0, 0, 0, 0, 0, 0, 0, 0x80})},
      {"integer null", Value(new CTovInteger()), B({0x00})},
      {"double 1", Value(new CTovDouble(1.0)), B({0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
      {"double nan is the quiet nan", Value(new CTovDouble(-std::nan("7"))),
       B({0x01, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F})},
      {"char ab", Value(new CTovChar(u"ab")), B({0x01, 0x02, 0x00, 0x61, 0x00, 0x62, 0x00})},
      {"char empty", Value(new CTovChar(u"")), B({0x01, 0x00, 0x00})},
      {"bits 101", Value(new CTovBitString("101")), B({0x01, 0x03, 0, 0, 0, 0xA0})},
      {"bits 10 bits", Value(new CTovBitString("1000000001")), B({0x01, 0x0A, 0, 0, 0, 0x80, 0x40})},
      {"bits empty", Value(new CTovBitString("")), B({0x01, 0, 0, 0, 0})},
      {"date", Value(new CTovDate(2024, 2, 29)), B({0x01, 0xE8, 0x07, 0x00, 0x00, 0x5D, 0x00})},
      {"time", Value(new CTovTime(noon)), timeNoZone},
      {"time zoned", Value(new CTovTime(hosttest::TimeWithZone(43200.0, 19800.0, 0))), timeZone},
      {"timestamp", Value(new CTovTimestamp(CTovDate(2024, 2, 29), noon)), stamp},
      {"ym -14", Value(new CTovYM(14, 1)), B({0x01, 0x0E, 0x00, 0x00, 0x00, 0x01})},
      {"dt -90.5", Value(new CTovDT(90.5, 1)), dt},
      {"double 0.5", Value(new CTovDouble(0.5)), DoubleForm(0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pack(*c.value), c.want);
  }
}

TEST(PackedForm, LengthsIncludeOddOnes) {
  HostTestScope host;
  CTovDate date(1999, 12, 31);
  CTovTime plain(1.0);
  // An offset of zero is still a zone, so this time packs to 19 bytes (1 + 8 + 1 + 8 + 1) and not
  // to the 10 of a time without one.
  CTovTime zoned = hosttest::TimeWithZone(1.0, 0.0, 0);
  struct Case {
    const char* name;
    Value value;
    TovULong want;
  } cases[] = {
      {"null", Value(new CTovDate()), 1},
      {"integer 5", Value(new CTovInteger(5)), 2},
      {"integer 300", Value(new CTovInteger(300)), 3},
      {"double", Value(new CTovDouble(2.0)), 9},
      {"char of 3", Value(new CTovChar(u"abc")), 9},
      {"bits of 17", Value(new CTovBitString("10101010101010101")), 8},
      {"date", Value(new CTovDate(date)), 7},
      {"time", Value(new CTovTime(plain)), 10},
      {"time zoned", Value(new CTovTime(zoned)), 19},
      {"timestamp", Value(new CTovTimestamp(date, plain)), 16},
      {"timestamp zoned", Value(new CTovTimestamp(date, zoned)), 25},
      {"ym", Value(new CTovYM(1, 0)), 6},
      {"dt", Value(new CTovDT(1.0, 0)), 10},
      {"unusable", PresentUnusable(0), 1},
  };
  // Counts the odd lengths in the table, eight as it stands, so that an edit which drops too many
  // of them is noticed.
  int odd = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value->packValueSize(), c.want);
    EXPECT_EQ(Pack(*c.value).size(), c.want);
    odd += c.want % 2;
  }
  EXPECT_GE(odd, 5);  // the stored row's padding path needs odd ones
}

// packSize / packTo / unpackFrom: a little-endian type code, then the value.
TEST(PackedForm, TypedFormCarriesTheTypeCode) {
  HostTestScope host;
  CTovYM ym(7, 0);
  ASSERT_EQ(ym.packSize(), 4 + ym.packValueSize());
  unsigned char buffer[16];
  CTovObjPack pack;
  pack.setBuffer(buffer, sizeof buffer);
  // Ten bytes: four for the type code 8, then the value form of six, which is the lead byte, the
  // months 7 in four bytes and the sign.
  ASSERT_EQ(ym.packTo(pack), 10u);
  EXPECT_EQ(Bytes(buffer, buffer + 10), B({0x08, 0, 0, 0, 0x01, 0x07, 0, 0, 0, 0x00}));

  CTovYM back;
  // Setting the buffer again takes the pack back to its start; otherwise reading would go on
  // behind the bytes just written. The capacity is now the form's exact length.
  pack.setBuffer(buffer, 10);
  ASSERT_EQ(back.unpackFrom(pack), eTovTrue);
  EXPECT_EQ(back.isEqual(&ym), eTovTrue);

  CTovDate other(2000, 1, 1);  // another type refuses the form and keeps its value
  pack.setBuffer(buffer, 10);
  EXPECT_EQ(other.unpackFrom(pack), eTovFalse);
  EXPECT_EQ(other.Year(), 2000);

  CTovUnusable minusTwo(-2);  // negative codes travel as two's complement
  pack.setBuffer(buffer, sizeof buffer);
  // Four bytes of code and one lead byte, which is zero because a newly constructed CTovUnusable
  // is null.
  ASSERT_EQ(minusTwo.packTo(pack), 5u);
  EXPECT_EQ(Bytes(buffer, buffer + 5), B({0xFE, 0xFF, 0xFF, 0xFF, 0x00}));
}

// A buffer one byte short: the write fails (0) and the read fails (false)
// with the target unchanged.
TEST(PackedForm, ShortBuffersFail) {
  HostTestScope host;
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    Value value = s.make();
    const TovULong size = value->packValueSize();
    Bytes buffer(size);
    CTovObjPack pack;
    // Every form has at least its lead byte, so size - 1 cannot wrap; for a null value it leaves a
    // capacity of zero.
    pack.setBuffer(buffer.data(), size - 1);
    EXPECT_EQ(value->packValueTo(pack), 0u);

    const Bytes full = Pack(*value);
    // Forms of one byte, the nulls and the present unusable, have nothing left to read once
    // shortened, so only longer ones go on.
    if (full.size() < 2) continue;
    // The target already holds a value, so a read that cleared it before finding the form too
    // short would show in the second packing.
    Value target = s.make();
    const Bytes before = Pack(*target);
    EXPECT_EQ(Unpack(*target, Bytes(full.begin(), full.end() - 1)), eTovFalse);
    EXPECT_EQ(Pack(*target), before);
  }
}

// Forms that no value writes are refused, and the target keeps its value.
TEST(PackedForm, RefusesFormsNoValueWrites) {
  HostTestScope host;
  Bytes dtNaN = B({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});  // null marker
  Bytes dtNegative = B({0x01});
  // A negative interval is written as a positive magnitude with sign 1, so a minus inside the
  // double itself is never a written form.
  Append(dtNegative, -1.0).push_back(0x00);
  Bytes dtInf = B({0x01});
  Append(dtInf, std::numeric_limits<double>::infinity()).push_back(0x00);
  Bytes timeDay = B({0x01});
  // One day has 86400 seconds, so the time of day has to stay below that number.
  Append(timeDay, 86400.0).push_back(0x00);
  Bytes timeFlag = B({0x01});
  Append(timeFlag, 10.0).push_back(0x02);
  Bytes timeZone = B({0x01});
  Append(timeZone, 10.0).push_back(0x01);
  // The limit is 14 * 3600 = 50400 seconds, and this offset passes it by half a second.
  Append(timeZone, 50400.5).push_back(0x00);
  // The day word 0x21 is 1 * 32 + 1, January 1, so the year alone is at fault.
  Bytes stampDate = B({0x01, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00});  // year 0
  Append(stampDate, 10.0).push_back(0x00);
  // Each form breaks one rule and is otherwise long enough, so that the refusal does not come from
  // a short buffer; the empty buffer is the intended exception. In the day words, 0x5E is 2 * 32 +
  // 30, February 30, and 0x01A1 is 13 * 32 + 1, the first day of month 13. In the bit form 0xA1 is
  // 1010 0001: three bits are used, so the low five must be zero, and the last one is not.
  struct Case {
    const char* name;
    std::function<Value()> target;
    Bytes form;
  } cases[] = {
      {"lead byte 2", Make<CTovDouble>(1.0), B({0x02, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"integer of 9 bytes", Make<CTovInteger>(std::int64_t{5}), B({0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"char lone high surrogate", Make<CTovChar>(u"keep"), B({0x01, 0x01, 0x00, 0x00, 0xD8})},
      {"char lone low surrogate", Make<CTovChar>(u"keep"), B({0x01, 0x01, 0x00, 0x00, 0xDC})},
      {"char pair reversed", Make<CTovChar>(u"keep"), B({0x01, 0x02, 0x00, 0x00, 0xDC, 0x00, 0xD8})},
      {"char zero unit", Make<CTovChar>(u"keep"), B({0x01, 0x02, 0x00, 0x61, 0x00, 0x00, 0x00})},
      {"bits unused bit set", Make<CTovBitString>("11"), B({0x01, 0x03, 0, 0, 0, 0xA1})},
      {"date marker word", Make<CTovDate>(2000, 1, 1), B({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x00})},
      {"date February 30", Make<CTovDate>(2000, 1, 1), B({0x01, 0xD0, 0x07, 0x00, 0x00, 0x5E, 0x00})},
      {"date month 13", Make<CTovDate>(2000, 1, 1), B({0x01, 0xD0, 0x07, 0x00, 0x00, 0xA1, 0x01})},
      {"ym marker magnitude", Make<CTovYM>(TovULong{3}, TovULong{0}), B({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00})},
      {"ym sign 2", Make<CTovYM>(TovULong{3}, TovULong{0}), B({0x01, 0x01, 0x00, 0x00, 0x00, 0x02})},
      {"dt null marker NaN", Make<CTovDT>(2.0, TovULong{0}), dtNaN},
      {"dt negative", Make<CTovDT>(2.0, TovULong{0}), dtNegative},
      {"dt infinite", Make<CTovDT>(2.0, TovULong{0}), dtInf},
      {"time 86400", Make<CTovTime>(5.0), timeDay},
      {"time zone flag 2", Make<CTovTime>(5.0), timeFlag},
      {"time zone beyond 14 hours", Make<CTovTime>(5.0), timeZone},
      {"timestamp year 0", Make<CTovTimestamp>(CTovDate(2000, 1, 1), CTovTime(1.0)), stampDate},
      {"unusable lead 2", Make<CTovUnusable>(TovLong{0}), B({0x02})},
      {"empty buffer", Make<CTovInteger>(std::int64_t{5}), Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value target = c.target();
    const Bytes before = Pack(*target);
    EXPECT_EQ(Unpack(*target, c.form), eTovFalse);
    EXPECT_EQ(Pack(*target), before);
  }
}

// A pack that was never given a buffer reads and writes nothing.
TEST(PackedForm, PackWithoutBuffer) {
  HostTestScope host;
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    Value value = s.make();
    const Bytes before = Pack(*value);
    CTovObjPack pack;
    // Zero can only mean failure here, since even a null value would write one byte.
    EXPECT_EQ(value->packValueTo(pack), 0u);
    EXPECT_EQ(value->packTo(pack), 0u);
    EXPECT_EQ(value->unpackValueFrom(pack), eTovFalse);
    EXPECT_EQ(value->unpackFrom(pack), eTovFalse);
    EXPECT_EQ(Pack(*value), before);
  }
}

TEST(PackedForm, LongerIntegerFormIsRead) {
  HostTestScope host;
  CTovInteger v;
  // The reader takes -2 in four bytes though one is enough, while the writer picks the shortest
  // width. Such a form keeps its value on a round trip but not its bytes.
  ASSERT_EQ(Unpack(v, B({0x04, 0xFE, 0xFF, 0xFF, 0xFF})), eTovTrue);
  EXPECT_EQ(v.getValue(), -2);
  EXPECT_EQ(Pack(v), B({0x01, 0xFE}));
}

TEST(PackedForm, TextBeyondTheCountFieldCannotBePacked) {
  HostTestScope host;
  // The count of units is a two-byte field, so 65535 is the most it can state. The value itself
  // still holds the longer text and is not null.
  std::u16string text(70000, u'x');
  CTovChar v(text.c_str());
  ASSERT_EQ(v.isNull(), eTovFalse);
  // The size is answered all the same, 3 + 140000 bytes, so a caller learns of the failure only
  // from the zero that packValueTo returns.
  EXPECT_EQ(v.packValueSize(), 3u + 2 * 70000);
  Bytes buffer(v.packValueSize());
  CTovObjPack pack;
  pack.setBuffer(buffer.data(), buffer.size());
  EXPECT_EQ(v.packValueTo(pack), 0u);
}

// A forced pack size changes the answer only; copies report it, assignments
// keep it, and the bytes written are the real ones.
TEST(PackedForm, ForcedPackSize) {
  HostTestScope host;
  CTovInteger v(300);
  HostForcePackValueSize(v, 70001);
  EXPECT_EQ(v.packValueSize(), 70001u);
  EXPECT_EQ(v.packSize(), 70005u);
  unsigned char buffer[8];
  CTovObjPack pack;
  pack.setBuffer(buffer, sizeof buffer);
  // 300 needs its lead byte and two more, which fit the eight-byte buffer despite the forced
  // answer. The Pack helper cannot be used here because it demands that both sizes agree.
  EXPECT_EQ(v.packValueTo(pack), 3u);

  std::unique_ptr<CTovInteger> copy(v.duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->packValueSize(), 70001u);
  CTovInteger other(1);
  // The copy now holds 1, whose real form has two bytes, yet it goes on answering with the forced
  // size.
  ASSERT_EQ(copy->assign(&other), eTovTrue);
  EXPECT_EQ(copy->packValueSize(), 70001u);
  other = v;  // assignment takes the value, not the forced size
  EXPECT_EQ(other.packValueSize(), 3u);
  // Adding the four bytes of the type code would wrap to 3 in 32 bits, which could pass for a real
  // length.
  HostForcePackValueSize(v, 0xFFFFFFFF);
  EXPECT_EQ(v.packSize(), 0u);  // the typed size would not fit: none
}

}  // namespace
