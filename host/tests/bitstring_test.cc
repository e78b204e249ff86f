// CTovBitString's bits: their order in bytes (first bit in the most
// significant bit of byte 0), getBits' capacity and cleared unused bits,
// setBits from any bit offset, forced bit lengths.
#include <gtest/gtest.h>

#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "host_test_util.h"

namespace {

using hosttest::B;
using hosttest::Bytes;

Bytes BitsOf(const CTovBitString& v) { return Bytes(v.Bytes(), v.Bytes() + (v.bitLength() + 7) / 8); }

TEST(BitString, BitOrderInBytes) {
  HostTestScope host;
  EXPECT_EQ(BitsOf(CTovBitString("101")), B({0xA0}));
  EXPECT_EQ(BitsOf(CTovBitString("1000000001")), B({0x80, 0x40}));
  EXPECT_EQ(BitsOf(CTovBitString("\xFF\xFF", 12)), B({0xFF, 0xF0}));  // unused bits cleared
  EXPECT_EQ(CTovBitString("10").bitLength(), 2u);
  EXPECT_EQ(CTovBitString("").isNull(), eTovFalse);
  EXPECT_EQ(CTovBitString("").Bytes(), nullptr);
  EXPECT_EQ(CTovBitString("012").isNull(), eTovTrue);  // not a bit
  EXPECT_EQ(CTovBitString(static_cast<const char*>(nullptr)).isNull(), eTovTrue);
  EXPECT_EQ(CTovBitString(nullptr, 3).isNull(), eTovTrue);
  EXPECT_EQ(CTovBitString(nullptr, 0).isNull(), eTovFalse);  // empty needs no bytes
}

TEST(BitString, GetBitsClearsUnusedBitsAndHonoursCapacity) {
  HostTestScope host;
  CTovBitString v("1111111111");
  unsigned char out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  TovULong count = 99;
  EXPECT_EQ(v.getBits(out, 9, &count), eTovFalse);  // 10 bits do not fit in 9
  EXPECT_EQ(count, 99u);
  EXPECT_EQ(out[0], 0xFF);
  ASSERT_EQ(v.getBits(out, 10, &count), eTovTrue);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(Bytes(out, out + 4), B({0xFF, 0xC0, 0xFF, 0xFF}));  // last byte's unused bits 0
  EXPECT_EQ(v.getBits(nullptr, 10, &count), eTovFalse);
  EXPECT_EQ(v.getBits(out, 10, nullptr), eTovFalse);
  CTovBitString null;
  EXPECT_EQ(null.getBits(out, 100, &count), eTovFalse);
  EXPECT_EQ(null.bitLength(), 0u);
  CTovBitString empty("");
  ASSERT_EQ(empty.getBits(out, 0, &count), eTovTrue);
  EXPECT_EQ(count, 0u);
}

TEST(BitString, SetBitsFromAnyOffset) {
  HostTestScope host;
  const unsigned char source[] = {0b10110011, 0b01011100, 0b11110000};
  struct Case {
    TovULong start, count;
    const char* want;
  } cases[] = {
      {0, 8, "10110011"},  {0, 3, "101"},         {1, 7, "0110011"},      {3, 10, "1001101011"},
      {5, 14, "01101011100111"}, {8, 16, "0101110011110000"}, {7, 1, "1"}, {23, 1, "0"},
      {4, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
    CTovBitString v("1");
    TovULong work = c.start;
    ASSERT_EQ(v.setBits(source, c.count, &work), eTovTrue);
    EXPECT_EQ(work, c.start + c.count);
    CTovBitString want(c.want);
    EXPECT_EQ(v.isEqual(&want), eTovTrue);
    EXPECT_EQ(v.bitLength(), c.count);
  }
  // Reading on from where the last call ended.
  CTovBitString a, b;
  TovULong work = 0;
  ASSERT_EQ(a.setBits(source, 5, &work), eTovTrue);
  ASSERT_EQ(b.setBits(source, 6, &work), eTovTrue);
  CTovBitString wantB("011010");
  EXPECT_EQ(b.isEqual(&wantB), eTovTrue);
  EXPECT_EQ(work, 11u);

  CTovBitString v("11");
  work = 0;
  EXPECT_EQ(v.setBits(nullptr, 3, &work), eTovFalse);
  EXPECT_EQ(v.setBits(source, 3, nullptr), eTovFalse);
  work = 0xFFFFFFF0;
  EXPECT_EQ(v.setBits(source, 0x20, &work), eTovFalse);  // the work word would wrap
  EXPECT_EQ(BitsOf(v), B({0xC0}));
}

TEST(BitString, ForcedBitLength) {
  HostTestScope host;
  CTovBitString v("101");
  HostForceBitLength(v, 1);
  EXPECT_EQ(v.bitLength(), 1u);
  unsigned char out[1];
  TovULong count;
  EXPECT_EQ(v.getBits(out, v.bitLength(), &count), eTovFalse);  // the real bits do not fit
  std::unique_ptr<CTovBitString> copy(v.duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->bitLength(), 1u);
  HostForceBitLength(v, 100000);
  EXPECT_EQ(v.bitLength(), 100000u);
  EXPECT_EQ(v.packValueSize(), 6u);  // the packed form is the real one
}

TEST(BitString, AssignmentCopiesBits) {
  HostTestScope host;
  CTovBitString a("1100110011"), b("1");
  b = a;
  EXPECT_EQ(b.isEqual(&a), eTovTrue);
  EXPECT_NE(b.Bytes(), a.Bytes());
  const CTovBitString& same = b;
  b = same;
  EXPECT_EQ(b.isEqual(&a), eTovTrue);
  CTovBitString c("0");
  host.FailAllocationAfter(0);
  c = a;  // without memory: unchanged
  CTovBitString zero("0");
  EXPECT_EQ(c.isEqual(&zero), eTovTrue);
}

}  // namespace
