// The stored row format byte by byte, values read back through getColumn,
// updates in place, and the values a table refuses before it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "support/codes.h"
#include "foundation/error_codes.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::MakeTable;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

constexpr std::uint8_t kPoison = 0xA5;  // what memory holds where nothing was written

// Expected bytes of a stored row, little-endian; Skip marks bytes that must
// not have been written (they still hold the poison).
class Bytes {
 public:
  // The value's in-memory bytes are copied as they stand, so the expected rows come out
  // little-endian only on a little-endian machine.
  Bytes& U16(std::uint16_t v) { return Put(&v, 2); }
  Bytes& U32(std::uint32_t v) { return Put(&v, 4); }
  Bytes& F64(double v) { return Put(&v, 8); }
  Bytes& Raw(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) bytes_.push_back(b);
    return *this;
  }
  // A null is written as all-one bytes. How many depends on the class: 8 for a date, 4 for a
  // year-month, 2 for a text slot.
  Bytes& Null(int n) { return Fill(0xFF, n); }
  // Matches memory that still holds the fill HostTestScope gives fresh blocks, so the scope has to
  // be alive before the table takes its storage.
  Bytes& Skip(int n) { return Fill(kPoison, n); }
  // Two bytes a character plus a 2-byte zero at the end: u"ab" yields 6 bytes, which is why a text
  // at 88 ends at 94.
  Bytes& Text(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    return U16(0);
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  // Appends at the end and returns the object, so a chain of calls reads in the order of the row's
  // offsets and each call's width fixes where the next one lands.
  Bytes& Put(const void* p, int n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  Bytes& Fill(std::uint8_t b, int n) {
    bytes_.insert(bytes_.end(), static_cast<std::size_t>(n), b);
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

// Borrowed from the table's implementation; it must not be released here and is gone once the
// table is.
RowDirectory* Directory(CTovTempTable& t) { return TableAccess::Impl(t)->directory; }

// Goes through RowEntryAddress because a directory entry carries the mark in its low bit; the raw
// entry of a marked row would point one byte too far. The row n must exist, as nothing here checks
// it.
const unsigned char* StoredRow(CTovTempTable& t, TovLong n) {
  return RowEntryAddress(RowDirRef(Directory(t), n));
}

// Copies the bytes out so that whole rows can be compared as vectors. The caller picks the length,
// which must stay within what the arena has allocated behind the row.
std::vector<std::uint8_t> RowBytes(CTovTempTable& t, TovLong n, std::size_t length) {
  const unsigned char* row = StoredRow(t, n);
  return std::vector<std::uint8_t>(row, row + length);
}

// Columns: 0 year-month, 1 day-time, 2 date, 3 time, 4 timestamp, 5 text,
// 6 bits, 7 integer. Slots: ym 0, date 8, time 16, timestamp 36, day-time 62,
// text 74, bits 76, integer 84; fixed part 88.
struct AllTypes {
  // Left as constructed, each member is a null value; the tests use such an object for prototypes,
  // for rows of nulls and as the target of reads.
  CTovYM ym;
  CTovDT dt;
  CTovDate date;
  CTovTime time;
  CTovTimestamp ts;
  CTovChar text;
  CTovBitString bits;
  CTovInteger integer;
  // The order here is the column order and not the slot order: day-time is column 1 but its slot,
  // at 62, follows the timestamp. The pointers refer to the members, so the object must outlive
  // every use of the vector.
  std::vector<CTovData*> All() { return {&ym, &dt, &date, &time, &ts, &text, &bits, &integer}; }
};

// Stores three rows, one with values, one of nulls and one whose timestamp has a zone, then
// compares raw memory. Bytes left unwritten are part of the expectation, so a store that touches
// more than its class needs fails here too.
TEST(StoredRow, BytesOfEveryClassNullAndNot) {
  HostTestScope host;
  AllTypes proto;
  ValuePool v;
  CTovTime withZone(3600.25);
  // The second argument is the sign, 1 meaning negative. Magnitude and sign are stored apart, as
  // the F64(3600) and U32(1) of the time slot show.
  ASSERT_EQ(withZone.setZone(3600, 1), eTovTrue);
  CTovTimestamp stamp(CTovDate(1999, 12, 31), CTovTime(86399.5));
  // In column order; the expected bytes below are in slot order.
  std::vector<CTovData*> full = {v.Make<CTovYM>(14u, 1u), v.Make<CTovDT>(90.5, 0u),
                                 v.Make<CTovDate>(2024, 2, 29), &withZone, &stamp,
                                 v.Text(u"ab"), v.Make<CTovBitString>("101010101"), v.Int(300)};
  AllTypes nulls;
  CTovTime zoned(0.125);
  ASSERT_EQ(zoned.setZone(50400, 1), eTovTrue);  // the largest zone, negative
  CTovTimestamp zonedStamp(CTovDate(1, 1, 1), zoned);
  std::vector<CTovData*> withZonedStamp = full;
  withZonedStamp[4] = &zonedStamp;
  TablePtr table = MakeTable(proto.All(), {full, nulls.All(), withZonedStamp});
  ASSERT_TRUE(table);

  Bytes want;
  // Month and day share 16 bits as month * 32 + day: 29 February gives 2 * 32 + 29 = 93. A missing
  // zone is marked by 8 bytes of ones in its magnitude, and the sign word after it stays
  // unwritten. The last part ends at 96 + 3 = 99, so one byte of padding brings the row to 100.
  want.U32(14).U32(1)                                 // 0 year-month -14 months
      .U32(2024).U16(2 * 32 + 29).U16(0)              // 8 date, unused bytes 0
      .F64(3600.25).F64(3600).U32(1)                  // 16 time with zone -1h
      .U32(1999).U16(12 * 32 + 31).F64(86399.5).Null(8).Skip(4)  // 36 timestamp, no zone
      .F64(90.5).U32(0)                               // 62 day-time
      .U16(88)                                        // 74 text at 88
      .U16(94).U16(2).U16(9).Skip(2)                  // 76 bits at 94: 2 bytes, 9 bits
      .U16(96).U16(3)                                 // 84 packed at 96, 3 bytes
      .Text(u"ab")                                    // 88
      .Raw({0xAA, 0x80})                              // 94: 1010 1010 1(000 0000)
      .Raw({2, 0x2C, 0x01}).Skip(1);                  // 96: two bytes of 300, padding
  // The comparison covers the padding byte as well, since want has all 100 bytes of the row.
  EXPECT_EQ(RowBytes(*table, 0, want.bytes().size()), want.bytes());

  Bytes wantNull;
  // The slots keep their places whatever is null, so the fixed part is still 88 bytes. Text and
  // bits add nothing after it; the packed integer does, with a single zero byte and one of
  // padding, for a row of 90.
  wantNull.Null(4).Skip(4)                            // year-month: first word only
      .Null(8)                                        // date
      .Null(8).Skip(12)                               // time: zone not written
      .Null(8).Skip(18)                               // timestamp
      .Null(8).Skip(4)                                // day-time
      .Null(2)                                        // text: no part
      .Null(4).Skip(4)                                // bits: no part
      .U16(88).U16(1)                                 // packed null: one byte
      .Raw({0x00}).Skip(1);
  EXPECT_EQ(RowBytes(*table, 1, wantNull.bytes().size()), wantNull.bytes());

  // A timestamp's zone: magnitude at 14 and sign word at 22 of its slot.
  Bytes wantZoned;
  // 4 + 2 + 8 + 8 + 4 = 26 bytes, the whole timestamp slot from 36 up to 62. With a zone present
  // no byte of it is left unwritten.
  wantZoned.U32(1).U16(1 * 32 + 1).F64(0.125).F64(50400).U32(1);
  const std::vector<std::uint8_t> zonedRow = RowBytes(*table, 2, 88);
  EXPECT_EQ(std::vector<std::uint8_t>(zonedRow.begin() + 36, zonedRow.begin() + 62), wantZoned.bytes());

  // Rows follow each other in the arena, each of even length.
  EXPECT_EQ(StoredRow(*table, 1) - StoredRow(*table, 0), 100);
  // An even address leaves the low bit of the directory entry free for the mark. RowDirAppend
  // clears that bit, so a row at an odd address would be found one byte too early.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(StoredRow(*table, 0)) % 2, 0u);
}

TEST(StoredRow, EveryTypeReadsBack) {
  HostTestScope host;
  AllTypes proto;
  ValuePool v;
  CTovTime withZone(1.5);
  ASSERT_EQ(withZone.setZone(60, 0), eTovTrue);
  // Built from a time that has a zone, so the timestamp must carry the zone through storage as
  // well.
  CTovTimestamp stamp(CTovDate(1, 1, 1), withZone);
  std::vector<CTovData*> full = {v.Make<CTovYM>(7u, 0u), v.Make<CTovDT>(0.25, 1u),
                                 v.Make<CTovDate>(9999, 12, 31), &withZone, &stamp,
                                 v.Text(u"z\u00e9"), v.Make<CTovBitString>("11110000"),
                                 v.Int(-5)};
  AllTypes nulls;
  CTovTime zoned(0.125);
  ASSERT_EQ(zoned.setZone(50400, 1), eTovTrue);  // the largest zone, negative
  CTovTimestamp zonedStamp(CTovDate(1, 1, 1), zoned);
  std::vector<CTovData*> withZonedStamp = full;
  withZonedStamp[4] = &zonedStamp;
  TablePtr table = MakeTable(proto.All(), {full, nulls.All(), withZonedStamp});
  ASSERT_TRUE(table);
  // Absolute counts rows from 0, in the order they were inserted.
  for (TovLong r = 0; r < 2; ++r) {
    ASSERT_EQ(table->Absolute(r), eTovTrue);
    // New targets for each row, so that nothing read from the row before can pass for this one's
    // value.
    AllTypes out;
    std::vector<CTovData*> outs = out.All();
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << k);
      ASSERT_EQ(table->getColumn(k, outs[k]), eTovTrue);
      const CTovData* expected = r == 0 ? full[k] : nulls.All()[k];
      EXPECT_EQ(outs[k]->isNull(), expected->isNull());
      EXPECT_EQ(outs[k]->isEqual(expected), eTovTrue);
    }
    // Zone and bit length are checked by themselves, so the test does not depend on how isEqual
    // treats them.
    if (r == 0) {
      EXPECT_EQ(out.time.hasZone(), eTovTrue);
      EXPECT_EQ(out.time.Zone().getMagnitude(), 60);
      EXPECT_EQ(out.ts.TimePart().hasZone(), eTovTrue);
      EXPECT_EQ(out.bits.bitLength(), 8u);
    }
  }
}

// Compares an empty text with a null one, and a bit string of whole bytes with one that runs a
// single bit into the next. Both decide where the following part starts.
TEST(StoredRow, VariablePartsAndTheirPadding) {
  HostTestScope host;
  CTovChar textProto;
  CTovBitString bitsProto;
  CTovChar empty(u"");  // Size 0: stored as a 2-byte zero
  CTovBitString eight("10000001");
  CTovChar nullText;
  CTovBitString nine("100000011");
  TablePtr table = MakeTable({&textProto, &bitsProto}, {{&empty, &eight}, {&nullText, &nine}});
  ASSERT_TRUE(table);
  // Row 0: text slot 0, bits slot 2, fixed 10; text part at 10 (2 bytes),
  // bits at 12: one byte and a padding byte.
  Bytes row0;
  // The empty text still takes its 2-byte terminator at 10, which moves the bits to 12. Their slot
  // gives offset 12, 1 byte and 8 bits; the padding that makes the row 14 bytes long is not
  // counted in that length.
  row0.U16(10).U16(12).U16(1).U16(8).Skip(2).U16(0).Raw({0x81}).Skip(1);
  EXPECT_EQ(RowBytes(*table, 0, row0.bytes().size()), row0.bytes());
  // Row 1: a null text takes no part; the bits start right at the fixed part.
  Bytes row1;
  // Bits fill each byte from the top, so the ninth of "100000011" becomes 0x80 in a second byte.
  // Two bytes are even already and need no padding.
  row1.Null(2).U16(10).U16(2).U16(9).Skip(2).Raw({0x81, 0x80});
  EXPECT_EQ(RowBytes(*table, 1, row1.bytes().size()), row1.bytes());
  ASSERT_EQ(table->First(), eTovTrue);
  CTovChar out;
  ASSERT_EQ(table->getColumn(0, &out), eTovTrue);
  // Empty and null have to stay distinct: the empty text has a real offset in its slot, the null
  // one 0xFFFF.
  EXPECT_EQ(out.isNull(), eTovFalse);
  EXPECT_EQ(out.Text().Size(), 0u);
}

TEST(StoredRow, DoublesNeverReadAsMarkers) {
  // As a double this pattern is a NaN, and its 8 bytes are exactly those of the null marker.
  std::uint64_t allOnes = ~std::uint64_t{0};
  double nan;
  std::memcpy(&nan, &allOnes, sizeof nan);
  unsigned char slot[8];
  StoreDouble(slot, nan);
  // StoreDouble has to write some other bit pattern for this NaN; otherwise a value would read
  // back as null. The result need only be a NaN still, not the same one.
  EXPECT_FALSE(IsNull8(slot));
  double back = LoadDouble(slot);
  EXPECT_TRUE(std::isnan(back));
  // A double whose low word is all ones is a value, not the marker.
  HostTestScope host;
  CTovDT proto;
  // A number just above 2.0 whose first four stored bytes are all ones. A null test that looked at
  // just the first word, which is all a null year-month writes, would take it for null.
  std::uint64_t lowOnes = 0x40000000FFFFFFFFull;
  double magnitude;
  std::memcpy(&magnitude, &lowOnes, sizeof magnitude);
  CTovDT value(magnitude, 0);
  ASSERT_EQ(value.isNull(), eTovFalse);
  TablePtr table = MakeTable({&proto}, {{&value}});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->First(), eTovTrue);
  CTovDT out;
  ASSERT_EQ(table->getColumn(0, &out), eTovTrue);
  EXPECT_EQ(out.isNull(), eTovFalse);
  EXPECT_EQ(out.getMagnitude(), magnitude);
}

