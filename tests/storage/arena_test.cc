// Storage arena: where each request lands (checked against a model of the
// pointer bump), the block chain, shared handles, exact account calls, and
// sweeps that fail each allocation and throw from each host call in turn.
#include "storage/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "KySqlDataTesting.h"
#include "support/codes.h"
#include "foundation/error_codes.h"

namespace tmptbl {
namespace {

// Drives the bump allocator through StorAlloc, TableStorAlloc, StorFreeChain and the counted
// CTovTempStorage handle, and reads the StorageState fields directly to see where a row landed.
// Each test opens a HostTestScope before its handles, so the handles are destroyed while the scope
// can still count their frees and account calls. A failure case usually warms the arena, records
// the state or resets the counts, arms one failure and makes a single call through CatchCode.
// Where a case runs with raise both true and false, the state and counts must agree; only the code
// that comes out differs.
constexpr int kHostCode = 2560;  // what an injected host throw carries

// Skips the 8 bytes of the link word, so a block at 0x1000 has its first row at 0x1008. The 8 is a
// literal: if the block header changes size, every expected address here shifts with it.
unsigned char* RowArea(StorageBlock* block) { return reinterpret_cast<unsigned char*>(block) + 8; }

// The fields of a state, to show that a call left it unchanged.
struct Snapshot {
  StorageBlock* lastBlock;
  unsigned char* freePtr;
  TovULong bytesLeft;
  TovULong refCount;
  // The newest block's link, so a block slipped in or dropped just behind it shows up too. Links
  // further down the chain are not compared.
  StorageBlock* secondBlock;
  // Compares field by field, pointers by address, so a change to the bytes inside a row goes
  // unnoticed here.
  bool operator==(const Snapshot&) const = default;
};
// Needs a non-null state, but accepts one that has no block yet; secondBlock is then null.
Snapshot Snap(const StorageState* s) {
  return {s->lastBlock, s->freePtr, s->bytesLeft, s->refCount,
          s->lastBlock != nullptr ? s->lastBlock->link : nullptr};
}

// Follows the links from newest to oldest until the null link of the first block; a state without
// blocks gives 0.
long ChainLength(const StorageState* s) {
  long n = 0;
  for (const StorageBlock* b = s->lastBlock; b != nullptr; b = b->link) ++n;
  return n;
}

using tmptbl_test::CatchCode;

TEST(StorAlloc, FirstRequestStartsAfterTheLinkWord) {
  // Covers both ends of the range: 0 bytes still opens a block and leaves all of it free, while
  // kRowAreaBytes fills the block, leaving 0 bytes and freePtr one past its end.
  for (unsigned n : {0u, 1u, 2u, 100u, kRowAreaBytes - 1, kRowAreaBytes}) {
    SCOPED_TRACE(n);
    HostTestScope host;
    CTovTempStorage arena;
    StorageState* s = arena.state();
    ASSERT_NE(s, nullptr);
    auto* row = static_cast<unsigned char*>(StorAlloc(s, n));
    ASSERT_NE(s->lastBlock, nullptr);
    EXPECT_EQ(row, RowArea(s->lastBlock));
    EXPECT_EQ(s->lastBlock->link, nullptr);
    EXPECT_EQ(s->bytesLeft, kRowAreaBytes - n);
    EXPECT_EQ(s->freePtr, row + n);
    EXPECT_EQ(host.Calls(HostOp::kMalloc), 2);  // the state, then the block
  }
}

// A request stays in the newest block only while bytesLeft is greater than the request. With 100
// bytes left, 99 stays and leaves 1, but 100 opens a new block and leaves kRowAreaBytes - 100
// there.
TEST(StorAlloc, RequestThatDoesNotFitStrictlyOpensANewBlock) {
  struct Case {
    const char* name;
    unsigned first, second;
    bool newBlock;
  } cases[] = {
      {"one byte less than left", kRowAreaBytes - 100, 99, false},
      {"exactly what is left", kRowAreaBytes - 100, 100, true},
      {"one byte more than left", kRowAreaBytes - 100, 101, true},
      {"whole row area, then 0 bytes", kRowAreaBytes, 0, true},
      {"whole row area, then 1 byte", kRowAreaBytes, 1, true},
      {"zero bytes with room left", 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    CTovTempStorage arena;
    StorageState* s = arena.state();
    auto* a = static_cast<unsigned char*>(StorAlloc(s, c.first));
    ASSERT_NE(a, nullptr);
    StorageBlock* old = s->lastBlock;
    // Read before the second request, which overwrites bytesLeft.
    const TovULong left = s->bytesLeft;
    auto* b = static_cast<unsigned char*>(StorAlloc(s, c.second));
    ASSERT_NE(b, nullptr);
    if (c.newBlock) {
      EXPECT_NE(s->lastBlock, old);
      EXPECT_EQ(s->lastBlock->link, old);  // the chain runs newest to oldest
      EXPECT_EQ(b, RowArea(s->lastBlock));
      EXPECT_EQ(s->bytesLeft, kRowAreaBytes - c.second);
    } else {
      EXPECT_EQ(s->lastBlock, old);
      EXPECT_EQ(b, a + c.first);
      EXPECT_EQ(s->bytesLeft, left - c.second);
    }
    EXPECT_EQ(s->freePtr, b + c.second);
  }
}

TEST(StorAlloc, TooLargeForAnyBlockLeavesTheStateAlone) {
  for (bool raise : {true, false}) {
    // A fresh state has a null lastBlock, so the refusal must neither open a first block nor
    // depend on there being one.
    for (bool fresh : {true, false}) {
      SCOPED_TRACE(testing::Message() << "raise=" << raise << " fresh=" << fresh);
      HostTestScope host(raise);
      CTovTempStorage arena;
      StorageState* s = arena.state();
      if (!fresh) {
        ASSERT_NE(StorAlloc(s, 10), nullptr);
      }
      const Snapshot before = Snap(s);
      host.ResetCounts();
      // The second size tests for wrapping: in 32 bits, 0xFFFFFFFF plus the 8 header bytes is 7,
      // which would pass a limit check made after the addition.
      for (unsigned n : {kRowAreaBytes + 1, 0xFFFFFFFFu}) {
        EXPECT_EQ(StorAlloc(s, n), nullptr);
        EXPECT_EQ(Snap(s), before);
      }
      EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
      // One for each of the two refused sizes; a refusal still raises and lowers the account as a
      // pair.
      EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 2);
      EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 2);
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
    }
  }
}

// Requests of random sizes against a model of the bump: every row lands where
// the model says, in the block the model says, and keeps its bytes.
TEST(StorAlloc, MatchesAModelOfThePointerBump) {
  // The seed is fixed, and the standard fixes the output of mt19937, so a failing request number
  // can be reproduced.
  const unsigned seed = 301;
  SCOPED_TRACE(testing::Message() << "seed=" << seed);
  std::mt19937 rng(seed);
  HostTestScope host;
  CTovTempStorage arena;
  StorageState* s = arena.state();
  // What is needed to read a row back at the end: its address, its length and the byte it was
  // filled with.
  struct Row {
    unsigned char* at;
    unsigned size;
    unsigned char fill;
  };
  std::vector<Row> rows;
  long modelBlocks = 0;
  TovULong modelLeft = 0;
  for (int k = 0; k < 3000; ++k) {
    // Sizes are even, which the alignment check below relies on. Most run from 0 to 798, and every
    // hundredth from 0 to 39998, so that blocks are also left with varied remainders.
    const unsigned n = 2 * static_cast<unsigned>(rng() % (k % 100 == 0 ? 20000 : 400));
    // Uses <= because an exact fit also opens a new block.
    const bool opens = modelBlocks == 0 || modelLeft <= n;
    StorageBlock* before = s->lastBlock;
    // Must be taken before the call, which moves freePtr. The address of a new block can't be
    // known yet, so that case is filled in afterwards.
    unsigned char* expected = opens ? nullptr : s->freePtr;
    auto* row = static_cast<unsigned char*>(StorAlloc(s, n));
    ASSERT_NE(row, nullptr);
    if (opens) {
      ++modelBlocks;
      modelLeft = kRowAreaBytes;
      ASSERT_EQ(s->lastBlock->link, before);
      expected = RowArea(s->lastBlock);
    }
    modelLeft -= n;
    ASSERT_EQ(row, expected) << "request " << k;
    ASSERT_EQ(s->bytesLeft, modelLeft);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(row) % 2, 0u);
    // Keeps the low 8 bits of k, so request 256 gets 0 again. Neighbouring rows always differ,
    // which exposes an overlap between them.
    const auto fill = static_cast<unsigned char>(k);
    std::memset(row, fill, n);
    rows.push_back({row, n, fill});
  }
  EXPECT_EQ(ChainLength(s), modelBlocks);
  EXPECT_EQ(host.LeakedBlocks(), modelBlocks + 1);  // the blocks and the state
  // Runs after all rows are written, so an earlier row overwritten by a later one is caught.
  for (const Row& r : rows) {
    for (unsigned i = 0; i < r.size; ++i) ASSERT_EQ(r.at[i], r.fill);
  }
}

