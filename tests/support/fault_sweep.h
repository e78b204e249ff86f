// Test helper: a fault sweep. One operation is run again and again, each time
// with one fault injected at another place: every allocation it makes failing
// in turn (once, and from there on), then every host call it makes throwing
// in turn, each of these with the account answering 1, 0 and 7 (any non-zero
// answer asks for codes). After every run the scenario checks the outcome;
// the sweep checks that nothing leaked.
//
//   SweepFaults([&](FaultRun& run) {
//     TablePtr table = MakeModelTable(types, rows);   // built before arming
//     ASSERT_TRUE(table);
//     auto [code, result] = run.Inject([&] { return Operate(*table); });
//     if (code == 0 && result == eTovTrue) {
//       EXPECT_EQ(..., model);                          // success: the model's result
//     } else {
//       EXPECT_TRUE(run.IsExpectedCode(code, {run.Raises() ? kNoMemory : 0}));
//     }
//     EXPECT_TRUE(SameRows(ReadModelRows(*table, types), rows));
//   });
//
// The scenario is called once per run, inside a fresh HostTestScope (so it
// must open none of its own), and must call Inject exactly once. The first
// run of each account answer injects nothing and counts the allocations and
// host calls of the operation. The allocation runs go through the counted
// allocations (the operation must take the same path up to its first
// fault); the throw runs go on until one sees no throw, the count bounding
// them. A run that reports success, injected or not, must give the model's
// result: an operation may absorb a fault (an optional allocation). Every
// value the scenario makes must be gone when it returns: the scope then
// reports a leak as a failure of the run, named by a trace line.
//
// FaultRun
//   Inject          runs the operation under this run's fault; its code
//                   (0 when none was thrown) and result (value-initialised
//                   when a code was thrown). The result must not be void.
//   Injected        whether the fault struck during the operation: false in
//                   the counting runs and the last throw run of each account
//                   answer, true in every other (the sweep checks).
//   AccountAnswer   what CheckGlobalAccount answers in this run: 1, 0 or 7.
//   Raises          whether that answer asks for codes (non-zero).
//   ThrowsFromHost  whether this run makes a host call throw.
//   HostCode        the code an injected host call throws.
//   IsExpectedCode  whether a thrown code is one of `documented` or, in a
//                   host-throw run, the injected code.
//   host            the run's HostTestScope, for counts.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "KySqlDataTesting.h"
#include "support/codes.h"

namespace tmptbl_test {

// The code injected host calls throw unless a sweep names another: no code
// the library or the host gives of its own.
inline constexpr int kSweepHostCode = 31337;

// Where one run puts its fault.
enum class Fault {
  kNone,             // counting run
  kAllocation,       // the k-th allocation fails, once
  kAllocationsFrom,  // the k-th allocation and every later one fail
  kHostThrow,        // the k-th host call throws HostCode()
};

class FaultRun {
 public:
  FaultRun(HostTestScope& host, Fault fault, std::int64_t k, int accountAnswer, int hostCode)
      : host_(host), fault_(fault), k_(k), accountAnswer_(accountAnswer), hostCode_(hostCode) {}

  template <typename F>
  auto Inject(F&& operation) -> Caught<decltype(operation())> {
    Arm();
    auto caught = Catch(operation);
    Disarm();
    return caught;
  }

  bool Injected() const { return injected_; }
  int AccountAnswer() const { return accountAnswer_; }
  bool Raises() const { return accountAnswer_ != 0; }
  bool ThrowsFromHost() const { return fault_ == Fault::kHostThrow; }
  int HostCode() const { return hostCode_; }
  bool IsExpectedCode(int code, std::initializer_list<int> documented) const;
  HostTestScope& host() { return host_; }

  // For the sweep: what the operation did, and whether Inject ran.
  std::int64_t Allocations() const { return allocations_; }
  std::int64_t HostCalls() const { return hostCalls_; }
  bool Ran() const { return ran_; }

 private:
  void Arm();
  void Disarm();

  HostTestScope& host_;
  Fault fault_;
  std::int64_t k_;
  int accountAnswer_;
  int hostCode_;
  bool ran_ = false;
  bool injected_ = false;
  std::int64_t allocations_ = 0;
  std::int64_t hostCalls_ = 0;
};

// Runs the whole sweep over `scenario`.
void SweepFaults(const std::function<void(FaultRun&)>& scenario, int hostCode = kSweepHostCode);

}  // namespace tmptbl_test
