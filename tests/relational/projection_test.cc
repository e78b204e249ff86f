// Projection: the projected rows byte by byte over every class a table can
// project (classes 2 to 8 from Create; class 1 from a hand-built descriptor),
// lists with repeats and in reverse, the rows read back after the source is
// gone, duplicates kept, the source's state afterwards, tables without rows,
// and every list that is refused before the source is touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "support/codes.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::CatchCode;
using tmptbl_test::IntRows;
using tmptbl_test::MakeIntTable;
using tmptbl_test::MakeTable;
using tmptbl_test::ReadText;
using tmptbl_test::TablePtr;
using tmptbl_test::ValuePool;

const TTabState& StateOf(const CTovTempTable& t) { return *TableAccess::Impl(t)->descriptor->state(); }
const unsigned char* RowAt(const CTovTempTable& t, TovLong n) {
  return RowDirAddress(TableAccess::Impl(t)->directory, n);
}

// Columns of every class Create gives but the packed one: 0 year-month, 1
// day-time, 2 date, 3 time, 4 timestamp, 5 text, 6 bits, 7 text (case-
// insensitive).
struct EveryClass {
  ValuePool v;
  TablePtr table;
  const unsigned char bits[2] = {0xA5, 0x80};

  EveryClass() {
    CTovTime* zoned = v.Make<CTovTime>(3723.5);
    zoned->setZone(3600, 1);
    auto row = [&](std::uint32_t months, bool nullText, bool nullBits, const char16_t* text) {
      return std::vector<CTovData*>{v.Make<CTovYM>(months, 0), v.Make<CTovDT>(90.25, 1),
                                    v.Make<CTovDate>(2024, 2, 29), zoned,
                                    v.Make<CTovTimestamp>(CTovDate(1999, 12, 31), *zoned),
                                    nullText ? v.NullText() : v.Text(text),
                                    nullBits ? v.Make<CTovBitString>() : v.Make<CTovBitString>(bits, 9),
                                    v.Text(u"Mixed Case", kTovCollationCaseInsensitive)};
    };
    table = MakeTable({v.Make<CTovYM>(), v.Make<CTovDT>(), v.Make<CTovDate>(), v.Make<CTovTime>(),
                       v.Make<CTovTimestamp>(), v.Text(u""), v.Make<CTovBitString>(),
                       v.Text(u"", kTovCollationCaseInsensitive)},
                      {row(2, false, false, u"second"), row(1, true, true, u""), row(1, false, false, u"first")});
  }
};

// The slot bytes of a column of a stored row.
std::vector<unsigned char> SlotOf(const TTabState& state, int column, const unsigned char* row) {
  const ColumnDesc& c = state.columns[column];
  return std::vector<unsigned char>(row + c.offset, row + c.offset + SlotBytes(c.storageClass));
}