TEST(StorAlloc, AccountCallsOfEachOutcome) {
  struct Case {
    const char* name;
    bool warm;            // a block with room exists before the call
    unsigned n;
    bool failMalloc;
    bool gotRow;
    // Counts attempts, including the failed ones: "no first block" expects 1 although no memory
    // came back.
    long mallocs;
  } cases[] = {
      {"inside the newest block", true, 16, false, true, 0},
      {"first block", false, 16, false, true, 1},
      {"new block", true, kRowAreaBytes, false, true, 1},
      {"too large", true, kRowAreaBytes + 1, false, false, 0},
      {"no first block", false, 16, true, false, 1},
      {"no new block", true, kRowAreaBytes, true, false, 1},
  };
  for (bool raise : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      HostTestScope host(raise);
      CTovTempStorage arena;
      StorageState* s = arena.state();
      if (c.warm) {
        ASSERT_NE(StorAlloc(s, 16), nullptr);
      }
      // Drops the calls made by the constructor and the warming request, leaving only those of the
      // request under test.
      host.ResetCounts();
      // Armed after the warming request, because it makes the very next allocation fail.
      if (c.failMalloc) host.FailAllocationAfter(0);
      int thrown = 0;
      void* row = CatchCode(&thrown, [&] { return StorAlloc(s, c.n); });
      EXPECT_EQ(thrown, 0);  // a missing block is StorAlloc's quiet null
      EXPECT_EQ(row != nullptr, c.gotRow);
      // Exactly one Increase and one Decrease whatever the outcome, so a failed request leaves the
      // account balanced.
      EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
      EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
      EXPECT_EQ(host.Calls(HostOp::kMalloc), c.mallocs);
    }
  }
}

