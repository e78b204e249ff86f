// The shape of a guarded operation, written once.
//
// A guarded operation enters the host's account (IncreaseGlobalAccount(0)),
// does its work inside one handler scope, and leaves the account
// (DecreaseGlobalAccount(0)) exactly once on every normal return. A failure it
// reports does not leave the account: when the account asks for exceptions the
// code lands in the operation's own handler, which releases what the operation
// built and passes the code on (or swallows it, for constructors); otherwise
// the operation returns its failure result at once. Handlers catch int codes
// only; exceptions of any other type pass through untouched.
//
//   GuardedOp<RowDirectory*> op(nullptr);
//   return op.Run(
//       [&] {
//         ...
//         if (pages == nullptr) return op.Fail(kNoMemory);   // no Decrease
//         return op.Leave(dir);                              // one Decrease
//       },
//       [&](int code) { TovMemoryFree(dir); return PassOn(code); });
//
// The account calls themselves run inside the handler scope: a code thrown by
// IncreaseGlobalAccount or DecreaseGlobalAccount is handled like any other.
#pragma once

#include "KySqlData.h"
#include "foundation/report.h"

namespace tmptbl {

// How a guarded body ends: its result, and whether the account is to be left.
template <typename R>
struct [[nodiscard]] GuardedExit {
  R value;
  bool leave;
};

// What a handler does with the code it caught, after releasing what the
// operation built.
struct [[nodiscard]] CodeHandling {
  int code;     // the code to pass on
  bool passOn;  // false: swallow it, without asking the account
};

// Pass `code` on: thrown when the account asks for exceptions, else the
// operation returns its failure result.
inline CodeHandling PassOn(int code) { return {code, true}; }
// Keep the code in: the operation returns its failure result quietly (the
// constructors, which never let a code out).
inline CodeHandling Swallow() { return {0, false}; }

template <typename R>
class GuardedOp {
 public:
  explicit GuardedOp(R failure) : failure_(failure) {}

  // A normal return (a success, or a failure result given without a code):
  // the account is left once.
  GuardedExit<R> Leave(R value) const { return {value, true}; }
  // A failure reported with `code`: thrown into the handler when the account
  // asks for it, else the failure result without leaving the account.
  GuardedExit<R> Fail(int code) const {
    ReportCode(code);
    return {failure_, false};
  }
  // A failure that a step it called has reported already: the failure
  // result, without leaving the account and without asking it again.
  GuardedExit<R> Reported() const { return {failure_, false}; }
  // The few quiet failures that still leave the account: the code is
  // reported, and when it is not thrown the account is left.
  GuardedExit<R> FailAndLeave(int code) const {
    ReportCode(code);
    return {failure_, true};
  }

  // Runs `body` (returning GuardedExit<R>) as the guarded operation;
  // `handler(int code)` releases what was built and returns a CodeHandling.
  template <typename Body, typename Handler>
  R Run(Body&& body, Handler&& handler) const {
    try {
      IncreaseGlobalAccount(0);
      GuardedExit<R> exit = body();
      if (exit.leave) DecreaseGlobalAccount(0);
      return exit.value;
    } catch (int code) {
      CodeHandling handling = handler(code);
      if (handling.passOn) ReportCode(handling.code);
      return failure_;
    }
  }

 private:
  R failure_;
};

}  // namespace tmptbl
