// Internal: the test controls' state, and the hook every host call passes.
//
// Thread safety: each thread has its own HostControls (its call counts,
// armed faults, account answer and depth, poison, and the blocks it took and
// gave back), touched by that thread alone, so tables on separate threads
// neither race on them nor see each other's faults. What the whole process
// shares is atomic: the live blocks and bytes, and the default answer of the
// threads that have chosen none.
// Invariant: HostEnter is cheap when nothing is armed (one increment and one
// test, and only a load and a test while no test scope is open);
// TovMemoryFree and destructors never pass it, so they never throw.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "KySqlDataTesting.h"

namespace kysql {

// One thread's controls. Constant-initialised, so that a thread's first host
// call finds them ready without a guard.
struct HostControls {
  std::int64_t calls[static_cast<int>(HostOp::kCount)] = {};  // per operation
  bool armed = false;                // any failure or throw pending
  std::int64_t allocFailIn = -1;     // allocations left before the failure; -1 none
  bool allocFailPersistent = false;
  HostOp throwOp = HostOp::kAny;     // which calls count down to the throw
  std::int64_t throwIn = -1;         // calls left before the throw; -1 none
  int throwCode = 0;
  std::int64_t injectedFailures = 0;
  std::int64_t injectedThrows = 0;
  bool ownAnswer = false;            // TovSetAccountAnswer was called on this thread
  int accountAnswer = 0;             // what CheckGlobalAccount answers when ownAnswer
  bool poison = false;               // fill new blocks with kPoisonByte
  int depth = 0;                     // guarded operations entered and not yet left
  std::int64_t blocks = 0;           // blocks taken here minus blocks given back here
  std::size_t bytes = 0;             // the same in bytes (modulo 2^64)
};

// What every thread shares. The scope count, read by every host call, has a
// cache line of its own, away from the live counts that every allocation
// writes.
struct ProcessState {
  alignas(64) std::atomic<int> openScopes{0};  // HostTestScopes alive, on any thread
  alignas(64) std::atomic<std::int64_t> liveBlocks{0};
  std::atomic<std::size_t> liveBytes{0};
  std::atomic<int> defaultAnswer{kTovAccountThrows};  // for threads without their own
};

inline constexpr unsigned char kPoisonByte = 0xA5;

// The calling thread's controls.
extern thread_local constinit HostControls t_controls;
extern constinit ProcessState g_process;

// What CheckGlobalAccount answers on this thread.
inline int AccountAnswer() {
  return t_controls.ownAnswer ? t_controls.accountAnswer : g_process.defaultAnswer.load(std::memory_order_relaxed);
}

// The armed path of HostEnter: counts down and throws the injected code.
void HostInjectThrow(HostOp op);

// Whether calls are counted. Counts and armed faults serve the test scopes:
// with no scope open on any thread nothing can read a count or have armed a
// fault, so a host call passes without finding its thread's controls (a
// lookup that costs as much as a cheap host call itself). A thread's own
// scope is seen by its own calls at once; other threads' may be seen late,
// which does not matter, as they count for nobody.
inline bool Counting() { return g_process.openScopes.load(std::memory_order_relaxed) != 0; }

// Counts a call that is never made to throw.
inline void CountCall(HostOp op) {
  if (Counting()) ++t_controls.calls[static_cast<int>(op)];
}

// Every host call but TovMemoryFree and destructors starts here.
inline void HostEnter(HostOp op) {
  if (!Counting()) return;
  HostControls& controls = t_controls;
  ++controls.calls[static_cast<int>(op)];
  if (controls.armed) HostInjectThrow(op);
}

// Whether the allocation now being made is to fail (counts down).
bool HostAllocationFails();

// The arming flag from the pending countdowns.
void HostRearm();

}  // namespace kysql
