// Row directory: page filling and growth against a model of the entries, the
// mark bit, clearing marks without touching what lies beyond the rows, the
// 65535-slot limit, copies, exact account calls, and sweeps that fail each
// allocation and throw from each host call in turn, in both account modes.
#include "storage/row_directory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "KySqlDataTesting.h"
#include "support/codes.h"
#include "foundation/error_codes.h"

namespace tmptbl {
namespace {

constexpr int kHostCode = 2560;  // what an injected host throw carries
constexpr RowEntry kPoisonEntry = 0xA5A5A5A5A5A5A5A5u;  // fresh host memory

// The address the k-th appended row claims to be at (never dereferenced).
const void* FakeRow(int k) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x100000 + 16 * k));
}

struct ReleaseDirectory {
  void operator()(RowDirectory* dir) const { RowDirRelease(dir); }
};
using Directory = std::unique_ptr<RowDirectory, ReleaseDirectory>;

Directory NewDirectory() {
  Directory dir(RowDirNew());
  EXPECT_NE(dir, nullptr);
  return dir;
}

void Append(RowDirectory* dir, int from, int count) {
  for (int k = from; k < from + count; ++k) ASSERT_EQ(RowDirAppend(dir, FakeRow(k)), eTovTrue);
}

// Everything an append or a copy could change, to compare before and after.
struct DirState {
  RowEntry** pages;
  unsigned char* current;
  std::uint16_t pageSlots, lastPageUsed;
  std::int32_t rowCount, cursor, lastPage;
  std::vector<RowEntry*> slots;
  std::vector<RowEntry> entries;
  bool operator==(const DirState&) const = default;
};
DirState StateOf(const RowDirectory* d, bool withEntries = true) {
  DirState s{d->pages, d->current, d->pageSlots, d->lastPageUsed, d->rowCount, d->cursor, d->lastPage,
             std::vector<RowEntry*>(d->pages, d->pages + d->pageSlots), {}};
  if (withEntries) {
    for (TovLong n = 0; n < d->rowCount; ++n) s.entries.push_back(RowDirRef(d, n));
  }
  return s;
}

// Entries 0..count-1 hold FakeRow(0..count-1), unmarked, where RowDirRef
// says, and the counters obey rowCount = 512 * lastPage + lastPageUsed.
void ExpectRows(const RowDirectory* d, int count) {
  ASSERT_EQ(d->rowCount, count);
  EXPECT_EQ(d->rowCount, kRefsPerPage * d->lastPage + d->lastPageUsed);
  for (int n = 0; n < count; ++n) {
    ASSERT_EQ(RowDirAddress(d, n), FakeRow(n)) << "row " << n;
    ASSERT_FALSE(RowEntryMarked(RowDirRef(d, n)));
    ASSERT_EQ(&RowDirRef(d, n), &d->pages[n / kRefsPerPage][n % kRefsPerPage]);
  }
  for (int p = d->lastPage + 1; p < d->pageSlots; ++p) ASSERT_EQ(d->pages[p], nullptr) << "slot " << p;
}

using tmptbl_test::CatchCode;

TEST(RowDirNew, StartsWithOneUnclearedPageAndNinetyNineNullSlots) {
  HostTestScope host;  // poisons every block
  Directory dir = NewDirectory();
  ASSERT_NE(dir->pages, nullptr);
  EXPECT_NE(dir->pages[0], nullptr);
  EXPECT_EQ(dir->pages[0][0], kPoisonEntry);  // pages are filled by appends only
  EXPECT_EQ(dir->current, nullptr);
  EXPECT_EQ(dir->pageSlots, 100);
  EXPECT_EQ(dir->lastPageUsed, 0);
  EXPECT_EQ(dir->rowCount, 0);
  EXPECT_EQ(dir->cursor, 0);
  EXPECT_EQ(dir->lastPage, 0);
  ExpectRows(dir.get(), 0);
  EXPECT_EQ(host.LiveBlocks(), 3);  // record, page table, page
}

