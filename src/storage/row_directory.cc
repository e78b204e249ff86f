// Row directory: making, growing, copying and releasing it.
//
// Host memory is never assumed cleared: each record and page table is set
// field by field, slot by slot, as soon as it is taken. Pages are not cleared;
// their entries are written by appends before anything reads them. A piece
// that a later host call could strand (by returning null or by throwing) is
// held by a HeldBlock until it is installed, so every failure gives back
// what it took.
#include "storage/row_directory.h"

#include <cstring>
#include <memory>

#include "foundation/error_codes.h"
#include "foundation/guarded.h"
#include "foundation/report.h"

namespace tmptbl {
namespace {

// Gives a host block back; a HeldBlock's deleter.
struct GiveBackBlock {
  void operator()(void* block) const noexcept { TovMemoryFree(block); }
};
// Releases a directory that is being built; a HeldDirectory's deleter.
struct GiveBackDirectory {
  void operator()(RowDirectory* dir) const noexcept { RowDirRelease(dir); }
};
// A block or directory that goes back to the host unless it is released to
// its place first: also when a host call in between throws.
template <typename T>
using HeldBlock = std::unique_ptr<T, GiveBackBlock>;
using HeldDirectory = std::unique_ptr<RowDirectory, GiveBackDirectory>;

// A page table of `count` null slots; null without memory.
RowEntry** TakeSlots(unsigned count) {
  auto* slots = static_cast<RowEntry**>(TovMemoryMalloc(count * sizeof(RowEntry*)));
  if (slots == nullptr) return nullptr;
  for (unsigned k = 0; k < count; ++k) slots[k] = nullptr;
  return slots;
}

// A page of 512 entries, not cleared; null without memory.
RowEntry* TakePage() { return static_cast<RowEntry*>(TovMemoryMalloc(kPageBytes)); }

// A directory record without page table, set field by field; null without
// memory.
RowDirectory* TakeRecord() {
  auto* dir = static_cast<RowDirectory*>(TovMemoryMalloc(sizeof(RowDirectory)));
  if (dir == nullptr) return nullptr;
  dir->pages = nullptr;
  dir->current = nullptr;
  dir->pageSlots = 0;
  dir->lastPageUsed = 0;
  dir->rowCount = 0;
  dir->cursor = 0;
  dir->lastPage = 0;
  return dir;
}

// Gives back a page table and its first page, whichever were taken, and
// nulls both so that no later step gives them back again.
void GiveBackTable(RowEntry**& table, RowEntry*& page) {
  TovMemoryFree(page);
  page = nullptr;
  TovMemoryFree(table);
  table = nullptr;
}

// The failure of a directory operation that is not guarded: 40968, thrown
// when the account asks for it.
ETovBoolean ReportNoMemory() {
  ReportCode(kNoMemory);
  return eTovFalse;
}

// The page-slot count after `slots` fills: doubled, up to the 16-bit limit.
// Growing geometrically keeps the copying of the page table to a constant
// share of the appends, where a slot at a time copied it once per page.
std::uint16_t GrownSlots(std::uint16_t slots) {
  const unsigned doubled = 2u * slots;
  return static_cast<std::uint16_t>(doubled < kMaxPageSlots ? doubled : kMaxPageSlots);
}

// Puts a new page after the last one, growing the page table when it has no
// free slot. False, with the directory unchanged, when the table is at its
// 16-bit limit or memory is missing.
bool OpenNextPage(RowDirectory* dir) {
  const bool grow = dir->lastPage == dir->pageSlots - 1;
  if (grow && dir->pageSlots == kMaxPageSlots) return false;
  const std::uint16_t slots = grow ? GrownSlots(dir->pageSlots) : dir->pageSlots;
  HeldBlock<RowEntry*> grown(grow ? TakeSlots(slots) : nullptr);
  if (grow && grown == nullptr) return false;
  RowEntry* page = TakePage();
  if (page == nullptr) return false;
  if (grow) {
    std::memcpy(grown.get(), dir->pages, dir->pageSlots * sizeof(RowEntry*));
    TovMemoryFree(dir->pages);
    dir->pages = grown.release();
    dir->pageSlots = slots;
  }
  dir->pages[dir->lastPage + 1] = page;
  ++dir->lastPage;
  dir->lastPageUsed = 0;
  return true;
}

// Entries held by page p of a directory.
unsigned EntriesInPage(const RowDirectory& dir, std::int32_t p) {
  return p < dir.lastPage ? static_cast<unsigned>(kRefsPerPage) : dir.lastPageUsed;
}

// Gives `copy` a page table of source's slot count and a page for each page
// in use, with its entries and their marks. False at the first missing piece;
// what was taken stays installed in `copy`, for its release.
bool CopyPages(const RowDirectory& source, RowDirectory* copy) {
  copy->pages = TakeSlots(source.pageSlots);
  if (copy->pages == nullptr) return false;
  copy->pageSlots = source.pageSlots;
  copy->lastPage = source.lastPage;  // the release walks these slots; null until taken
  for (std::int32_t p = 0; p <= source.lastPage; ++p) {
    copy->pages[p] = TakePage();
    if (copy->pages[p] == nullptr) return false;
    std::memcpy(copy->pages[p], source.pages[p], EntriesInPage(source, p) * sizeof(RowEntry));
  }
  return true;
}

}  // namespace

RowEntry** PageTableNew() {
  RowEntry** table = nullptr;
  RowEntry* page = nullptr;
  GuardedOp<RowEntry**> op(nullptr);
  return op.Run(
      [&] {
        table = TakeSlots(kInitialPageSlots);
        if (table != nullptr) page = TakePage();
        if (page == nullptr) {
          GiveBackTable(table, page);
          return op.FailAndLeave(kNoMemory);
        }
        table[0] = page;
        return op.Leave(table);
      },
      [&](int) {
        GiveBackTable(table, page);
        return PassOn(kNoMemory);
      });
}

RowDirectory* RowDirNew() {
  RowDirectory* dir = nullptr;
  GuardedOp<RowDirectory*> op(nullptr);
  return op.Run(
      [&] {
        dir = TakeRecord();
        if (dir != nullptr) {
          dir->pages = PageTableNew();
          if (dir->pages != nullptr) dir->pageSlots = kInitialPageSlots;
        }
        if (dir == nullptr || dir->pages == nullptr) {
          RowDirRelease(dir);
          dir = nullptr;
          return op.FailAndLeave(kNoMemory);
        }
        return op.Leave(dir);
      },
      [&](int) {
        RowDirRelease(dir);  // record, and the page table once installed
        dir = nullptr;
        return PassOn(kNoMemory);
      });
}

ETovBoolean RowDirAppend(RowDirectory* dir, const void* address) {
  if (dir == nullptr) return ReportNoMemory();
  if (dir->lastPageUsed == kRefsPerPage && !OpenNextPage(dir)) return ReportNoMemory();
  dir->pages[dir->lastPage][dir->lastPageUsed] = RowEntryOf(address);
  ++dir->lastPageUsed;
  ++dir->rowCount;
  return eTovTrue;
}

ETovBoolean RowDirClearMarks(RowDirectory* dir) {
  if (dir == nullptr) return eTovFalse;
  for (std::int32_t p = 0; p <= dir->lastPage; ++p) {
    RowEntry* page = dir->pages[p];
    const unsigned used = EntriesInPage(*dir, p);
    for (unsigned k = 0; k < used; ++k) RowEntryClearMark(page[k]);
  }
  return eTovTrue;
}

void RowDirRelease(RowDirectory* dir) noexcept {
  if (dir == nullptr) return;
  if (dir->pages != nullptr) {
    for (std::int32_t p = 0; p <= dir->lastPage; ++p) TovMemoryFree(dir->pages[p]);
    TovMemoryFree(dir->pages);
    dir->pages = nullptr;
  }
  TovMemoryFree(dir);
}

RowDirectory* RowDirCopy(const RowDirectory& source) {
  HeldDirectory copy(TakeRecord());
  if (copy == nullptr || !CopyPages(source, copy.get())) {
    copy.reset();  // given back before the failure is reported
    ReportNoMemory();
    return nullptr;
  }
  copy->current = source.current;
  copy->lastPageUsed = source.lastPageUsed;
  copy->rowCount = source.rowCount;
  copy->cursor = source.cursor;
  return copy.release();
}

}  // namespace tmptbl
