#include "support/fault_sweep.h"

#include <gtest/gtest.h>

namespace tmptbl_test {
namespace {

std::string DescribeRun(Fault fault, std::int64_t k, int answer) {
  std::string what;
  switch (fault) {
    case Fault::kNone: what = "counting run"; break;
    case Fault::kAllocation: what = "allocation " + std::to_string(k) + " fails"; break;
    case Fault::kAllocationsFrom: what = "allocations from " + std::to_string(k) + " on fail"; break;
    case Fault::kHostThrow: what = "host call " + std::to_string(k) + " throws"; break;
  }
  return what + ", account answers " + std::to_string(answer);
}

// What one run's operation did.
struct RunCounts {
  bool ran;  // false when the scenario never reached Inject: the sweep stops
  bool injected;
  std::int64_t allocations;
  std::int64_t hostCalls;
};

RunCounts RunOnce(const std::function<void(FaultRun&)>& scenario, Fault fault, std::int64_t k, int answer,
                  int hostCode) {
  // Declared before the scope, the trace also names the run in the scope's
  // leak report when it ends.
  SCOPED_TRACE(DescribeRun(fault, k, answer));
  HostTestScope host(answer != 0);
  FaultRun run(host, fault, k, answer, hostCode);
  scenario(run);
  if (!run.Ran()) {
    ADD_FAILURE() << "the scenario ended before Inject";
    return {false, false, 0, 0};
  }
  if (fault == Fault::kAllocation || fault == Fault::kAllocationsFrom) {
    EXPECT_TRUE(run.Injected()) << "the operation took another path than when counted";
  }
  return {true, run.Injected(), run.Allocations(), run.HostCalls()};
}

}  // namespace

bool FaultRun::IsExpectedCode(int code, std::initializer_list<int> documented) const {
  if (ThrowsFromHost() && code == hostCode_) return true;
  for (int d : documented) {
    if (code == d) return true;
  }
  return false;
}

void FaultRun::Arm() {
  ran_ = true;
  host_.SetAccountAnswer(accountAnswer_);
  host_.ResetCounts();
  switch (fault_) {
    case Fault::kNone: break;
    case Fault::kAllocation: host_.FailAllocationAfter(k_); break;
    case Fault::kAllocationsFrom: host_.FailAllocationAfter(k_, true); break;
    case Fault::kHostThrow: host_.ThrowAfter(HostOp::kAny, k_, hostCode_); break;
  }
}

void FaultRun::Disarm() {
  host_.Disarm();
  injected_ = host_.InjectedFailures() != 0;  // nothing is armed while operands are built
  allocations_ = host_.Calls(HostOp::kMalloc);
  hostCalls_ = host_.Calls(HostOp::kAny);
}

void SweepFaults(const std::function<void(FaultRun&)>& scenario, int hostCode) {
  for (int answer : {1, 0, 7}) {
    const RunCounts counted = RunOnce(scenario, Fault::kNone, 0, answer, hostCode);
    if (!counted.ran) return;
    for (std::int64_t k = 0; k < counted.allocations; ++k) {
      if (!RunOnce(scenario, Fault::kAllocation, k, answer, hostCode).ran) return;
      if (!RunOnce(scenario, Fault::kAllocationsFrom, k, answer, hostCode).ran) return;
    }
    // Objects' operator new is counted among the host calls but cannot
    // throw, so the throws end at the first run that saw none; the count
    // bounds them.
    for (std::int64_t k = 0;; ++k) {
      const RunCounts run = RunOnce(scenario, Fault::kHostThrow, k, answer, hostCode);
      if (!run.ran || !run.injected) break;
      if (k >= counted.hostCalls) {
        ADD_FAILURE() << "more host calls throw than were counted";
        return;
      }
    }
  }
}

}  // namespace tmptbl_test