TEST(RowDirAppend, FillsPagesInOrder) {
  struct Case {
    int rows, lastPage, lastPageUsed;
  } cases[] = {{1, 0, 1}, {511, 0, 511}, {512, 0, 512}, {513, 1, 1}, {1024, 1, 512}, {1025, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    HostTestScope host;
    Directory dir = NewDirectory();
    host.ResetCounts();
    Append(dir.get(), 0, c.rows);
    ExpectRows(dir.get(), c.rows);
    EXPECT_EQ(dir->lastPage, c.lastPage);
    EXPECT_EQ(dir->lastPageUsed, c.lastPageUsed);
    EXPECT_EQ(dir->pageSlots, 100);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), c.lastPage);  // a page each 512 rows, taken lazily
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
  }
}

TEST(RowDirAppend, DoublesThePageTableWhenItIsFull) {
  HostTestScope host;
  Directory dir = NewDirectory();
  const int hundredPages = 100 * kRefsPerPage;
  Append(dir.get(), 0, hundredPages);
  EXPECT_EQ(dir->pageSlots, 100);
  EXPECT_EQ(dir->lastPage, 99);

  RowEntry** oldTable = dir->pages;
  const long live = host.LiveBlocks();
  host.ResetCounts();
  Append(dir.get(), hundredPages, 1);
  EXPECT_EQ(dir->pageSlots, 200);
  EXPECT_EQ(dir->lastPage, 100);
  EXPECT_NE(dir->pages, oldTable);
  EXPECT_EQ(host.Calls(HostOp::kMalloc), 2);  // new table and new page
  EXPECT_EQ(host.LiveBlocks(), live + 1);     // the old table went back

  // The next hundred pages take a page each and no table.
  host.ResetCounts();
  Append(dir.get(), hundredPages + 1, 100 * kRefsPerPage - 1);
  EXPECT_EQ(dir->pageSlots, 200);
  EXPECT_EQ(dir->lastPage, 199);
  EXPECT_EQ(host.Calls(HostOp::kMalloc), 99);
  Append(dir.get(), 200 * kRefsPerPage, 1);
  EXPECT_EQ(dir->pageSlots, 400);
  ExpectRows(dir.get(), 200 * kRefsPerPage + 1);
}

TEST(RowDirAppend, StoresAnAddressWithItsLowBitCleared) {
  HostTestScope host;
  Directory dir = NewDirectory();
  const auto* odd = static_cast<const unsigned char*>(FakeRow(7)) + 1;
  ASSERT_EQ(RowDirAppend(dir.get(), odd), eTovTrue);
  EXPECT_EQ(RowDirRef(dir.get(), 0), RowEntryOf(FakeRow(7)));
  EXPECT_FALSE(RowEntryMarked(RowDirRef(dir.get(), 0)));
  EXPECT_EQ(RowDirAddress(dir.get(), 0), FakeRow(7));
}

TEST(RowDirRef, MarksStayWithThePositionOnExchange) {
  HostTestScope host;
  Directory dir = NewDirectory();
  RowDirectory* d = dir.get();
  Append(d, 0, 600);
  RowEntrySetMark(RowDirRef(d, 3));
  RowEntrySetMark(RowDirRef(d, 599));
  EXPECT_TRUE(RowEntryMarked(RowDirRef(d, 3)));
  EXPECT_EQ(RowDirAddress(d, 3), FakeRow(3));  // the mark is no part of the address

  RowDirSwapAddresses(d, 3, 10);  // marked with unmarked
  EXPECT_EQ(RowDirAddress(d, 3), FakeRow(10));
  EXPECT_EQ(RowDirAddress(d, 10), FakeRow(3));
  EXPECT_TRUE(RowEntryMarked(RowDirRef(d, 3)));
  EXPECT_FALSE(RowEntryMarked(RowDirRef(d, 10)));

  RowDirSwapAddresses(d, 599, 3);  // both marked, across pages
  EXPECT_EQ(RowDirAddress(d, 599), FakeRow(10));
  EXPECT_EQ(RowDirAddress(d, 3), FakeRow(599));
  EXPECT_TRUE(RowEntryMarked(RowDirRef(d, 599)));
  EXPECT_TRUE(RowEntryMarked(RowDirRef(d, 3)));

  const RowEntry before = RowDirRef(d, 599);
  RowDirSwapAddresses(d, 599, 599);
  EXPECT_EQ(RowDirRef(d, 599), before);

  RowEntryClearMark(RowDirRef(d, 3));
  EXPECT_FALSE(RowEntryMarked(RowDirRef(d, 3)));
  EXPECT_EQ(RowDirAddress(d, 3), FakeRow(599));
}