TEST(StoredRow, DoubleClassStoresAndUpdates) {
  // No column type is given class 1 by Create; a descriptor may still carry
  // it (a projection of one that does), so the format handles it.
  HostTestScope host;
  CTovDate proto;  // an 8-byte slot, made a double column below
  CTovDouble onePointFive(1.5);
  CTovDouble nullDouble;
  TablePtr table(new CTovTempTable());
  CTovRow columns(1);
  columns[0].setData(&proto);
  ASSERT_EQ(table->Create(CTovUcStr(u"d"), columns), eTovTrue);
  // Changed after Create has laid out the columns and before the first insert, so no row is stored
  // under the old class. The date's slot is 8 bytes wide, just what a double needs.
  TableAccess::Impl(*table)->descriptor->state()->columns[0].storageClass = kClassDouble;
  ASSERT_EQ(table->StartInsert(), eTovTrue);
  for (CTovData* value : {static_cast<CTovData*>(&onePointFive), static_cast<CTovData*>(&nullDouble)}) {
    CTovIRow row(1);
    row.set(0, value);
    ASSERT_EQ(table->Insert(row), eTovTrue);
  }
  ASSERT_EQ(table->CommitInsert(), eTovTrue);
  EXPECT_EQ(RowBytes(*table, 0, 8), Bytes().F64(1.5).bytes());
  EXPECT_EQ(RowBytes(*table, 1, 8), Bytes().Null(8).bytes());
  ASSERT_EQ(table->First(), eTovTrue);
  CTovDouble out;
  ASSERT_EQ(table->getColumn(0, &out), eTovTrue);
  EXPECT_EQ(out.getValue(), 1.5);
  CTovInteger three(3);
  CTovChar text(u"3");
  // A number of another type is converted to the column's double, while text is refused even when
  // it spells a number. The read that follows shows 3.0, so the refused update left the value
  // alone.
  EXPECT_EQ(table->updateColumn(0, &three), eTovTrue);
  EXPECT_EQ(table->updateColumn(0, &text), eTovFalse);
  ASSERT_EQ(table->getColumn(0, &out), eTovTrue);
  EXPECT_EQ(out.getValue(), 3.0);
}

