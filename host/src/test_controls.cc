// The test controls: the countdowns behind injected failures and throws, call
// counters, poison and the leak check of a HostTestScope.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "KySqlDataTesting.h"
#include "host_controls.h"

namespace kysql {

HostControls g_controls = {
    {},    // calls
    false, // armed
    -1,    // allocFailIn
    false, // allocFailPersistent
    HostOp::kAny,
    -1,    // throwIn
    0,     // throwCode
    0, 0,  // injected
    1,     // accountAnswer: raise codes
    false, // poison
    0, 0,  // live
};

void HostRearm() {
  g_controls.armed = g_controls.throwIn >= 0;
}

void HostInjectThrow(HostOp op) {
  if (g_controls.throwIn < 0) return;
  if (g_controls.throwOp != HostOp::kAny && g_controls.throwOp != op) return;
  if (g_controls.throwIn > 0) {
    --g_controls.throwIn;
    return;
  }
  g_controls.throwIn = -1;
  HostRearm();
  ++g_controls.injectedThrows;
  throw g_controls.throwCode;
}

bool HostAllocationFails() {
  if (g_controls.allocFailIn < 0) return false;
  if (g_controls.allocFailIn > 0) {
    --g_controls.allocFailIn;
    return false;
  }
  if (!g_controls.allocFailPersistent) g_controls.allocFailIn = -1;
  ++g_controls.injectedFailures;
  return true;
}

}  // namespace kysql

namespace {

using kysql::g_controls;

void DefaultLeakReporter(std::int64_t blocks, std::size_t bytes) {
  std::fprintf(stderr, "KySqlData: %" PRId64 " blocks (%zu bytes) leaked in a test scope\n", blocks, bytes);
  std::abort();
}

HostLeakReporter g_reporter = DefaultLeakReporter;

void ResetControls(int answer, bool poison) {
  for (std::int64_t& c : g_controls.calls) c = 0;
  g_controls.allocFailIn = -1;
  g_controls.allocFailPersistent = false;
  g_controls.throwOp = HostOp::kAny;
  g_controls.throwIn = -1;
  g_controls.throwCode = 0;
  g_controls.injectedFailures = 0;
  g_controls.injectedThrows = 0;
  g_controls.accountAnswer = answer;
  g_controls.poison = poison;
  kysql::HostRearm();
}

}  // namespace

void HostSetLeakReporter(HostLeakReporter reporter) {
  g_reporter = reporter != nullptr ? reporter : DefaultLeakReporter;
}

std::int64_t HostLiveBlocks() { return g_controls.liveBlocks; }
std::size_t HostLiveBytes() { return g_controls.liveBytes; }

HostTestScope::HostTestScope(bool raiseCodes)
    : startBlocks_(g_controls.liveBlocks), startBytes_(g_controls.liveBytes) {
  ResetControls(raiseCodes ? 1 : 0, true);
}

HostTestScope::~HostTestScope() {
  ResetControls(1, false);
  if (g_controls.liveBlocks != startBlocks_) {
    g_reporter(g_controls.liveBlocks - startBlocks_, g_controls.liveBytes - startBytes_);
  }
}

void HostTestScope::FailAllocationAfter(std::int64_t successes, bool persistent) {
  g_controls.allocFailIn = successes < 0 ? -1 : successes;
  g_controls.allocFailPersistent = persistent;
}

void HostTestScope::ThrowAfter(HostOp op, std::int64_t successes, int code) {
  g_controls.throwOp = op;
  g_controls.throwIn = successes < 0 ? -1 : successes;
  g_controls.throwCode = code;
  kysql::HostRearm();
}

void HostTestScope::Disarm() {
  g_controls.allocFailIn = -1;
  g_controls.throwIn = -1;
  kysql::HostRearm();
}

std::int64_t HostTestScope::InjectedFailures() const {
  return g_controls.injectedFailures + g_controls.injectedThrows;
}
std::int64_t HostTestScope::InjectedThrows() const { return g_controls.injectedThrows; }

void HostTestScope::SetAccountAnswer(int answer) { TovSetAccountAnswer(answer); }

std::int64_t HostTestScope::Calls(HostOp op) const {
  if (op == HostOp::kAny) {
    std::int64_t total = 0;
    for (int k = 1; k < static_cast<int>(HostOp::kCount); ++k) total += g_controls.calls[k];
    return total;
  }
  return g_controls.calls[static_cast<int>(op)];
}

void HostTestScope::ResetCounts() {
  for (std::int64_t& c : g_controls.calls) c = 0;
}

void HostTestScope::SetPoison(bool on) { g_controls.poison = on; }

std::int64_t HostTestScope::LiveBlocks() const { return g_controls.liveBlocks; }
std::size_t HostTestScope::LiveBytes() const { return g_controls.liveBytes; }
std::int64_t HostTestScope::LeakedBlocks() const { return g_controls.liveBlocks - startBlocks_; }