TEST(RowDirClearMarks, ClearsEveryRowAndNothingBeyond) {
  for (int rows : {0, 1, 512, 1000, 1024}) {
    SCOPED_TRACE(rows);
    HostTestScope host;  // the unused slots of the last page keep their poison
    Directory dir = NewDirectory();
    RowDirectory* d = dir.get();
    Append(d, 0, rows);
    for (int n = 0; n < rows; ++n) RowEntrySetMark(RowDirRef(d, n));
    host.ResetCounts();
    EXPECT_EQ(RowDirClearMarks(d), eTovTrue);
    EXPECT_EQ(host.Calls(HostOp::kAny), 0);
    ExpectRows(d, rows);
    for (int k = d->lastPageUsed; k < kRefsPerPage; ++k) {
      ASSERT_EQ(d->pages[d->lastPage][k], kPoisonEntry) << "slot " << k;
    }
  }
  HostTestScope host;
  EXPECT_EQ(RowDirClearMarks(nullptr), eTovFalse);
}

// A directory whose page table has `slots` slots, every one in use and full.
// All slots share one page, so that a table near the 16-bit limit costs one
// page instead of 65534. Released with ReleaseShared.
RowDirectory* FabricateFull(std::uint16_t slots) {
  auto* d = static_cast<RowDirectory*>(TovMemoryMalloc(sizeof(RowDirectory)));
  auto* shared = static_cast<RowEntry*>(TovMemoryMalloc(kPageBytes));
  d->pages = static_cast<RowEntry**>(TovMemoryMalloc(slots * sizeof(RowEntry*)));
  for (int p = 0; p < slots; ++p) d->pages[p] = shared;
  d->current = nullptr;
  d->pageSlots = slots;
  d->lastPageUsed = kRefsPerPage;
  d->lastPage = slots - 1;
  d->rowCount = slots * kRefsPerPage;
  d->cursor = 0;
  return d;
}
void ReleaseShared(RowDirectory* d) {
  RowEntry* shared = d->pages[0];
  for (int p = 1; p <= d->lastPage; ++p) {
    if (d->pages[p] != shared) TovMemoryFree(d->pages[p]);
  }
  TovMemoryFree(shared);
  TovMemoryFree(d->pages);
  TovMemoryFree(d);
}

// Near the 16-bit limit a doubling stops at 65535 slots.
TEST(RowDirAppend, GrowsNoFurtherThanTheLastPageSlot) {
  HostTestScope host;
  RowDirectory* d = FabricateFull(40000);
  ASSERT_EQ(RowDirAppend(d, FakeRow(0)), eTovTrue);
  EXPECT_EQ(d->pageSlots, kMaxPageSlots);
  EXPECT_EQ(d->lastPage, 40000);
  EXPECT_EQ(d->rowCount, 40000 * kRefsPerPage + 1);
  for (int p = d->lastPage + 1; p < d->pageSlots; ++p) ASSERT_EQ(d->pages[p], nullptr) << "slot " << p;
  ReleaseShared(d);
}