TEST(StorAlloc, MissingBlockKeepsTheChainAndEmptiesTheNewestBlock) {
  HostTestScope host;
  CTovTempStorage arena;
  StorageState* s = arena.state();
  host.FailAllocationAfter(0);
  EXPECT_EQ(StorAlloc(s, 8), nullptr);  // no first block
  EXPECT_EQ(s->lastBlock, nullptr);
  EXPECT_EQ(s->bytesLeft, 0u);

  // The armed failure is used up by the request above, so this one succeeds without a disarm.
  auto* first = static_cast<unsigned char*>(StorAlloc(s, 8));
  ASSERT_NE(first, nullptr);
  StorageBlock* block = s->lastBlock;
  host.FailAllocationAfter(0);
  EXPECT_EQ(StorAlloc(s, kRowAreaBytes), nullptr);  // no new block
  EXPECT_EQ(s->lastBlock, block);
  // Only bytesLeft is cleared; freePtr keeps its place after the 8-byte row.
  EXPECT_EQ(s->freePtr, first + 8);
  EXPECT_EQ(s->bytesLeft, 0u);  // the rest of this block is given up

  // Two bytes would have fitted behind the first row, so landing in a new block proves that the
  // remainder was abandoned.
  auto* next = static_cast<unsigned char*>(StorAlloc(s, 2));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(s->lastBlock->link, block);
  EXPECT_EQ(next, RowArea(s->lastBlock));
}