TEST(StoredRow, OddPackedLengthIsPadded) {
  HostTestScope host;
  CTovInteger proto;
  // A packed integer is a count byte followed by that many value bytes, lowest first: 1 is {1, 1},
  // and 1 << 20 is 0x100000, hence {3, 0x00, 0x00, 0x10}.
  CTovInteger one(1), big(1 << 20);  // packed: 2 bytes, 4 bytes
  TablePtr table = MakeTable({&proto, &proto}, {{&one, &big}});
  ASSERT_TRUE(table);
  Bytes want;
  // Two slots of 4 bytes put the first part at 8. It is 2 bytes long, so the second follows
  // directly at 10.
  want.U16(8).U16(2).U16(10).U16(4).Raw({1, 1}).Raw({3, 0x00, 0x00, 0x10});
  EXPECT_EQ(RowBytes(*table, 0, want.bytes().size()), want.bytes());
  CTovInteger odd(-1);  // packed: 1 + 1 byte... and 3 bytes for 300
  CTovInteger threeHundred(300);
  TablePtr oddTable = MakeTable({&proto, &proto}, {{&threeHundred, &odd}});
  ASSERT_TRUE(oddTable);
  Bytes oddWant;
  // 300 takes 3 bytes and ends at 11; the next part has to start on an even offset, so it goes to
  // 12. The slot still says 3, the length without the padding.
  oddWant.U16(8).U16(3).U16(12).U16(2).Raw({2, 0x2C, 0x01}).Skip(1).Raw({1, 0xFF});
  EXPECT_EQ(RowBytes(*oddTable, 0, oddWant.bytes().size()), oddWant.bytes());
}

