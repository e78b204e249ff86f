// The stored row's readers and writers beyond the byte layout: the length a
// row copy takes (the end of its furthest live part), packed bytes the host
// refuses to unpack, and updateColumn leaving a row exactly as it was when a
// host call fails midway, for every class, seen through the table and a copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "order/row_compare.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "support/codes.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::CatchCode;
using tmptbl_test::MakeTable;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

const TTabState& StateOf(const CTovTempTable& t) { return *TableAccess::Impl(t)->descriptor->state(); }

unsigned char* RowAt(CTovTempTable& t, TovLong n) { return RowDirAddress(TableAccess::Impl(t)->directory, n); }

std::uint32_t LengthOf(CTovTempTable& t, TovLong n) {
  const TTabState& state = StateOf(t);
  return StoredRowLength(state, RowAt(t, n), state.colCount);
}

TEST(StoredRowLength, ReachesTheFurthestLivePart) {
  HostTestScope host;
  ValuePool v;
  // (text, integer, bits): slots text 0, bits 2, integer 10; fixed part 14.
  // Parts in column order: text, packed integer, bits.
  CTovData* proto[] = {v.Text(u""), v.NullInt(), v.Make<CTovBitString>()};
  const unsigned char byte = 0xC0;
  TablePtr t = MakeTable({proto[0], proto[1], proto[2]},
                         {{v.Text(u"abc"), v.Int(7), v.Make<CTovBitString>(&byte, 3)},
                          {v.NullText(), v.Int(300), v.Make<CTovBitString>()},
                          {v.NullText(), v.NullInt(), v.Make<CTovBitString>()}});
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(StateOf(*t).fixedSize, 14);
  // 14 + text 8 + packed 2 + bits 1 padded to 2.
  EXPECT_EQ(LengthOf(*t, 0), 14u + 8 + 2 + 2);
  EXPECT_EQ(LengthOf(*t, 1), 14u + 4);  // the packed 300 takes 3 bytes, padded
  EXPECT_EQ(LengthOf(*t, 2), 14u + 2);  // a null integer still packs one byte

  // Nulling the text leaves its place: the packed value and the bits after
  // it still count, so a copy of the row keeps them.
  ASSERT_EQ(t->Absolute(0), eTovTrue);
  CTovChar nullText;
  ASSERT_EQ(t->updateColumn(0, &nullText), eTovTrue);
  EXPECT_EQ(LengthOf(*t, 0), 14u + 8 + 2 + 2);
  // Nulling the bits too: the packed value is now the furthest part.
  CTovBitString nullBits;
  ASSERT_EQ(t->updateColumn(2, &nullBits), eTovTrue);
  EXPECT_EQ(LengthOf(*t, 0), 14u + 8 + 2);
}

// A packed integer column whose stored bytes the host will not unpack: its
// lead byte claims more bytes than an integer has.
TablePtr TableWithRefusedValue(ValuePool& v) {
  TablePtr t = MakeTable({v.NullInt()}, {{v.Int(5)}, {v.Int(5)}});
  if (t != nullptr) {
    const ColumnDesc& column = StateOf(*t).columns[0];
    *const_cast<unsigned char*>(PackedValueOf(column, RowAt(*t, 0))) = 0x7F;
  }
  return t;
}

TEST(RefusedUnpack, ReportsBadArgumentOrCountsAsNull) {
  for (bool raise : {true, false}) {
    SCOPED_TRACE(raise ? "codes thrown" : "failure results");
    HostTestScope host(raise);
    ValuePool v;
    TablePtr t = TableWithRefusedValue(v);
    ASSERT_NE(t, nullptr);
    const ColumnDesc& column = StateOf(*t).columns[0];
    const CTovTTab* descriptor = TableAccess::Impl(*t)->descriptor;
    // The prototype held 5 from the good row before: it must not pass for it.
    int code = 0;
    const int order = CatchCode(&code, [&] {
      return CompareStoredRows(descriptor, RowAt(*t, 1), RowAt(*t, 0), 0, CTovOrderCriterias::kColumnCollation);
    });
    if (raise) {
      EXPECT_EQ(code, kBadArgument);
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_GT(order, 0);  // 5 after the refused value, which counts as null
      EXPECT_EQ(StoredValueIsNull(column, RowAt(*t, 0)), eTovTrue);
    }
  }
}

// One column of every class that updateColumn writes, an old value in the
// table and a new one to write over it.
struct UpdateCase {
  const char* name;
  std::function<CTovData*(ValuePool&)> prototype, oldValue, newValue;
};

CTovTime* TimeWithZone(ValuePool& v, double ofDay, double zone) {
  CTovTime* t = v.Make<CTovTime>(ofDay);
  t->setZone(zone, 1);
  return t;
}

