// The table descriptor: slot layout by passes, character attributes,
// prototypes, projection, sharing, and the refusals that come before any
// memory is taken.
#include "storage/descriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KySqlDataTesting.h"
#include "support/codes.h"
#include "foundation/error_codes.h"

namespace tmptbl {
namespace {

// Checks what building, projecting and sharing a table descriptor leave in its state, and how much
// host memory they take. Build wraps plain value pointers in a CTovRow and passes it with a
// handle's state to TTabBuild; LayoutOf then lifts out the classes, offsets and fixed size to
// compare with expected ones. In each test the HostTestScope is declared before the handles, so it
// outlives them and its closing leak check sees what they gave back. Where both raise modes are
// tried, a refusal arrives as a thrown code caught by CatchCode when raise is true, and as
// eTovFalse when it is false.
struct Layout {
  std::vector<int> classes;
  std::vector<int> offsets;
  int fixedSize;
};

// The loop is bounded by colCount, so a state with no columns is never read through its columns
// pointer.
Layout LayoutOf(const TTabState& state) {
  Layout layout{{}, {}, state.fixedSize};
  for (int k = 0; k < state.colCount; ++k) {
    layout.classes.push_back(state.columns[k].storageClass);
    layout.offsets.push_back(state.columns[k].offset);
  }
  return layout;
}

// Builds a descriptor over column definitions given as values.
ETovBoolean Build(CTovTTab& handle, const std::vector<CTovData*>& values) {
  CTovRow columns(static_cast<int>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) columns[static_cast<int>(k)].setData(values[k]);
  return TTabBuild(columns, handle.state());
}

// Offsets follow the storage class, not the column position. In the mixed case the year-month slot
// (class 2) takes bytes 0 to 7, the date 8 to 15, the text 16 and 17, the bit string 18 to 25 and
// the packed integer 26 to 29, which gives 30.
TEST(TTabBuild, LaysOutSlotsPassByPass) {
  HostTestScope host;
  CTovInteger integer;
  CTovChar text(u"", kTovCollationCaseInsensitive, eTovImplicit);
  CTovDate date;
  CTovYM ym;
  CTovBitString bits;
  CTovTime time;
  CTovTimestamp ts;
  CTovDT dt;
  CTovDouble dbl;
  struct Case {
    const char* name;
    std::vector<CTovData*> columns;
    // Classes 4, 5 and 6 share one pass and so keep column order: time at 0, timestamp at 20 and
    // date at 46, ending at 54, although the date has the lowest class.
    Layout want;
  } cases[] = {
      {"mixed", {&integer, &text, &date, &ym, &bits}, {{9, 7, 4, 2, 8}, {26, 16, 8, 0, 18}, 30}},
      {"datetimes keep column order", {&time, &ts, &date}, {{5, 6, 4}, {0, 20, 46}, 54}},
      {"single text", {&text}, {{7}, {0}, 2}},
      {"day-time after datetimes", {&dt, &date, &ym}, {{3, 4, 2}, {16, 8, 0}, 28}},
      {"double is packed", {&dbl, &integer}, {{9, 9}, {0, 4}, 8}},
      {"no columns", {}, {{}, {}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTovTTab handle;
    ASSERT_EQ(Build(handle, c.columns), eTovTrue);
    Layout got = LayoutOf(*handle.state());
    EXPECT_EQ(got.classes, c.want.classes);
    EXPECT_EQ(got.offsets, c.want.offsets);
    EXPECT_EQ(got.fixedSize, c.want.fixedSize);
  }
}

TEST(TTabBuild, CharacterAttributesAndPrototypes) {
  HostTestScope host;
  // The descriptor will point at this object's character set name, so the object is declared
  // before the handle and outlives it.
  CTovChar text(u"", 7, eTovExplicit);
  text.CharSetName() = u"UTF16";
  CTovInteger integer;
  CTovTTab handle;
  ASSERT_EQ(Build(handle, {&text, &integer}), eTovTrue);
  const ColumnDesc& c0 = handle.state()->columns[0];
  EXPECT_EQ(c0.charSetName, &text.CharSetName());  // a reference, not a copy
  EXPECT_EQ(c0.collation, 7u);
  EXPECT_EQ(c0.coercibility, eTovExplicit);
  EXPECT_EQ(c0.prototype, nullptr);
  const ColumnDesc& c1 = handle.state()->columns[1];
  EXPECT_EQ(c1.charSetName, nullptr);
  EXPECT_EQ(c1.collation, 0u);
  EXPECT_EQ(c1.coercibility, eTovNoCollation);
  // A non-character column carries two distinct prototype objects, while the character column
  // above has none.
  ASSERT_NE(c1.prototype, nullptr);
  ASSERT_NE(c1.prototype2, nullptr);
  EXPECT_NE(c1.prototype, c1.prototype2);
  EXPECT_EQ(c1.prototype->typeCode(), kTovTypeInteger);
}

TEST(TTabBuild, UnusableColumnIsRefusedBeforeAnyMemory) {
  CTovUnusable zero(0), minusOne(-1), minusTwo(-2);
  CTovInteger integer;
  // The bad column comes second, after a good integer, so a build that took memory column by
  // column would show up in the counts below.
  for (CTovData* bad : std::vector<CTovData*>{&zero, &minusOne, &minusTwo, nullptr}) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << "raise=" << raise);
      HostTestScope host(raise);
      CTovTTab handle;
      // Counting starts after the handle exists, which keeps the handle's own allocations out of
      // the totals.
      host.ResetCounts();
      int code = 0;
      ETovBoolean result = tmptbl_test::CatchCode(&code, [&] { return Build(handle, {&integer, bad}); });
      EXPECT_EQ(code, raise ? kColumnNotStorable : 0);
      if (!raise) {
        EXPECT_EQ(result, eTovFalse);
      }
      EXPECT_EQ(handle.state()->colCount, 0);
      EXPECT_EQ(handle.state()->columns, nullptr);
      EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
      EXPECT_EQ(host.Calls(HostOp::kMalloc), 1);  // only the CTovRow's array
    }
  }
}

// Both cases would wrap in sixteen bits: 65,536 columns would become 0, and 2521 timestamps of 26
// bytes make 65,546, which would become 10.
TEST(TTabBuild, RefusesWhatSixteenBitsCannotHold) {
  HostTestScope host(false);
  CTovTimestamp ts;
  CTovInteger integer;
  struct Case {
    const char* name;
    int count;
    CTovData* value;
  } cases[] = {
      {"65,536 columns", 65536, &integer},
      {"fixed part of 65,546 bytes", 2521, &ts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTovTTab handle;
    // One value object serves every column, so even the widest case needs only pointers.
    std::vector<CTovData*> values(static_cast<std::size_t>(c.count), c.value);
    EXPECT_EQ(Build(handle, values), eTovFalse);
    EXPECT_EQ(handle.state()->colCount, 0);
    EXPECT_EQ(handle.state()->columns, nullptr);
  }
  // The largest timestamp row that still fits: 2520 * 26 = 65,520, and one more slot would pass
  // 65,535.
  CTovTTab fits;
  std::vector<CTovData*> values(2520, &ts);  // 65,520 bytes
  EXPECT_EQ(Build(fits, values), eTovTrue);
  EXPECT_EQ(fits.state()->fixedSize, 65520);
}

TEST(TTabBuild, EachFailureLeavesAnEmptyStateAndNoLeak) {
  CTovInteger integer;
  CTovChar text(u"");
  CTovDate date;
  for (bool raise : {true, false}) {
    for (bool throwing : {false, true}) {
      // n is the number of host calls or allocations that succeed before the injected failure. It
      // grows until a build finishes without reaching one, so the sweep needs no fixed count of
      // steps.
      for (long n = 0;; ++n) {
        SCOPED_TRACE(testing::Message() << "raise=" << raise << " throwing=" << throwing << " n=" << n);
        HostTestScope host(raise);
        CTovTTab handle;
        CTovRow columns(4);
        CTovData* values[] = {&integer, &text, &date, &integer};
        for (int k = 0; k < 4; ++k) columns[k].setData(values[k]);
        // Armed only after the handle and the row are built, so the failures fall inside
        // TTabBuild.
        if (throwing) {
          host.ThrowAfter(HostOp::kAny, n, kNoMemory);
        } else {
          host.FailAllocationAfter(n);
        }
        int code = 0;
        ETovBoolean result = tmptbl_test::CatchCode(&code, [&] { return TTabBuild(columns, handle.state()); });
        if (host.InjectedFailures() == 0) {
          EXPECT_EQ(result, eTovTrue);
          // Date 8, text 2 and two integers of 4 each.
          EXPECT_EQ(handle.state()->fixedSize, 18);
          break;
        }
        EXPECT_NE(result, eTovTrue);
        if (code == 0) {
          EXPECT_EQ(handle.state()->colCount, 0);
          EXPECT_EQ(handle.state()->columns, nullptr);
        } else {
          // With raise off and no injected throw, a failed allocation must come back as a return
          // value, never as a code.
          EXPECT_TRUE(raise || throwing) << "code " << code;
        }
      }
    }
  }
}

// Slots are laid out afresh for the chosen columns: bits then text puts the text at 0 and the bits
// at 2. A packed column keeps its place in the list but gets class 0 and no room, so {2, 1} needs
// just the text's 2 bytes.
TEST(TTabProject, ProjectsClassesAndAttributes) {
  HostTestScope host;
  CTovBitString bits;
  CTovChar text(u"", 1, eTovImplicit);
  CTovInteger integer;
  CTovTTab source;
  ASSERT_EQ(Build(source, {&bits, &text, &integer}), eTovTrue);
  struct Case {
    const char* name;
    std::vector<int> list;
    Layout want;
  } cases[] = {
      {"bits, text", {0, 1}, {{8, 7}, {2, 0}, 10}},
      {"packed gets no class", {2, 1}, {{0, 7}, {0, 0}, 2}},
      {"a column twice", {1, 1}, {{7, 7}, {0, 2}, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTovTTab target;
    ASSERT_EQ(TTabProject(target.state(), source.state(), static_cast<int>(c.list.size()), c.list.data()),
              eTovTrue);
    Layout got = LayoutOf(*target.state());
    EXPECT_EQ(got.classes, c.want.classes);
    EXPECT_EQ(got.offsets, c.want.offsets);
    EXPECT_EQ(got.fixedSize, c.want.fixedSize);
    for (int k = 0; k < target.state()->colCount; ++k) {
      const ColumnDesc& entry = target.state()->columns[k];
      if (entry.storageClass == kClassChar) {
        EXPECT_EQ(entry.collation, 1u);
        EXPECT_EQ(entry.coercibility, eTovImplicit);
      }
      // Holds for the integer too, although its source column has prototypes.
      EXPECT_EQ(entry.prototype, nullptr);
    }
  }
}

TEST(TTabProject, RefusesBadListsWithBadArgument) {
  CTovInteger integer;
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    CTovTTab source;
    ASSERT_EQ(Build(source, {&integer, &integer}), eTovTrue);
    // The source has columns 0 and 1, so 2 is the first index out of range. The list called fine
    // has a single element, so a count of 65,536 must be refused before the list is walked.
    int two[] = {0, 2}, negative[] = {-1}, fine[] = {1};
    struct Case {
      const char* name;
      int count;
      const int* list;
    } cases[] = {
        {"count 0", 0, fine}, {"column beyond", 2, two}, {"negative column", 1, negative},
        {"no list", 1, nullptr}, {"count 65,536", 65536, fine},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      CTovTTab target;
      host.ResetCounts();
      int code = 0;
      ETovBoolean result = tmptbl_test::CatchCode(&code, [&] { return TTabProject(target.state(), source.state(), c.count, c.list); });
      EXPECT_EQ(code, raise ? kBadArgument : 0);
      if (!raise) {
        EXPECT_EQ(result, eTovFalse);
      }
      EXPECT_EQ(target.state()->columns, nullptr);
      EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
    }
  }
}

TEST(CTovTTab, SharedStateLivesUntilTheLastHandle) {
  HostTestScope host;
  CTovInteger integer;
  // Handles live on the heap so that each can be ended at a chosen point.
  auto first = std::make_unique<CTovTTab>();
  ASSERT_EQ(Build(*first, {&integer}), eTovTrue);
  auto second = std::make_unique<CTovTTab>(*first);
  EXPECT_EQ(second->state(), first->state());
  EXPECT_EQ(first->state()->refCount, 2u);
  const long live = host.LiveBlocks();
  first.reset();
  EXPECT_EQ(host.LiveBlocks(), live - 1);  // the handle alone
  ASSERT_NE(TTabColumn(second.get(), 0), nullptr);
  EXPECT_NE(TTabColumn(second.get(), 0)->prototype, nullptr);
  second.reset();  // the leak check at the scope's end sees the rest freed
}

// One more reference would wrap the count to 0, so the copy gets no state at all, and reading it
// must still work.
TEST(CTovTTab, CountAtItsMaximumRefusesAnotherHandle) {
  HostTestScope host;
  CTovTTab handle;
  handle.state()->refCount = UINT32_MAX;
  CTovTTab copy(handle);
  EXPECT_EQ(copy.state(), nullptr);
  EXPECT_EQ(TTabColNum(&copy), 0);
  // Restores the true number of handles, so that the destructor finds itself the last one and
  // frees the state.
  handle.state()->refCount = 1;
}

TEST(TTabColumn, OutOfRangeGivesNull) {
  HostTestScope host;
  CTovInteger integer;
  CTovTTab handle;
  ASSERT_EQ(Build(handle, {&integer, &integer}), eTovTrue);
  EXPECT_NE(TTabColumn(&handle, 1), nullptr);
  // The index equal to the column count is the first one refused.
  EXPECT_EQ(TTabColumn(&handle, 2), nullptr);
  EXPECT_EQ(TTabColumn(&handle, -1), nullptr);
  EXPECT_EQ(TTabColumn(nullptr, 0), nullptr);
  EXPECT_EQ(TTabColNum(&handle), 2);
  EXPECT_EQ(TTabColNum(nullptr), 0);
}

}  // namespace
}  // namespace tmptbl
