// The test controls: the countdowns behind injected failures and throws, call
// counters, poison and the leak check of a HostTestScope, each on the calling
// thread's own controls; the live counts of the whole process beside them.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "KySqlDataTesting.h"
#include "host_controls.h"

namespace kysql {

thread_local constinit HostControls t_controls;
constinit ProcessState g_process;

void HostRearm() {
  t_controls.armed = t_controls.throwIn >= 0;
}

void HostInjectThrow(HostOp op) {
  HostControls& c = t_controls;
  if (c.throwIn < 0) return;
  if (c.throwOp != HostOp::kAny && c.throwOp != op) return;
  if (c.throwIn > 0) {
    --c.throwIn;
    return;
  }
  c.throwIn = -1;
  HostRearm();
  ++c.injectedThrows;
  throw c.throwCode;
}

bool HostAllocationFails() {
  HostControls& c = t_controls;
  if (c.allocFailIn < 0) return false;
  if (c.allocFailIn > 0) {
    --c.allocFailIn;
    return false;
  }
  if (!c.allocFailPersistent) c.allocFailIn = -1;
  ++c.injectedFailures;
  return true;
}

}  // namespace kysql

namespace {

using kysql::g_process;
using kysql::t_controls;

void DefaultLeakReporter(std::int64_t blocks, std::size_t bytes) {
  std::fprintf(stderr, "KySqlData: %" PRId64 " blocks (%zu bytes) leaked in a test scope\n", blocks, bytes);
  std::abort();
}

// One for the process: a test program sets it once, before its tests run.
std::atomic<HostLeakReporter> g_reporter{DefaultLeakReporter};

// The calling thread's counts, faults and poison, as a scope starts and
// leaves them; its account answer and the blocks it holds stay.
void ResetControls(bool poison) {
  for (std::int64_t& c : t_controls.calls) c = 0;
  t_controls.allocFailIn = -1;
  t_controls.allocFailPersistent = false;
  t_controls.throwOp = HostOp::kAny;
  t_controls.throwIn = -1;
  t_controls.throwCode = 0;
  t_controls.injectedFailures = 0;
  t_controls.injectedThrows = 0;
  t_controls.poison = poison;
  kysql::HostRearm();
}

}  // namespace

void HostSetLeakReporter(HostLeakReporter reporter) {
  g_reporter.store(reporter != nullptr ? reporter : DefaultLeakReporter);
}

std::int64_t HostLiveBlocks() { return g_process.liveBlocks.load(std::memory_order_relaxed); }
std::size_t HostLiveBytes() { return g_process.liveBytes.load(std::memory_order_relaxed); }

HostTestScope::HostTestScope(bool raiseCodes) : startBlocks_(t_controls.blocks), startBytes_(t_controls.bytes) {
  g_process.openScopes.fetch_add(1, std::memory_order_relaxed);
  ResetControls(true);
  TovSetAccountAnswer(raiseCodes ? kTovAccountThrows : kTovAccountResults);
}

HostTestScope::~HostTestScope() {
  ResetControls(false);
  t_controls.ownAnswer = false;  // the thread follows the process's default again
  g_process.openScopes.fetch_sub(1, std::memory_order_relaxed);
  if (t_controls.blocks != startBlocks_) {
    g_reporter.load()(t_controls.blocks - startBlocks_, t_controls.bytes - startBytes_);
  }
}

void HostTestScope::FailAllocationAfter(std::int64_t successes, bool persistent) {
  t_controls.allocFailIn = successes < 0 ? -1 : successes;
  t_controls.allocFailPersistent = persistent;
}

void HostTestScope::ThrowAfter(HostOp op, std::int64_t successes, int code) {
  t_controls.throwOp = op;
  t_controls.throwIn = successes < 0 ? -1 : successes;
  t_controls.throwCode = code;
  kysql::HostRearm();
}

void HostTestScope::Disarm() {
  t_controls.allocFailIn = -1;
  t_controls.throwIn = -1;
  kysql::HostRearm();
}

std::int64_t HostTestScope::InjectedFailures() const {
  return t_controls.injectedFailures + t_controls.injectedThrows;
}
std::int64_t HostTestScope::InjectedThrows() const { return t_controls.injectedThrows; }

void HostTestScope::SetAccountAnswer(int answer) { TovSetAccountAnswer(answer); }

std::int64_t HostTestScope::Calls(HostOp op) const {
  if (op == HostOp::kAny) {
    std::int64_t total = 0;
    for (int k = 1; k < static_cast<int>(HostOp::kCount); ++k) total += t_controls.calls[k];
    return total;
  }
  return t_controls.calls[static_cast<int>(op)];
}

void HostTestScope::ResetCounts() {
  for (std::int64_t& c : t_controls.calls) c = 0;
}

void HostTestScope::SetPoison(bool on) { t_controls.poison = on; }

std::int64_t HostTestScope::LiveBlocks() const { return t_controls.blocks; }
std::size_t HostTestScope::LiveBytes() const { return t_controls.bytes; }
std::int64_t HostTestScope::LeakedBlocks() const { return t_controls.blocks - startBlocks_; }