// Each case spoils one thing in a good row and must be refused whole, in both account modes, with
// the row count and the arena as they were.
TEST(Insert, RefusesValuesBeforeWritingAnything) {
  CTovDate dateProto;
  CTovChar textProto;
  CTovBitString bitsProto;
  CTovInteger intProto;
  struct Case {
    const char* name;
    std::function<void(ValuePool&, std::vector<CTovData*>&)> make;  // row of 4
    int code;
  } cases[] = {
      {"integer in a date column",
       [](ValuePool& p, std::vector<CTovData*>& r) { r[0] = p.Int(1); }, kBadArgument},
      {"text in a bit column",
       [](ValuePool& p, std::vector<CTovData*>& r) { r[2] = p.Text(u"1"); }, kBadArgument},
      {"text in a packed integer column",
       [](ValuePool& p, std::vector<CTovData*>& r) { r[3] = p.Text(u"12"); }, kBadArgument},
      {"date in a text column",
       [](ValuePool& p, std::vector<CTovData*>& r) { r[1] = p.Make<CTovDate>(2000, 1, 1); },
       kBadArgument},
      {"null value pointer", [](ValuePool&, std::vector<CTovData*>& r) { r[1] = nullptr; },
       kBadArgument},
      {"fewer values than columns", [](ValuePool&, std::vector<CTovData*>& r) { r.pop_back(); },
       kBadArgument},
      {"text reporting a Size near 2^32",
       [](ValuePool& p, std::vector<CTovData*>& r) {
         auto* t = p.Make<CTovChar>(u"abc");
         // The text reports this size without holding that much, so it has to be refused before
         // its characters are read. Added in 32 bits to the 22 bytes of slots, 0xFFFFFFF0 would
         // wrap round to 6 and look like a tiny row.
         HostForceSize(*t, 0xFFFFFFF0u);
         r[1] = t;
       },
       kNoMemory},
      {"text one byte over the row area",
       [](ValuePool& p, std::vector<CTovData*>& r) {
         auto* t = p.Make<CTovChar>(u"abc");
         // Far from any 32-bit overflow, so here it is the limit on the row area itself that must
         // refuse the row.
         HostForceSize(*t, 61432 - 26 + 1);
         r[1] = t;
       },
       kNoMemory},
      {"bits reporting 2^32 - 1 bits",
       [](ValuePool& p, std::vector<CTovData*>& r) {
         auto* b = p.Make<CTovBitString>("1");
         // Rounding up to bytes in 32 bits would wrap: 0xFFFFFFFF + 7 is 6, which makes 0 bytes.
         HostForceBitLength(*b, 0xFFFFFFFFu);
         r[2] = b;
       },
       kBadArgument},
      {"bits of 65,536 bits",
       [](ValuePool& p, std::vector<CTovData*>& r) {
         // The buffer really holds all 65,536 bits. The slot keeps the bit count in 16 bits, where
         // 65,536 would turn into 0; 65,535 is the most it can express.
         std::vector<unsigned char> bytes(8192, 0x55);
         r[2] = p.Make<CTovBitString>(bytes.data(), 65536u);
       },
       kBadArgument},
  };
  for (bool raise : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      HostTestScope host(raise);
      ValuePool pool;
      std::vector<CTovData*> good = {pool.Make<CTovDate>(2000, 1, 1), pool.Text(u"x"),
                                     pool.Make<CTovBitString>("1"), pool.Int(1)};
      TablePtr table = MakeTable({&dateProto, &textProto, &bitsProto, &intProto}, {});
      ASSERT_TRUE(table);
      ASSERT_EQ(table->StartInsert(), eTovTrue);
      CTovIRow goodRow(4);
      for (int k = 0; k < 4; ++k) goodRow.set(k, good[static_cast<std::size_t>(k)]);
      // One good row goes in first, so the arena already has a block in use and bytesLeft can show
      // even a partial write by the refused row.
      ASSERT_EQ(table->Insert(goodRow), eTovTrue);
      StorageState* arena = TableAccess::Impl(*table)->storage->state();
      const TovULong bytesLeft = arena->bytesLeft;

      // A copy, so that the case alters one value and the others stay acceptable; the refusal can
      // then come from that value alone.
      std::vector<CTovData*> values = good;
      c.make(pool, values);
      CTovIRow row(static_cast<int>(values.size()));
      for (std::size_t k = 0; k < values.size(); ++k) row.set(static_cast<int>(k), values[k]);
      int code = 0;
      ETovBoolean result = tmptbl_test::CatchCode(&code, [&] { return table->Insert(row); });
      // The same refusal shows in two ways: as a thrown code when the host raises, as a plain
      // false with no code when it does not.
      EXPECT_EQ(code, raise ? c.code : 0);
      EXPECT_EQ(result, eTovFalse);
      EXPECT_EQ(table->getRowQty(), 1);
      EXPECT_EQ(arena->bytesLeft, bytesLeft);  // not a byte taken
    }
  }
}

