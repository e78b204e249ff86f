// Row directory: a table's references to its stored rows, 512 to a page.
//
// Row number n is entry n % 512 of page n / 512. An entry is the 64-bit
// address of a stored row whose bit 0 is the mark that sorting uses for group
// and run ends; stored rows start at even addresses, so the bit is never part
// of the address. Sorting permutes entries and never moves a stored row; the
// relational operators build new directories over rows that stay put.
//
//   pages ──> [slot 0][slot 1] ... [slot pageSlots-1]   page table (8 bytes a slot)
//                |       |
//                v       v
//             page 0   page 1 ...   4096 bytes: 512 entries
//
// Invariants: pages 0 to lastPage - 1 hold 512 entries each, page lastPage
// holds lastPageUsed (1 to 512 once a row is in; 0 only while rowCount is 0);
// rowCount = 512 * lastPage + lastPageUsed; slots past lastPage are null;
// pageSlots never exceeds 65535, so a directory holds at most 33,553,920
// rows. Entries past rowCount are never read or written.
//
// RowDirRef is the only page/slot arithmetic of the library and the helpers
// below it the only code that masks bit 0: every reader of an entry goes
// through them.
#pragma once

#include <cassert>
#include <cstdint>

#if defined(_MSC_VER)
#include <xmmintrin.h>
#endif

#include "KySqlData.h"
#include "foundation/tuning.h"

namespace tmptbl {

inline constexpr int kRefsPerPage = 512;
inline constexpr unsigned kPageBytes = 4096;
inline constexpr std::uint16_t kInitialPageSlots = 100;
inline constexpr std::uint16_t kMaxPageSlots = 65535;

using RowEntry = std::uint64_t;  // row address | mark bit (bit 0)
inline constexpr RowEntry kMarkBit = 1;

static_assert(kRefsPerPage * sizeof(RowEntry) == kPageBytes, "a page is 512 entries");
static_assert(sizeof(void*) <= sizeof(RowEntry), "an address fits an entry");

// A table's directory, from TovMemoryMalloc; owned by one table.
struct RowDirectory {
  RowEntry** pages;             // owns the page table and every page in it
  unsigned char* current;       // borrows: the stored row at the cursor (mark clear)
  std::uint16_t pageSlots;      // slots in the page table
  std::uint16_t lastPageUsed;   // entries in page lastPage (0 to 512)
  std::int32_t rowCount;        // entries in the directory
  std::int32_t cursor;          // row number of the current row
  std::int32_t lastPage;        // index of the last page in use
};

// The entry of row n, mark bit included.
// REQUIRES: dir != nullptr, 0 <= n < dir->rowCount.
inline const RowEntry& RowDirRef(const RowDirectory* dir, TovLong n) {
  assert(dir != nullptr && n >= 0 && n < dir->rowCount);
  const auto row = static_cast<std::uint32_t>(n);
  constexpr auto perPage = static_cast<std::uint32_t>(kRefsPerPage);
  return dir->pages[row / perPage][row % perPage];
}
inline RowEntry& RowDirRef(RowDirectory* dir, TovLong n) {
  return const_cast<RowEntry&>(RowDirRef(static_cast<const RowDirectory*>(dir), n));
}

// The stored row an entry refers to (mark bit cleared).
inline unsigned char* RowEntryAddress(RowEntry entry) {
  return reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(entry & ~kMarkBit));
}
// An unmarked entry for `address` (its bit 0, if set, is dropped).
inline RowEntry RowEntryOf(const void* address) {
  return static_cast<RowEntry>(reinterpret_cast<std::uintptr_t>(address)) & ~kMarkBit;
}
inline bool RowEntryMarked(RowEntry entry) { return (entry & kMarkBit) != 0; }
inline void RowEntrySetMark(RowEntry& entry) { entry |= kMarkBit; }
inline void RowEntryClearMark(RowEntry& entry) { entry &= ~kMarkBit; }

// The stored row of row n. REQUIRES: as RowDirRef.
inline unsigned char* RowDirAddress(const RowDirectory* dir, TovLong n) {
  return RowEntryAddress(RowDirRef(dir, n));
}