TEST(Projection, CopiesEverySlotAndPartByteForByte) {
  HostTestScope host;
  EveryClass source;
  ASSERT_NE(source.table, nullptr);
  const int list[] = {6, 5, 4, 3, 2, 1, 0, 5, 7};  // reverse, a text twice
  const int n = static_cast<int>(std::size(list));
  TablePtr p(source.table->Projection(n, list));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->getRowQty(), 3);
  const TTabState& from = StateOf(*source.table);
  const TTabState& to = StateOf(*p);
  ASSERT_EQ(to.colCount, n);
  EXPECT_NE(&to, &from);  // a descriptor of its own
  EXPECT_EQ(std::u16string(to.name.c_str()), u"t");
  // The source is now in ascending full-row order; row p of the result is
  // the projection of its row p.
  for (TovLong r = 0; r < 3; ++r) {
    SCOPED_TRACE(testing::Message() << "row " << r);
    const unsigned char* s = RowAt(*source.table, r);
    const unsigned char* t = RowAt(*p, r);
    std::uint64_t w = to.fixedSize;  // the variable parts follow in list order
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(testing::Message() << "listed column " << k);
      const ColumnDesc& sc = from.columns[list[k]];
      const ColumnDesc& tc = to.columns[k];
      ASSERT_EQ(tc.storageClass, sc.storageClass);
      EXPECT_EQ(tc.collation, sc.collation);
      std::vector<unsigned char> want = SlotOf(from, list[k], s), got = SlotOf(to, k, t);
      if (sc.storageClass == kClassChar && Load16(s + sc.offset) != kNullWord16) {
        const unsigned char* text = s + Load16(s + sc.offset);
        const std::size_t bytes = 2 + TovUcStrsize(reinterpret_cast<const TovUcChar*>(text));
        EXPECT_EQ(Load16(t + tc.offset), w);
        EXPECT_EQ(std::memcmp(t + w, text, bytes), 0);
        w += bytes;
        continue;
      }
      if (sc.storageClass == kClassBits && !IsNull4(s + sc.offset)) {
        const std::uint16_t bytes = Load16(s + sc.offset + kBitsByteLength);
        EXPECT_EQ(Load16(t + tc.offset + kBitsOffset), w);
        EXPECT_EQ(std::memcmp(t + w, s + Load16(s + sc.offset + kBitsOffset), bytes), 0);
        // Lengths travel with the slot; only the offset is the copy's own.
        EXPECT_EQ(std::vector<unsigned char>(got.begin() + 2, got.end()),
                  std::vector<unsigned char>(want.begin() + 2, want.end()));
        w += EvenBytes(bytes);
        continue;
      }
      EXPECT_EQ(got, want);  // fixed slots and null markers, byte for byte
    }
  }
  // Read back after the source is gone: a text twice, the case-insensitive
  // column's spelling kept.
  source.table.reset();
  ASSERT_EQ(p->Absolute(2), eTovTrue);
  EXPECT_EQ(ReadText(*p, 1), u"second");
  EXPECT_EQ(ReadText(*p, 7), u"second");
  EXPECT_EQ(ReadText(*p, 8), u"Mixed Case");
  CTovTimestamp ts;
  ASSERT_EQ(p->getColumn(2, &ts), eTovTrue);
  EXPECT_EQ(ts.TimePart().hasZone(), eTovTrue);
  ASSERT_EQ(p->Absolute(0), eTovTrue);
  EXPECT_EQ(ReadText(*p, 1), std::nullopt);  // a null text stays null
  CTovBitString nullBits;
  ASSERT_EQ(p->getColumn(0, &nullBits), eTovTrue);
  EXPECT_EQ(nullBits.isNull(), eTovTrue);
}

TEST(Projection, KeepsEveryRowInFullRowOrderAndLeavesTheSourceSorting) {
  HostTestScope host;
  ValuePool v;
  CTovData* proto = v.Text(u"");
  // Three rows equal in every column, and a column whose values repeat while
  // the other differs.
  TablePtr t = MakeTable({proto, proto}, {{v.Text(u"b"), v.Text(u"x")},
                                          {v.Text(u"a"), v.Text(u"z")},
                                          {v.Text(u"b"), v.Text(u"x")},
                                          {v.Text(u"a"), v.Text(u"y")},
                                          {v.Text(u"b"), v.Text(u"x")}});
  ASSERT_NE(t, nullptr);
  const int first[] = {0};
  TablePtr p(t->Projection(1, first));
  ASSERT_NE(p, nullptr);
  std::vector<std::u16string> got;
  for (bool ok = p->First() == eTovTrue; ok; ok = p->Next() == eTovTrue) got.push_back(*ReadText(*p, 0));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"a", u"a", u"b", u"b", u"b"}));
  // Each row is a copy of its own, even within a run.
  EXPECT_NE(RowAt(*p, 2), RowAt(*p, 3));
  // The source: ascending by all columns, no marks, its sorting phase open.
  const TempTableImpl* impl = TableAccess::Impl(*t);
  EXPECT_EQ(impl->sortMode, 5);
  for (TovLong r = 0; r < 5; ++r) EXPECT_FALSE(RowEntryMarked(RowDirRef(impl->directory, r)));
  ASSERT_EQ(t->Absolute(1), eTovTrue);
  EXPECT_EQ(ReadText(*t, 1), u"z");
  // Updating the source changes nothing in the result.
  CTovChar nullText;
  ASSERT_EQ(t->Absolute(2), eTovTrue);
  ASSERT_EQ(t->updateColumn(0, &nullText), eTovTrue);
  ASSERT_EQ(p->Absolute(2), eTovTrue);
  EXPECT_EQ(ReadText(*p, 0), u"b");
}

TEST(Projection, ProjectsARawDoubleColumn) {
  // Create never makes class 1; a descriptor changed by hand stores raw
  // doubles, which a projection copies as it copies every fixed slot.
  HostTestScope host;
  ValuePool v;
  TablePtr t = MakeTable({v.Make<CTovDate>(), v.Text(u"")}, {});
  ASSERT_NE(t, nullptr);
  TTabState* state = TableAccess::Impl(*t)->descriptor->state();
  ASSERT_EQ(state->columns[0].storageClass, kClassDate);
  state->columns[0].storageClass = kClassDouble;
  ASSERT_EQ(t->StartInsert(), eTovTrue);
  for (double d : {2.5, -0.5}) {
    CTovDouble value(d);
    CTovChar text(u"t");
    CTovIRow row(2);
    row.set(0, &value);
    row.set(1, &text);
    ASSERT_EQ(t->Insert(row), eTovTrue);
  }
  ASSERT_EQ(t->CommitInsert(), eTovTrue);
  const int list[] = {0, 0};
  TablePtr p(t->Projection(2, list));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(StateOf(*p).columns[1].storageClass, kClassDouble);
  ASSERT_EQ(p->First(), eTovTrue);
  CTovDouble got;
  ASSERT_EQ(p->getColumn(1, &got), eTovTrue);
  EXPECT_EQ(got.getValue(), -0.5);
}

