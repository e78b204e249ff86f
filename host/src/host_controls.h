// Internal: the test controls' state, and the hook every host call passes.
// Invariant: HostEnter is cheap when nothing is armed (one increment and one
// test); TovMemoryFree and destructors never pass it, so they never throw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KySqlDataTesting.h"

namespace kysql {

struct HostControls {
  std::int64_t calls[static_cast<int>(HostOp::kCount)];  // per operation
  bool armed;               // any failure or throw pending
  std::int64_t allocFailIn;         // allocations left before the failure; -1 none
  bool allocFailPersistent;
  HostOp throwOp;           // which calls count down to the throw
  std::int64_t throwIn;             // calls left before the throw; -1 none
  int throwCode;
  std::int64_t injectedFailures;
  std::int64_t injectedThrows;
  int accountAnswer;        // what CheckGlobalAccount answers
  bool poison;              // fill new blocks with kPoisonByte
  std::int64_t liveBlocks;
  std::size_t liveBytes;
};

inline constexpr unsigned char kPoisonByte = 0xA5;

extern HostControls g_controls;

// The armed path of HostEnter: counts down and throws the injected code.
void HostInjectThrow(HostOp op);

// Counts a call that is never made to throw.
inline void CountCall(HostOp op) { ++g_controls.calls[static_cast<int>(op)]; }

// Every host call but TovMemoryFree and destructors starts here.
inline void HostEnter(HostOp op) {
  ++g_controls.calls[static_cast<int>(op)];
  if (g_controls.armed) HostInjectThrow(op);
}

// Whether the allocation now being made is to fail (counts down).
bool HostAllocationFails();

// The arming flag from the pending countdowns.
void HostRearm();

}  // namespace kysql