TEST(Insert, PackedSizeNearTwoToTheThirtyTwoIsRefused) {
  // The prototypes are duplicates of the column's value: they report what it
  // was made to report.
  for (bool raise : {true, false}) {
    SCOPED_TRACE(raise);
    HostTestScope host(raise);
    CTovInteger proto;
    // Set before MakeTable, because the table works with duplicates made there. Rounding this size
    // up to an even one in 32 bits would give 0.
    HostForcePackValueSize(proto, 0xFFFFFFFFu);
    TablePtr table = MakeTable({&proto}, {});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->StartInsert(), eTovTrue);
    // An ordinary value: what gets the row refused is the size reported by the column's prototype.
    CTovInteger five(5);
    CTovIRow row(1);
    row.set(0, &five);
    int code = 0;
    ETovBoolean result = tmptbl_test::CatchCode(&code, [&] { return table->Insert(row); });
    EXPECT_EQ(code, raise ? kNoMemory : 0);
    EXPECT_EQ(result, eTovFalse);
    EXPECT_EQ(table->getRowQty(), 0);
  }
}

TEST(Insert, NullOfAnyTypeIsStoredAsNull) {
  HostTestScope host;
  CTovDate dateProto;
  CTovInteger intProto;
  CTovInteger nullInt;
  CTovChar nullText;
  // Both nulls are of the wrong type for their column. A null is accepted without the type check
  // that refuses a non-null integer in a date column.
  TablePtr table = MakeTable({&dateProto, &intProto}, {{&nullInt, &nullText}});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->First(), eTovTrue);
  CTovDate date;
  CTovInteger integer;
  ASSERT_EQ(table->getColumn(0, &date), eTovTrue);
  ASSERT_EQ(table->getColumn(1, &integer), eTovTrue);
  EXPECT_EQ(date.isNull(), eTovTrue);
  EXPECT_EQ(integer.isNull(), eTovTrue);
}