TEST(ProjectionCases, ATableWithoutRowsGivesTheColumnsAlone) {
  for (int state = 0; state < 3; ++state) {  // created, inserting, committed empty
    SCOPED_TRACE(state);
    HostTestScope host;
    ValuePool v;
    TablePtr t(new CTovTempTable());
    CTovRow defs(2);
    defs[0].setData(v.Text(u""));
    defs[1].setData(v.Make<CTovDate>());
    ASSERT_EQ(t->Create(CTovUcStr(u"t"), defs), eTovTrue);
    if (state >= 1) {
      ASSERT_EQ(t->StartInsert(), eTovTrue);
    }
    if (state == 2) {
      ASSERT_EQ(t->CommitInsert(), eTovTrue);
    }
    host.ResetCounts();
    const int list[] = {1, 0, 1};
    TablePtr p(t->Projection(3, list));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), host.Calls(HostOp::kIncreaseAccount));
    const TempTableImpl* impl = TableAccess::Impl(*p);
    EXPECT_EQ(impl->fillState, kFillEmpty);
    EXPECT_EQ(impl->storage, nullptr);
    EXPECT_EQ(impl->directory, nullptr);
    EXPECT_EQ(StateOf(*p).colCount, 3);
    EXPECT_EQ(StateOf(*p).columns[0].storageClass, kClassDate);
    EXPECT_EQ(TableAccess::Impl(*t)->sortMode, 0);
  }
}

TEST(ProjectionCases, RefusesABadListBeforeTouchingTheTable) {
  const int packed[] = {0, 2};  // column 2 is an integer: packed
  const int outside[] = {0, 3};
  const int negative[] = {-1};
  const std::vector<int> tooWide(8000, 1);  // 8000 date slots: 64,000 bytes, beyond a block
  struct Case {
    const char* name;
    int count;
    const int* list;
  } cases[] = {
      {"null list", 1, nullptr},        {"no column", 0, packed},
      {"too many columns", 65536, tooWide.data()}, {"a packed column", 2, packed},
      {"a column beyond the table", 2, outside},  {"a negative column", 1, negative},
      {"a fixed part beyond a block", 8000, tooWide.data()},
  };
  for (bool filled : {true, false}) {
    for (bool raise : {true, false}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (filled ? " filled" : " created") << (raise ? " raised" : ""));
        HostTestScope host(raise);
        ValuePool v;
        std::vector<std::vector<CTovData*>> rows;
        if (filled) {
          rows = {{v.Text(u"b"), v.Make<CTovDate>(2000, 1, 1), v.Int(2)}, {v.Text(u"a"), v.Make<CTovDate>(), v.Int(1)}};
        }
        TablePtr t = MakeTable({v.Text(u""), v.Make<CTovDate>(), v.NullInt()}, rows);
        ASSERT_NE(t, nullptr);
        const std::int64_t blocks = host.LiveBlocks();
        host.ResetCounts();
        int code = 0;
        CTovTempTable* got = CatchCode(&code, [&] { return t->Projection(c.count, c.list); });
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(code, raise ? kBadArgument : 0);
        EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 0);
        EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
        EXPECT_EQ(host.LiveBlocks(), blocks);
        EXPECT_EQ(TableAccess::Impl(*t)->sortMode, 0);
        if (filled) {
          ASSERT_EQ(t->First(), eTovTrue);
          EXPECT_EQ(ReadText(*t, 0), u"b");  // not sorted
        }
      }
    }
  }
}

TEST(ProjectionCases, ATableWithoutImplementationHasNoOperand) {
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    TablePtr t(new CTovTempTable());
    t->Drop();
    const int list[] = {0};
    host.ResetCounts();
    int code = 0;
    EXPECT_EQ(CatchCode(&code, [&] { return t->Projection(1, list); }), nullptr);
    EXPECT_EQ(code, raise ? kNoOperand : 0);
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 0);
  }
}

}  // namespace
}  // namespace tmptbl