// Fetching ahead stops at the row count: a directory whose page table is
// full has no slot past its last page (reading one is a heap overflow under
// AddressSanitizer), and one whose last page is full has a null slot next.
TEST(RowDirFetchAhead, ReadsNoEntryAtOrPastTheRowCount) {
  HostTestScope host;
  RowDirectory* full = FabricateFull(3);
  Directory onePage = NewDirectory();
  Append(onePage.get(), 0, kRefsPerPage);
  for (const RowDirectory* d : {static_cast<const RowDirectory*>(full), static_cast<const RowDirectory*>(onePage.get())}) {
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{d->rowCount} - 1, std::int64_t{d->rowCount},
                           std::int64_t{d->rowCount} + kRowsFetchedAhead, std::int64_t{1} << 40}) {
      RowDirFetchAhead(d, n);
    }
  }
  ReleaseShared(full);
}

TEST(RowDirAppend, StopsAtTheLastPageSlot) {
  for (bool raise : {true, false}) {
    SCOPED_TRACE(testing::Message() << "raise=" << raise);
    HostTestScope host(raise);
    RowDirectory* d = FabricateFull(kMaxPageSlots - 1);
    Append(d, 0, kRefsPerPage);  // the last slot's page, then full
    EXPECT_EQ(d->pageSlots, kMaxPageSlots);
    EXPECT_EQ(d->rowCount, 33553920);
    EXPECT_EQ(RowDirAddress(d, 33553920 - 1), FakeRow(kRefsPerPage - 1));

    const DirState before = StateOf(d, /*withEntries=*/false);
    const RowEntry lastEntry = RowDirRef(d, d->rowCount - 1);
    host.ResetCounts();
    int thrown = 0;
    EXPECT_EQ(CatchCode(&thrown, [&] { return RowDirAppend(d, FakeRow(0)); }), eTovFalse);
    EXPECT_EQ(thrown, raise ? kNoMemory : 0);
    EXPECT_EQ(StateOf(d, false), before);
    EXPECT_EQ(RowDirRef(d, d->rowCount - 1), lastEntry);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);  // refused before asking for memory
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
    ReleaseShared(d);
  }
}

TEST(RowDirAppend, MissingMemoryChangesNothing) {
  struct Case {
    const char* name;
    int rows;      // rows in before the failing append
    long succeed;  // allocations that succeed before the failing one
  } cases[] = {
      {"null directory", -1, -1},
      {"next page in the table", kRefsPerPage, 0},
      {"grown table", 100 * kRefsPerPage, 0},
      {"page after the grown table", 100 * kRefsPerPage, 1},
  };
  for (bool raise : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      HostTestScope host(raise);
      Directory dir;
      if (c.rows >= 0) {
        dir = NewDirectory();
        Append(dir.get(), 0, c.rows);
      }
      const DirState before = dir ? StateOf(dir.get()) : DirState{};
      const long live = host.LiveBlocks();
      host.ResetCounts();
      if (c.succeed >= 0) host.FailAllocationAfter(c.succeed);
      int thrown = 0;
      EXPECT_EQ(CatchCode(&thrown, [&] { return RowDirAppend(dir.get(), FakeRow(c.rows)); }), eTovFalse);
      EXPECT_EQ(thrown, raise ? kNoMemory : 0);
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
      EXPECT_EQ(host.LiveBlocks(), live);
      if (!dir) continue;
      EXPECT_EQ(StateOf(dir.get()), before);
      ASSERT_EQ(RowDirAppend(dir.get(), FakeRow(c.rows)), eTovTrue);  // memory is back
      ExpectRows(dir.get(), c.rows + 1);
    }
  }
}

// A code thrown by the host while a page (or a grown table) is taken goes
// straight to the caller; what was taken goes back and nothing changes.
TEST(RowDirAppend, HostCodePassesStraightThroughAGrowth) {
  for (bool raise : {true, false}) {
    for (int rows : {kRefsPerPage, 100 * kRefsPerPage}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "raise=" << raise << " rows=" << rows << " n=" << n);
        HostTestScope host(raise);
        Directory dir = NewDirectory();
        Append(dir.get(), 0, rows);
        const DirState before = StateOf(dir.get());
        const long live = host.LiveBlocks();
        host.ThrowAfter(HostOp::kAny, n - 1, kHostCode);
        int thrown = 0;
        ETovBoolean done = CatchCode(&thrown, [&] { return RowDirAppend(dir.get(), FakeRow(rows)); });
        host.Disarm();
        if (host.InjectedThrows() == 0) {
          EXPECT_EQ(done, eTovTrue);
          ExpectRows(dir.get(), rows + 1);
          break;
        }
        EXPECT_EQ(thrown, kHostCode);  // not guarded: the code is not the directory's to weigh
        EXPECT_EQ(StateOf(dir.get()), before);
        EXPECT_EQ(host.LiveBlocks(), live);
      }
    }
  }
}