TEST(GetColumn, ArgumentsAndTypes) {
  CTovYM proto;
  CTovYM value(3, 0);
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    TablePtr table = MakeTable({&proto}, {{&value}});
    ASSERT_TRUE(table);
    CTovYM ym;
    CTovDT dt;
    // No row is current yet: a quiet false.
    EXPECT_EQ(table->getColumn(0, &ym), eTovFalse);
    ASSERT_EQ(table->First(), eTovTrue);
    struct Case {
      const char* name;
      int column;
      CTovData* out;
    } cases[] = {{"column = count", 1, &ym}, {"negative column", -1, &ym},
                 {"null out", 0, nullptr}, {"out of another type", 0, &dt}};
    // The cursor is on a row by now, so each refusal is due to the arguments. Columns count from
    // 0, which makes 1 the first invalid index of this one-column table.
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      int code = 0;
      ETovBoolean result = tmptbl_test::CatchCode(&code, [&] { return table->getColumn(c.column, c.out); });
      EXPECT_EQ(code, raise ? kBadArgument : 0);
      if (!raise) {
        EXPECT_EQ(result, eTovFalse);
      }
    }
    // After all the refusals the cursor is still on the row and the value can be read.
    ASSERT_EQ(table->getColumn(0, &ym), eTovTrue);
    EXPECT_EQ(ym.getMagnitude(), 3u);
  }
}