// Each host call of a request throws in turn: the code comes back (or null),
// the state is as before the request, and a block taken for it is given back.
TEST(StorAlloc, CodeFromEachHostCallTakesTheRequestBack) {
  for (bool raise : {true, false}) {
    for (bool opensBlock : {false, true}) {
      // Has no upper bound: n selects the host call that throws, and the loop ends at the first n
      // beyond the last call. Without a new block the calls are Increase and Decrease, so n = 1
      // and 2 throw and n = 3 passes.
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "raise=" << raise << " opensBlock=" << opensBlock
                                        << " n=" << n);
        HostTestScope host(raise);
        CTovTempStorage arena;
        StorageState* s = arena.state();
        ASSERT_NE(StorAlloc(s, 100), nullptr);
        const Snapshot before = Snap(s);
        const long live = host.LiveBlocks();
        const unsigned request = opensBlock ? kRowAreaBytes : 100;
        host.ThrowAfter(HostOp::kAny, n - 1, kHostCode);
        int thrown = 0;
        void* row = CatchCode(&thrown, [&] { return StorAlloc(s, request); });
        // On the last pass the throw is still pending. Left armed, it could fire in the arena's
        // destructor, which makes account calls of its own.
        host.Disarm();
        if (host.InjectedThrows() == 0) {
          EXPECT_NE(row, nullptr);
          EXPECT_GE(n, 3);  // Increase, (block,) Decrease
          break;
        }
        EXPECT_EQ(row, nullptr);
        EXPECT_EQ(thrown, raise ? kHostCode : 0);  // the same code, passed on
        // Includes bytesLeft, unlike an allocation that merely returns null, which sets it to 0.
        EXPECT_EQ(Snap(s), before);
        EXPECT_EQ(host.LiveBlocks(), live);
      }
    }
  }
}

TEST(CTovTempStorage, SharedStateLivesUntilTheLastHandle) {
  HostTestScope host;
  const long start = host.LiveBlocks();
  // Handles are created with new so that the test decides when each one is destroyed.
  auto* first = new CTovTempStorage();
  ASSERT_NE(first, nullptr);
  StorageState* s = first->state();
  auto* row = static_cast<unsigned char*>(StorAlloc(s, 64));
  std::memset(row, 0x3C, 64);
  ASSERT_NE(StorAlloc(s, kRowAreaBytes), nullptr);  // a second block

  host.ResetCounts();
  auto* second = new CTovTempStorage(*first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->state(), s);
  EXPECT_EQ(s->refCount, 2u);
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);  // a copy makes no account calls

  delete first;  // the state and its rows stay
  EXPECT_EQ(s->refCount, 1u);
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(row[i], 0x3C);
  // The handle counted here is the second one; the first is already gone.
  EXPECT_EQ(host.LiveBlocks() - start, 4);  // handle, state, two blocks

  delete second;  // the last one frees blocks and state, in one guarded walk
  EXPECT_EQ(host.LiveBlocks(), start);
  // One pair covers the whole chain rather than one pair per block. The state is freed by now, so
  // s must not be read any more.
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
  EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
}

TEST(CTovTempStorage, CopyWithoutStateOrAtTheCountLimitHasNone) {
  HostTestScope host;
  // The handle is a local variable, so the allocation that fails is the one for its state.
  host.FailAllocationAfter(0);
  CTovTempStorage empty;
  EXPECT_EQ(empty.state(), nullptr);
  CTovTempStorage emptyCopy(empty);
  EXPECT_EQ(emptyCopy.state(), nullptr);
  int thrown = 0;
  EXPECT_EQ(CatchCode(&thrown, [&] { return TableStorAlloc(&emptyCopy, 8); }), nullptr);
  EXPECT_EQ(thrown, kNoMemory);

  CTovTempStorage full;
  StorageState* s = full.state();
  ASSERT_NE(s, nullptr);
  // Set by hand to reach the limit without making that many copies.
  s->refCount = kMaxStorageRefs - 1;
  {
    CTovTempStorage last(full);  // reaches the maximum
    EXPECT_EQ(last.state(), s);
    EXPECT_EQ(s->refCount, kMaxStorageRefs);
    CTovTempStorage refused(full);  // would wrap
    EXPECT_EQ(refused.state(), nullptr);
    EXPECT_EQ(s->refCount, kMaxStorageRefs);
  }
  // Only `last` lowers the count on leaving the scope; `refused` holds no state and must not touch
  // it.
  EXPECT_EQ(s->refCount, kMaxStorageRefs - 1);
  s->refCount = 1;  // so that `full` frees it
}

