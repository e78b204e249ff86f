// KySqlDataTesting.h: test controls of the host data library stand-in.
//
// Tests of the library (and of programs that embed it) use these to make the
// host misbehave on purpose: fail an allocation, throw an int error code from
// a chosen host call, answer CheckGlobalAccount as told, make a value report a
// size it does not have. They also count: live blocks and bytes (a leak check
// for every test), and the calls of each host operation.
//
// The controls are the calling thread's: each thread has its own call
// counts, armed failures and throws, poison, account answer and leak count.
// FailAllocationAfter and ThrowAfter count down the allocations and calls of
// the thread that armed them, so a fault sweep on one thread is struck at the
// same call whatever other threads do (the library runs every operation on
// its caller's thread). A HostTestScope sets up the controls of the thread it
// is made on and checks that thread for leaks when it ends: scopes on
// separate threads run side by side; on one thread, scopes do not nest. A
// scope's members work on the controls of the thread that calls them: use a
// scope on the thread that made it.
// A scope's leak check, LiveBlocks and LiveBytes count the blocks its thread
// took minus those its thread gave back, so a block taken on one thread and
// given back on another inside scopes shows as a leak of the first and a
// surplus of the second. HostLiveBlocks and HostLiveBytes count the whole
// process. The leak reporter is one for the process: set it before threads
// start.
//
//   for (int n = 1;; ++n) {
//     HostTestScope host(/*raiseCodes=*/true);
//     ... build what the step needs ...
//     host.FailAllocationAfter(n - 1);   // n-1 allocations succeed, then one fails
//     ... run the step ...
//     if (host.InjectedFailures() == 0) break;   // it ran to the end
//   }
#pragma once

#include <cstddef>
#include <cstdint>

#include "KySqlData.h"

// Host operations that can be counted and made to throw. Every call of the
// stand-in except TovMemoryFree, TovSetAccountAnswer,
// TovSetDefaultAccountAnswer and destructors is one of them.
enum class HostOp : int {
  kAny = 0,  // any of the ones below (for "the n-th host call of any kind")
  kMalloc,   // TovMemoryMalloc, also through CTovObject::operator new
  kIncreaseAccount,
  kDecreaseAccount,
  kCheckAccount,
  kDuplicate,
  kPackSize,        // packSize, packValueSize
  kPackTo,          // packTo, packValueTo
  kUnpackFrom,      // unpackFrom, unpackValueFrom
  kIsNull,
  kSetNull,         // setNull, Clear
  kAssign,
  kIsEqual,
  kIsGreater,
  kTypeCode,
  kTypePredicate,   // isNumeric ... isDayTime, dateTimeKind, isCompatible
  kGetDouble,
  kSetDouble,
  kBitLength,
  kGetBits,
  kSetBits,
  kSetUcChar,
  kComponent,       // reading or setting a value's components or attributes
  kArithmetic,      // the operators of CTovDouble, CTovYM and CTovDT
  kUcStrSize,       // CTovUcStr::Size, TovUcStrsize
  kUcStrCopy,       // CTovUcStr assignment and getToUcChar
  kStrcmp,          // TovUcCiStrcmpB
  kRow,             // CTovRow, CTovIRow access
  kText,            // TovValueFromText, TovValueToText (KySqlDataText.h)
  kSortKey,         // TovUcSortKey
  kPackedSortKey,   // TovPackedSortKey
  kCount,
};

// Called when a HostTestScope ends with blocks still live that it did not
// start with. The default prints a line to stderr and aborts.
typedef void (*HostLeakReporter)(std::int64_t blocks, std::size_t bytes);
KYSQLDATA_API void HostSetLeakReporter(HostLeakReporter reporter);

class KYSQLDATA_API HostTestScope {
 public:
  // Resets every control of this thread: no injected failure, poison on,
  // counters 0, and CheckGlobalAccount answering 1 when raiseCodes, else 0.
  explicit HostTestScope(bool raiseCodes = true);
  // Puts the defaults back (the thread follows the process's default answer
  // again) and reports this thread's live blocks beyond those at the start.
  ~HostTestScope();
  HostTestScope(const HostTestScope&) = delete;
  HostTestScope& operator=(const HostTestScope&) = delete;

  // Allocation failures: `successes` allocations succeed, then the next one
  // fails (and, when persistent, every one after it). Negative: none fails.
  void FailAllocationAfter(std::int64_t successes, bool persistent = false);
  // Throws: `successes` calls of `op` succeed (kAny: host calls of any kind),
  // then the next one throws `code`, once.
  void ThrowAfter(HostOp op, std::int64_t successes, int code);
  // Takes back every armed failure and throw.
  void Disarm();
  // Injected since the scope began: InjectedFailures counts failed
  // allocations and throws together, InjectedThrows the throws alone.
  std::int64_t InjectedFailures() const;
  std::int64_t InjectedThrows() const;

  // What CheckGlobalAccount answers on this thread from now on
  // (TovSetAccountAnswer).
  void SetAccountAnswer(int answer);
  // Calls of `op` since the scope began (or since ResetCounts).
  std::int64_t Calls(HostOp op) const;
  void ResetCounts();

  // Fill every new block with 0xA5 (on in a scope).
  void SetPoison(bool on);

  // This thread's live blocks and bytes now (taken minus given back on it),
  // and the blocks beyond the scope's start.
  std::int64_t LiveBlocks() const;
  std::size_t LiveBytes() const;
  std::int64_t LeakedBlocks() const;

 private:
  std::int64_t startBlocks_;
  std::size_t startBytes_;
};

// Live blocks and bytes of the whole process, scope or not.
KYSQLDATA_API std::int64_t HostLiveBlocks();
KYSQLDATA_API std::size_t HostLiveBytes();

// Make a value report a size it does not have (for size-overflow tests). The
// value's own bytes are unchanged; only the answer is. Reset by giving a new
// value or with the Clear* forms.
KYSQLDATA_API void HostForceSize(CTovUcStr& text, TovULong size);
// The same for a character value's text.
KYSQLDATA_API void HostForceSize(CTovChar& value, TovULong size);
KYSQLDATA_API void HostClearForcedSize(CTovUcStr& text);
KYSQLDATA_API void HostForceBitLength(CTovBitString& bits, TovULong bitLength);
KYSQLDATA_API void HostForcePackValueSize(CTovData& value, TovULong size);