TEST(UpdateColumn, InPlaceOrRefused) {
  HostTestScope host;
  AllTypes proto;
  ValuePool v;
  // Doubles as the record of what the table should hold; accepted updates are entered in it
  // further down.
  std::vector<CTovData*> row = {v.Make<CTovYM>(1u, 0u), v.Make<CTovDT>(1.0, 0u),
                                v.Make<CTovDate>(2000, 1, 1), v.Make<CTovTime>(10.0),
                                v.Make<CTovTimestamp>(CTovDate(2000, 1, 1), CTovTime(5.0)),
                                v.Text(u"abc"), v.Make<CTovBitString>("1"), v.Int(100)};
  TablePtr table = MakeTable(proto.All(), {row});
  ASSERT_TRUE(table);
  ASSERT_EQ(table->First(), eTovTrue);
  CTovTime zoned(20.0);
  // The time was inserted without a zone, but its slot has room for one, so the update can add it
  // in place.
  ASSERT_EQ(zoned.setZone(1800, 1), eTovTrue);
  struct Case {
    const char* name;
    int column;
    CTovData* value;
    ETovBoolean want;
  } cases[] = {
      {"year-month", 0, v.Make<CTovYM>(9u, 1u), eTovTrue},
      {"day-time", 1, v.Make<CTovDT>(2.5, 1u), eTovTrue},
      {"date", 2, v.Make<CTovDate>(2001, 2, 3), eTovTrue},
      {"time with a zone", 3, &zoned, eTovTrue},
      {"timestamp", 4, v.Make<CTovTimestamp>(CTovDate(2002, 3, 4), CTovTime(6.0)), eTovTrue},
      {"date of another type", 2, v.Make<CTovTime>(1.0), eTovFalse},
      {"text to text", 5, v.Text(u"xyz"), eTovFalse},
      {"bits to bits", 6, v.Make<CTovBitString>("0"), eTovFalse},
      {"packed value that fits", 7, v.Int(-100), eTovTrue},
      {"packed value longer than the stored one", 7, v.Int(1 << 30), eTovFalse},
      {"packed value of an incompatible type", 7, v.Text(u"1"), eTovFalse},
  };
  // Order matters, as each case starts from what the earlier ones left. The stored 100 takes a
  // count byte and one value byte; -100 needs no more and fits, while 1 << 30 needs four value
  // bytes and is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table->updateColumn(c.column, c.value), c.want);
    AllTypes out;
    std::vector<CTovData*> o = out.All();
    ASSERT_EQ(table->getColumn(c.column, o[static_cast<std::size_t>(c.column)]), eTovTrue);
    // A refused update must leave the last accepted value: after the time offered to column 2 the
    // date still reads 2001-02-03.
    const CTovData* expected = c.want == eTovTrue ? c.value : row[static_cast<std::size_t>(c.column)];
    EXPECT_EQ(o[static_cast<std::size_t>(c.column)]->isEqual(expected), eTovTrue);
    if (c.want == eTovTrue) row[static_cast<std::size_t>(c.column)] = c.value;
  }
  // Text and bits can be made null.
  AllTypes nulls;
  // Non-null updates of columns 5 and 6 were refused above, but a null needs no part of its own,
  // just the marker in the slot. In column 7 the one-byte packed null fits into the two bytes
  // already stored.
  for (int k : {5, 6, 0, 7}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(table->updateColumn(k, nulls.All()[static_cast<std::size_t>(k)]), eTovTrue);
    AllTypes out;
    ASSERT_EQ(table->getColumn(k, out.All()[static_cast<std::size_t>(k)]), eTovTrue);
    EXPECT_EQ(out.All()[static_cast<std::size_t>(k)]->isNull(), eTovTrue);
  }
}

}  // namespace
}  // namespace tmptbl