TEST(CTovTempStorage, ConstructionNeverLetsACodeOut) {
  struct Case {
    const char* name;
    HostOp op;  // HostOp::kCount: an allocation fails instead
    bool hasState;
    // Expected Decrease calls: 0 when Increase throws, since nothing was raised that would have to
    // be lowered.
    long decreases;
  } cases[] = {
      {"success", HostOp::kCount, true, 1},
      {"no state memory", HostOp::kMalloc, false, 1},
      {"Increase throws", HostOp::kIncreaseAccount, false, 0},
      {"Decrease throws", HostOp::kDecreaseAccount, false, 1},
  };
  for (bool raise : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      HostTestScope host(raise);
      const long start = host.LiveBlocks();
      if (c.op == HostOp::kMalloc) host.FailAllocationAfter(0);
      if (c.op == HostOp::kIncreaseAccount || c.op == HostOp::kDecreaseAccount) {
        host.ThrowAfter(c.op, 0, kHostCode);
      }
      // Counted before the handle's destructor adds its own walk.
      long increases = -1, decreases = -1, checks = -1;
      int thrown = 0;
      CatchCode(&thrown, [&] {
        CTovTempStorage arena;
        EXPECT_EQ(arena.state() != nullptr, c.hasState);
        // The one live block is the state. When Decrease throws, the state has already been
        // allocated and must be given back, hence 0.
        EXPECT_EQ(host.LiveBlocks() - start, c.hasState ? 1 : 0);
        increases = host.Calls(HostOp::kIncreaseAccount);
        decreases = host.Calls(HostOp::kDecreaseAccount);
        checks = host.Calls(HostOp::kCheckAccount);
        return 0;
      });
      EXPECT_EQ(thrown, 0);
      EXPECT_EQ(increases, 1);
      EXPECT_EQ(decreases, c.decreases);
      EXPECT_EQ(checks, 0);
    }
  }
}

TEST(CTovTempStorage, NewGivesNullWithoutMemory) {
  HostTestScope host;
  host.FailAllocationAfter(0);
  // Here the failing allocation is the handle's own. The new expression yields null instead of
  // throwing, and the language then skips the constructor.
  std::unique_ptr<CTovTempStorage> handle(new CTovTempStorage());
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 0);  // the constructor never ran
}

TEST(StorFreeChain, GivesBackEveryBlockEvenWhenTheAccountThrows) {
  struct Case {
    const char* name;
    HostOp throwing;  // HostOp::kCount: none
    ETovBoolean result;
  } cases[] = {
      {"no code", HostOp::kCount, eTovTrue},
      {"Increase throws", HostOp::kIncreaseAccount, eTovFalse},
      {"Decrease throws", HostOp::kDecreaseAccount, eTovFalse},
  };
  for (bool raise : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      HostTestScope host(raise);
      StorageState* s = nullptr;
      {
        CTovTempStorage arena;
        s = arena.state();
        // Each request takes a whole row area, so three requests make three blocks.
        for (int k = 0; k < 3; ++k) ASSERT_NE(StorAlloc(s, kRowAreaBytes), nullptr);
        ASSERT_EQ(ChainLength(s), 3);
        const long live = host.LiveBlocks();
        if (c.throwing != HostOp::kCount) host.ThrowAfter(c.throwing, 0, kHostCode);
        int thrown = 0;
        // The thrown code doesn't leave the function; eTovFalse is the only sign of it.
        EXPECT_EQ(CatchCode(&thrown, [&] { return StorFreeChain(s->lastBlock); }), c.result);
        EXPECT_EQ(thrown, 0);
        EXPECT_EQ(host.LiveBlocks(), live - 3);
        EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);
        // The arena's destructor also frees the chain from lastBlock; without this line it would
        // free the same three blocks again.
        s->lastBlock = nullptr;  // given back above
      }
    }
  }
  HostTestScope host;
  EXPECT_EQ(StorFreeChain(nullptr), eTovTrue);
}