// Asks the processor to start loading the byte at `address` into the cache:
// a hint that never faults and changes nothing. On x86 with GCC or clang it
// is written as an asm statement: GCC 12 takes a small inline function that
// holds only __builtin_prefetch for one without effects and drops its calls.
inline void FetchIntoCache(const unsigned char* address) {
#if defined(_MSC_VER)
  _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  asm volatile("prefetcht0 %0" : : "m"(*address));
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Starts loading the stored row of row n, when n is a row (below rowCount):
// its first two cache lines, which hold the fixed part and the start of the
// texts of a typical row. Walks over a sorted directory meet their rows at
// random addresses, so a load started a few rows early hides most of the
// miss. The second address is only a hint: it may lie past the row, and is
// never read.
inline void RowDirFetchAhead(const RowDirectory* dir, std::int64_t n) {
  if (n < 0 || n >= dir->rowCount) return;
  const unsigned char* row = RowDirAddress(dir, static_cast<TovLong>(n));
  FetchIntoCache(row);
  // Formed from the integer: the address may lie past the row's block.
  FetchIntoCache(reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(row) + 63));
}

// Puts the cursor on row n: its number and its stored row.
// REQUIRES: as RowDirRef.
inline void RowDirMoveCursor(RowDirectory* dir, TovLong n) {
  dir->cursor = n;
  dir->current = RowDirAddress(dir, n);
}

// Holds a directory's cursor for the length of an operation and puts it
// back when it goes, also on unwinding: the same row number, and no current
// row when there was none (rows the operation reordered leave the cursor on
// whatever row now stands at that number). Keep() ends the hold, for an
// operation whose success leaves the cursor where it put it.
class CursorKeeper {
 public:
  explicit CursorKeeper(RowDirectory* dir)
      : dir_(dir), cursor_(dir->cursor), hadRow_(dir->current != nullptr) {}
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;
  ~CursorKeeper() {
    if (dir_ == nullptr) return;
    if (hadRow_) {
      RowDirMoveCursor(dir_, cursor_);
    } else {
      dir_->cursor = cursor_;
      dir_->current = nullptr;
    }
  }
  void Keep() { dir_ = nullptr; }

 private:
  RowDirectory* dir_;  // borrowed; null once kept
  TovLong cursor_;
  bool hadRow_;
};

// Makes position n refer to `address`, the position keeping its mark.
// REQUIRES: as RowDirRef; `address` even.
inline void RowDirSetAddress(RowDirectory* dir, TovLong n, const void* address) {
  RowEntry& entry = RowDirRef(dir, n);
  entry = RowEntryOf(address) | (entry & kMarkBit);
}

// Exchanges the rows at positions i and j; the mark stays with the position,
// not the row, so group and run ends do not travel with an exchange.
// REQUIRES: both positions below rowCount. i == j changes nothing.
inline void RowDirSwapAddresses(RowDirectory* dir, TovLong i, TovLong j) {
  RowEntry& a = RowDirRef(dir, i);
  RowEntry& b = RowDirRef(dir, j);
  const RowEntry rowA = a & ~kMarkBit;
  a = (b & ~kMarkBit) | (a & kMarkBit);
  b = rowA | (b & kMarkBit);
}

// A page table of 100 slots: the first holds a fresh (uncleared) page, the
// other 99 are null. Guarded. Without memory: what was taken is given back
// and 40968 is reported (thrown, or null after leaving the account); any
// code arriving from the host becomes 40968 (thrown, or null).
RowEntry** PageTableNew();

// An empty directory (one page, 100 slots, cursor 0, no current row).
// Guarded; fails as PageTableNew does, giving back the record, the page
// table and its page, whichever it had taken.
RowDirectory* RowDirNew();

// Appends a reference to `address` with its mark clear. Every 512th append
// takes a new page; when the page table has no free slot it is replaced by
// one of twice the slots, at most 65535 (the new table and page are both
// taken before anything changes). Nothing outside the directory sees the
// slot count. A null directory, no memory, or a table already at
// 65535 slots: 40968 (thrown, or false) and the directory is unchanged. A
// code thrown by the host goes straight to the caller, with nothing taken
// and nothing changed. Not guarded.
ETovBoolean RowDirAppend(RowDirectory* dir, const void* address);

// Clears the mark of every entry below rowCount and touches nothing beyond.
// True; false for a null directory. No account calls.
ETovBoolean RowDirClearMarks(RowDirectory* dir);

// Gives back pages 0 to lastPage, the page table and the record. Null, a
// record without page table and null page slots are fine. Never throws.
void RowDirRelease(RowDirectory* dir) noexcept;

// A directory of its own with the same page-slot count, a new page for each
// page in use, the entries with their marks, and the counters, cursor and
// current row. No account calls on success. Without memory: what it took is
// given back and 40968 is reported (thrown, or null). A code thrown by the
// host goes straight to the caller, with what was taken given back. Not
// guarded.
RowDirectory* RowDirCopy(const RowDirectory& source);

}  // namespace tmptbl