TEST(PageTableNew, AccountCallsOfEachOutcome) {
  struct Case {
    const char* name;
    long succeed;  // allocations before the failing one; -1 none fails
    bool raise;
    int thrown;
    long checks, decreases;
  } cases[] = {
      {"success", -1, true, 0, 0, 1},
      {"no table, thrown", 0, true, kNoMemory, 2, 0},
      {"no page, thrown", 1, true, kNoMemory, 2, 0},
      {"no table, zero mode", 0, false, 0, 1, 1},
      {"no page, zero mode", 1, false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host(c.raise);
    host.FailAllocationAfter(c.succeed);
    int thrown = 0;
    RowEntry** table = CatchCode(&thrown, [] { return PageTableNew(); });
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(table != nullptr, c.succeed < 0);
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), c.decreases);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), c.checks);
    if (table == nullptr) {
      EXPECT_EQ(host.LeakedBlocks(), 0);
      continue;
    }
    EXPECT_NE(table[0], nullptr);
    for (int k = 1; k < 100; ++k) EXPECT_EQ(table[k], nullptr) << "slot " << k;
    TovMemoryFree(table[0]);
    TovMemoryFree(table);
  }
}

TEST(RowDirNew, AccountCallsOfEachOutcome) {
  struct Case {
    const char* name;
    long succeed;  // allocations before the failing one: record, table, page
    bool raise;
    int thrown;
    long increases, checks, decreases;
  } cases[] = {
      {"success", -1, true, 0, 2, 0, 2},
      {"no record, thrown", 0, true, kNoMemory, 1, 2, 0},
      {"no table, thrown", 1, true, kNoMemory, 2, 3, 0},
      {"no page, thrown", 2, true, kNoMemory, 2, 3, 0},
      {"no record, zero mode", 0, false, 0, 1, 1, 1},
      {"no table, zero mode", 1, false, 0, 2, 2, 2},
      {"no page, zero mode", 2, false, 0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host(c.raise);
    host.FailAllocationAfter(c.succeed);
    int thrown = 0;
    Directory dir(CatchCode(&thrown, [] { return RowDirNew(); }));
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(dir != nullptr, c.succeed < 0);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), c.succeed < 0 ? 3 : c.succeed + 1);
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), c.increases);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), c.decreases);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), c.checks);
    if (!dir) {
      EXPECT_EQ(host.LeakedBlocks(), 0);
    }
  }
}

// Each host call of a creation throws in turn: whatever code arrives, the
// caller sees 40968 (or null) and nothing stays behind.
TEST(DirectoryCreation, CodeFromEachHostCallBecomesNoMemory) {
  struct Subject {
    const char* name;
    void (*make)();  // creates and gives back again
  } subjects[] = {
      {"PageTableNew", [] {
         RowEntry** table = PageTableNew();
         if (table != nullptr) TovMemoryFree(table[0]);
         TovMemoryFree(table);
       }},
      {"RowDirNew", [] { RowDirRelease(RowDirNew()); }},
  };
  for (const Subject& subject : subjects) {
    for (bool raise : {true, false}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << subject.name << " raise=" << raise << " n=" << n);
        HostTestScope host(raise);  // and checks that nothing leaked
        host.ThrowAfter(HostOp::kAny, n - 1, kHostCode);
        int thrown = 0;
        CatchCode(&thrown, [&] {
          subject.make();
          return 0;
        });
        host.Disarm();
        if (host.InjectedThrows() == 0) break;
        EXPECT_EQ(thrown, raise ? kNoMemory : 0);
        EXPECT_EQ(host.LeakedBlocks(), 0);
      }
    }
  }
}

