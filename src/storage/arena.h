// Storage arena: the bytes of a table's stored rows, in 61440-byte blocks.
//
// Memory is handed out by moving a pointer through the newest block and is
// never given back row by row; every block goes at once, when the last
// CTovTempStorage handle sharing the arena is destroyed. Tables that share
// rows (copies, relational results) share one StorageState through counted
// handles, so a row stays readable as long as any of them lives.
//
//   block:  +0 link word (the block that was newest before it; 0 in the first)
//           +8 row area, 61432 bytes: rows one after another from its start
//
// Invariants: lastBlock is the head of a chain running from the newest block
// to the oldest; while lastBlock is set, freePtr + bytesLeft is the end of its
// row area; refCount is the number of handles pointing to the state and never
// wraps. The bytes left in an older block are never used again.
//
// Thread safety: none; handles sharing a state are used from one thread.
#pragma once


#include "KySqlData.h"

namespace tmptbl {

inline constexpr unsigned kBlockBytes = 61440;      // 0xF000
inline constexpr unsigned kBlockLinkBytes = 8;
inline constexpr unsigned kRowAreaBytes = kBlockBytes - kBlockLinkBytes;  // 61432
// A handle copy beyond this many sharers is refused (the count never wraps).
inline constexpr TovULong kMaxStorageRefs = 0xFFFFFFFFu;

// One block of the arena, straight from the host allocator.
struct StorageBlock {
  StorageBlock* link;                 // the next older block; null in the first
  unsigned char rows[kRowAreaBytes];  // stored rows, from the start on
};
static_assert(sizeof(StorageBlock*) == kBlockLinkBytes, "the link word is 8 bytes");
static_assert(sizeof(StorageBlock) == kBlockBytes, "a block is exactly 61440 bytes");

// An arena, shared by its handles. Taken from TovMemoryMalloc.
struct StorageState {
  StorageBlock* lastBlock;  // owns the chain: newest block, or null before the first request
  unsigned char* freePtr;   // first free byte of lastBlock's row area
  TovULong bytesLeft;       // free bytes left in lastBlock
  TovULong refCount;        // handles sharing this state
  std::uint64_t updates;    // updateColumn calls through any table sharing the arena:
                            // what was computed from the stored rows is stale once it moves
  bool rowsShared;          // a second table was given references to rows of the arena (a
                            // copy, a derived table's rows): which of two equal rows stands
                            // where may be seen through it
};

// Whether any table but one holding a handle on the arena may reference its
// rows: no other handle, or no reference ever handed to another table.
inline bool RowsReachableFromOneTable(const StorageState& state) {
  return state.refCount == 1 || !state.rowsShared;
}

// A counted handle on a StorageState. A handle without state (its
// construction found no memory) fails every allocation made through it.
class CTovTempStorage : public CTovObject {
 public:
  // A handle on a fresh arena (count 1, no block yet). Guarded; never lets a
  // code out: without memory, or when a code arrives, the handle has no state.
  CTovTempStorage();
  // Shares other's state (count + 1). No state when other has none or its
  // count is at kMaxStorageRefs: the caller refuses such a handle as for
  // missing memory (40968). No account calls.
  CTovTempStorage(const CTovTempStorage& other);
  CTovTempStorage& operator=(const CTovTempStorage&) = delete;
  // Drops one reference; the last frees every block (StorFreeChain) and the
  // state. Never lets a code out.
  ~CTovTempStorage() override;

  StorageState* state() const { return state_; }

 private:
  StorageState* state_;  // shares (counted); null: none
};

// The address of n fresh bytes of the arena, or null: when n is larger than a
// block's row area (the state is unchanged), or when a block was needed and
// none was given (bytesLeft becomes 0, the chain and freePtr stay). A request
// that does not fit strictly inside the newest block, equality included,
// opens a new one. A request of 0 bytes gives the current free address.
// Stored rows stay at even addresses only if every n is even.
// Guarded: a code arriving from the host leaves the state as it was and is
// thrown on when the account asks for it, else null. Null state: null, no
// account calls.
void* StorAlloc(StorageState* state, unsigned n);

// Gives back every block of the chain that starts at `newest` (null: none).
// Guarded, but lets no code out: a code arriving from the account still sees
// every block given back, and the answer is false. True otherwise.
ETovBoolean StorFreeChain(StorageBlock* newest);

// StorAlloc on the handle's arena, for a stored row. A missing handle, a
// handle without state, or a null from StorAlloc reports 40968 (thrown, or
// null). A code thrown inside StorAlloc goes straight to the caller. Not
// guarded.
void* TableStorAlloc(CTovTempStorage* handle, unsigned n);

}  // namespace tmptbl