TEST(CTovTempStorage, LastHandleFreesEverythingWhenTheAccountThrows) {
  for (HostOp op : {HostOp::kIncreaseAccount, HostOp::kDecreaseAccount}) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << "op=" << static_cast<int>(op) << " raise=" << raise);
      HostTestScope host(raise);  // checks that nothing stays behind
      int thrown = 0;
      CatchCode(&thrown, [&] {
        CTovTempStorage arena;
        for (int k = 0; k < 2; ++k) EXPECT_NE(StorAlloc(arena.state(), kRowAreaBytes), nullptr);
        // Armed as the last step before the scope ends, so the first matching account call is the
        // one made by the handle's destructor.
        host.ThrowAfter(op, 0, kHostCode);
        return 0;
      });
      EXPECT_EQ(thrown, 0);
      // Shows that the throw really fired during destruction; otherwise the test would pass
      // without having tested anything.
      EXPECT_EQ(host.InjectedThrows(), 1);
    }
  }
}

TEST(TableStorAlloc, EveryMissingPieceIsNoMemory) {
  struct Case {
    const char* name;
    bool handle;
    bool state;
    unsigned n;
    bool failBlock;
  } cases[] = {
      {"no handle", false, false, 8, false},
      {"handle without state", true, false, 8, false},
      {"too large", true, true, kRowAreaBytes + 1, false},
      {"no block", true, true, 8, true},
  };
  for (bool raise : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " raise=" << raise);
      HostTestScope host(raise);
      // Armed before the handle exists, so it hits the state; the failure for the block must wait
      // until the constructor has finished.
      if (!c.state) host.FailAllocationAfter(0);
      CTovTempStorage arena;
      if (c.failBlock) host.FailAllocationAfter(0);
      // Clears the counts only; a block failure armed just above stays in force.
      host.ResetCounts();
      int thrown = 0;
      void* row = CatchCode(&thrown, [&] { return TableStorAlloc(c.handle ? &arena : nullptr, c.n); });
      EXPECT_EQ(row, nullptr);
      EXPECT_EQ(thrown, raise ? kNoMemory : 0);
      // Exactly one check call per failure. StorAlloc makes none itself, so it comes from
      // TableStorAlloc turning null into kNoMemory.
      EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
    }
  }
}

TEST(TableStorAlloc, GivesTheRowAndPassesAHostCodeOn) {
  for (bool raise : {true, false}) {
    SCOPED_TRACE(testing::Message() << "raise=" << raise);
    HostTestScope host(raise);
    CTovTempStorage arena;
    host.ResetCounts();
    void* row = TableStorAlloc(&arena, 24);
    EXPECT_EQ(row, RowArea(arena.state()->lastBlock));
    // The check call belongs to the failure path; a row that was found makes none.
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 0);

    host.ThrowAfter(HostOp::kMalloc, 0, kHostCode);  // inside StorAlloc
    int thrown = 0;
    // Asks for a whole row area so that a new block is needed and the armed allocation is reached.
    EXPECT_EQ(CatchCode(&thrown, [&] { return TableStorAlloc(&arena, kRowAreaBytes); }), nullptr);
    EXPECT_EQ(thrown, raise ? kHostCode : 0);  // StorAlloc's own code, not 40968
    // The failed request is taken back, leaving freePtr just after the 24-byte row.
    EXPECT_EQ(arena.state()->freePtr, static_cast<unsigned char*>(row) + 24);
  }
}

}  // namespace
}  // namespace tmptbl