TEST(RowDirCopy, OwnsItsPagesAndKeepsEntriesMarksAndCursor) {
  for (int rows : {0, 1, 513, 100 * kRefsPerPage + 1}) {
    SCOPED_TRACE(rows);
    HostTestScope host;
    Directory source = NewDirectory();
    RowDirectory* s = source.get();
    Append(s, 0, rows);
    for (int n = 0; n < rows; n += 7) RowEntrySetMark(RowDirRef(s, n));
    if (rows > 0) {
      s->cursor = rows - 1;
      s->current = RowDirAddress(s, rows - 1);
    }
    const DirState before = StateOf(s);
    host.ResetCounts();
    Directory copy(RowDirCopy(*s));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 2 + s->lastPage + 1);  // record, table, pages
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);

    DirState got = StateOf(copy.get());
    EXPECT_NE(got.pages, before.pages);
    for (int p = 0; p <= s->lastPage; ++p) EXPECT_NE(copy->pages[p], s->pages[p]);
    got.pages = before.pages;
    got.slots = before.slots;  // the same shape: null beyond lastPage
    for (int p = s->lastPage + 1; p < copy->pageSlots; ++p) EXPECT_EQ(copy->pages[p], nullptr);
    EXPECT_EQ(got, before);

    if (rows == 0) continue;
    RowEntryClearMark(RowDirRef(copy.get(), 0));
    RowDirSwapAddresses(copy.get(), 0, rows - 1);
    ASSERT_EQ(RowDirAppend(copy.get(), FakeRow(rows)), eTovTrue);
    EXPECT_EQ(StateOf(s), before);  // the source sees none of it
  }
}

// The copy of a directory of two pages runs out of memory, or meets a host
// code, at each of its allocations in turn: the source is untouched and
// everything the copy took is given back.
TEST(RowDirCopy, EachFailureGivesBackWhatItTook) {
  for (bool throwing : {false, true}) {
    for (bool raise : {true, false}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << (throwing ? "host throws" : "allocation fails")
                                        << " raise=" << raise << " n=" << n);
        HostTestScope host(raise);
        Directory source = NewDirectory();
        Append(source.get(), 0, 600);
        RowEntrySetMark(RowDirRef(source.get(), 599));
        const DirState before = StateOf(source.get());
        const long live = host.LiveBlocks();
        if (throwing) {
          host.ThrowAfter(HostOp::kAny, n - 1, kHostCode);
        } else {
          host.FailAllocationAfter(n - 1);
        }
        host.ResetCounts();
        int thrown = 0;
        Directory copy(CatchCode(&thrown, [&] { return RowDirCopy(*source); }));
        host.Disarm();
        EXPECT_EQ(StateOf(source.get()), before);
        if (host.InjectedFailures() == 0) {
          ASSERT_NE(copy, nullptr);
          EXPECT_EQ(n, 5);  // record, table, two pages, then none left to fail
          EXPECT_EQ(StateOf(copy.get()).entries, before.entries);
          break;
        }
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(thrown, throwing ? kHostCode : raise ? kNoMemory : 0);
        EXPECT_EQ(host.Calls(HostOp::kCheckAccount), throwing ? 0 : 1);
        EXPECT_EQ(host.LiveBlocks(), live);
      }
    }
  }
}

TEST(RowDirRelease, TakesNullAndHalfBuiltDirectories) {
  HostTestScope host;  // checks that all went back
  RowDirRelease(nullptr);
  auto* bare = static_cast<RowDirectory*>(TovMemoryMalloc(sizeof(RowDirectory)));
  bare->pages = nullptr;
  bare->lastPage = 0;
  RowDirRelease(bare);
  Directory big = NewDirectory();
  Append(big.get(), 0, 100 * kRefsPerPage + 3);
}

}  // namespace
}  // namespace tmptbl
