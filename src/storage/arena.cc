// Storage arena: the counted handle, the pointer bump and the release of the
// block chain. Every host call that may throw sits inside a guarded scope
// whose handler puts back what the call had taken, so a code never leaves a
// block unlinked or a state half-changed.
#include "storage/arena.h"

#include "foundation/error_codes.h"
#include "foundation/guarded.h"
#include "foundation/report.h"

namespace tmptbl {
namespace {

// A fresh state, set field by field (host memory is not cleared); null
// without memory.
StorageState* TakeState() {
  auto* state = static_cast<StorageState*>(TovMemoryMalloc(sizeof(StorageState)));
  if (state == nullptr) return nullptr;
  state->lastBlock = nullptr;
  state->freePtr = nullptr;
  state->bytesLeft = 0;
  state->refCount = 1;
  state->updates = 0;
  state->rowsShared = false;
  return state;
}

// A new block linked in front of the chain; null without memory, and then
// the chain is unchanged.
StorageBlock* OpenBlock(StorageState* state) {
  auto* block = static_cast<StorageBlock*>(TovMemoryMalloc(sizeof(StorageBlock)));
  if (block == nullptr) return nullptr;
  block->link = state->lastBlock;
  state->lastBlock = block;
  return block;
}

// Gives back the blocks from `rest` on, advancing `rest` as it goes: a
// handler can finish a walk that a code interrupted.
void FreeBlocks(StorageBlock*& rest) {
  while (rest != nullptr) {
    StorageBlock* older = rest->link;  // read before the block goes
    TovMemoryFree(rest);
    rest = older;
  }
}

}  // namespace

CTovTempStorage::CTovTempStorage() : state_(nullptr) {
  StorageState* taken = nullptr;
  GuardedOp<StorageState*> op(nullptr);
  state_ = op.Run(
      [&] {
        taken = TakeState();
        return op.Leave(taken);  // no state is a quiet failure: no code
      },
      [&](int) {
        TovMemoryFree(taken);
        taken = nullptr;
        return Swallow();
      });
}

CTovTempStorage::CTovTempStorage(const CTovTempStorage& other) : CTovObject(other), state_(nullptr) {
  StorageState* shared = other.state_;
  if (shared == nullptr || shared->refCount == kMaxStorageRefs) return;
  ++shared->refCount;
  state_ = shared;
}

CTovTempStorage::~CTovTempStorage() {
  if (state_ == nullptr) return;
  if (--state_->refCount == 0) {
    StorFreeChain(state_->lastBlock);  // lets no code out, frees every block
    state_->lastBlock = nullptr;
    TovMemoryFree(state_);
  }
  state_ = nullptr;
}

void* StorAlloc(StorageState* state, unsigned n) {
  if (state == nullptr) return nullptr;
  const StorageState before = *state;
  StorageBlock* opened = nullptr;
  GuardedOp<void*> op(nullptr);
  return op.Run(
      [&] {
        if (n > kRowAreaBytes) return op.Leave(nullptr);
        unsigned char* row = state->freePtr;
        TovULong free = state->bytesLeft;
        if (state->lastBlock == nullptr || free <= n) {
          opened = OpenBlock(state);
          if (opened == nullptr) {
            state->bytesLeft = 0;
            return op.Leave(nullptr);
          }
          row = opened->rows;
          free = kRowAreaBytes;
        }
        state->bytesLeft = free - n;
        state->freePtr = row + n;
        return op.Leave(row);
      },
      [&](int code) {
        // A code after the bump (from the account) takes the request back.
        TovMemoryFree(opened);
        opened = nullptr;
        *state = before;
        return PassOn(code);
      });
}

ETovBoolean StorFreeChain(StorageBlock* newest) {
  StorageBlock* rest = newest;
  GuardedOp<ETovBoolean> op(eTovFalse);
  return op.Run(
      [&] {
        FreeBlocks(rest);
        return op.Leave(eTovTrue);
      },
      [&](int) {
        // Only the account can throw here, before or after the walk; the
        // blocks go either way, and the code stays in: this runs from
        // destructors.
        FreeBlocks(rest);
        return Swallow();
      });
}

void* TableStorAlloc(CTovTempStorage* handle, unsigned n) {
  void* row = handle != nullptr ? StorAlloc(handle->state(), n) : nullptr;
  if (row == nullptr) ReportCode(kNoMemory);
  return row;
}

}  // namespace tmptbl