const UpdateCase kUpdateCases[] = {
    {"year-month", [](ValuePool& v) { return v.Make<CTovYM>(); }, [](ValuePool& v) { return v.Make<CTovYM>(14, 0); },
     [](ValuePool& v) { return v.Make<CTovYM>(3, 1); }},
    {"day-time", [](ValuePool& v) { return v.Make<CTovDT>(); }, [](ValuePool& v) { return v.Make<CTovDT>(90.5, 0); },
     [](ValuePool& v) { return v.Make<CTovDT>(7, 1); }},
    {"date", [](ValuePool& v) { return v.Make<CTovDate>(); }, [](ValuePool& v) { return v.Make<CTovDate>(2001, 2, 3); },
     [](ValuePool& v) { return v.Make<CTovDate>(1999, 12, 31); }},
    {"time", [](ValuePool& v) { return v.Make<CTovTime>(); }, [](ValuePool& v) { return v.Make<CTovTime>(61.25); },
     [](ValuePool& v) { return TimeWithZone(v, 7200, 3600); }},
    {"timestamp", [](ValuePool& v) { return v.Make<CTovTimestamp>(); },
     [](ValuePool& v) { return v.Make<CTovTimestamp>(CTovDate(2000, 1, 1), *TimeWithZone(v, 10, 1800)); },
     [](ValuePool& v) { return v.Make<CTovTimestamp>(CTovDate(2020, 6, 30), CTovTime(86000)); }},
    {"packed integer", [](ValuePool& v) { return v.NullInt(); }, [](ValuePool& v) { return v.Int(-30000); },
     [](ValuePool& v) { return v.Int(12); }},
    {"text made null", [](ValuePool& v) { return v.Text(u""); }, [](ValuePool& v) { return v.Text(u"kept"); },
     [](ValuePool& v) { return v.NullText(); }},
    {"bits made null", [](ValuePool& v) { return v.Make<CTovBitString>(); },
     [](ValuePool& v) {
       const unsigned char b = 0xA0;
       return v.Make<CTovBitString>(&b, 4);
     },
     [](ValuePool& v) { return v.Make<CTovBitString>(); }},
};

std::vector<unsigned char> BytesOf(CTovTempTable& t) {
  const unsigned char* row = RowAt(t, 0);
  return std::vector<unsigned char>(row, row + LengthOf(t, 0));
}

// Each host call of updateColumn throwing in turn, in both account modes:
// either the update happened whole, or the row is exactly as it was, through
// the table and through a copy that shares it.
TEST(UpdateColumnFaults, AFailedUpdateLeavesTheRowAsItWas) {
  for (const UpdateCase& c : kUpdateCases) {
    for (bool raise : {true, false}) {
      for (std::int64_t k = 0;; ++k) {
        SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise << " call " << k);
        HostTestScope host(raise);
        ValuePool v;
        TablePtr t = MakeTable({c.prototype(v)}, {{c.oldValue(v)}});
        ASSERT_NE(t, nullptr);
        TablePtr copy(new CTovTempTable(*t));
        ASSERT_EQ(t->First(), eTovTrue);
        ASSERT_EQ(copy->First(), eTovTrue);
        CTovData* newValue = c.newValue(v);
        const std::vector<unsigned char> before = BytesOf(*t);
        host.ThrowAfter(HostOp::kAny, k, kColumnNotStorable);
        int code = 0;
        const ETovBoolean done = CatchCode(&code, [&] { return t->updateColumn(0, newValue); });
        const bool injected = host.InjectedThrows() != 0;
        host.Disarm();
        if (!injected) {
          EXPECT_EQ(done, eTovTrue);
          EXPECT_NE(BytesOf(*copy), before);
          break;
        }
        EXPECT_EQ(code, kColumnNotStorable);
        EXPECT_EQ(BytesOf(*t), before);
        EXPECT_EQ(BytesOf(*copy), before);
      }
    }
  }
}

TEST(UpdateColumnFaults, APackedValueTooLongForTheStackIsPackedAside) {
  // A packed part longer than the room on the stack is packed aside in a
  // block from the host; without it the update is refused before a byte is
  // written. The part's length word is made to claim 300 bytes.
  for (bool raise : {true, false}) {
    SCOPED_TRACE(raise ? "codes thrown" : "failure results");
    HostTestScope host(raise);
    ValuePool v;
    TablePtr t = MakeTable({v.NullInt()}, {{v.Int(1)}});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->First(), eTovTrue);
    const ColumnDesc& column = StateOf(*t).columns[0];
    unsigned char* slot = RowAt(*t, 0) + column.offset;
    const std::uint16_t realLength = Load16(slot + kPackedLength);
    Store16(slot + kPackedLength, 300);  // the row's length claims more; only the real bytes are written
    const std::vector<unsigned char> before(RowAt(*t, 0), RowAt(*t, 0) + StateOf(*t).fixedSize + 2);
    host.FailAllocationAfter(0);
    int code = 0;
    CTovInteger two(2);
    const ETovBoolean done = CatchCode(&code, [&] { return t->updateColumn(0, &two); });
    host.Disarm();
    EXPECT_EQ(done, eTovFalse);
    EXPECT_EQ(code, raise ? kNoMemory : 0);
    EXPECT_EQ(std::vector<unsigned char>(RowAt(*t, 0), RowAt(*t, 0) + StateOf(*t).fixedSize + 2), before);
    // With memory the value goes in.
    EXPECT_EQ(t->updateColumn(0, &two), eTovTrue);
    Store16(slot + kPackedLength, realLength);
    CTovInteger out;
    ASSERT_EQ(t->getColumn(0, &out), eTovTrue);
    EXPECT_EQ(out.getValue(), 2);
  }
}

}  // namespace
}  // namespace tmptbl
