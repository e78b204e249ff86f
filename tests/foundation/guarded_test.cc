// The guarded-operation shape and code reporting: how many account calls each
// way out makes, and which exceptions the handler takes.
#include "foundation/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "KySqlDataTesting.h"
#include "foundation/report.h"
#include "support/codes.h"

namespace tmptbl {
namespace {

using tmptbl_test::Catch;
using tmptbl_test::Caught;

// The four ways the operation body can end; kThrowInside leaves through a code thrown by
// ReportCode rather than through an exit the body returns.
enum class Ending { kLeave, kFail, kFailAndLeave, kThrowInside };

// A guarded operation that ends as told and counts its handler's calls.
int RunOperation(Ending ending, int* handled) {
  // The -1 is what Run returns when the operation fails but the account asks for no exception.
  GuardedOp<int> op(-1);
  return op.Run(
      [&] {
        switch (ending) {
          case Ending::kLeave:
            return op.Leave(7);
          case Ending::kFail:
            return op.Fail(kBadArgument);
          case Ending::kFailAndLeave:
            return op.FailAndLeave(kNoMemory);
          case Ending::kThrowInside:
            // Throws only in raise mode. Otherwise control continues to the next line and the
            // operation succeeds with 8.
            ReportCode(kColumnNotStorable);
            return op.Leave(8);
        }
        return op.Leave(0);
      },
      [&](int code) {
        ++*handled;
        // In raise mode the code goes on to the caller; in zero mode Run returns -1.
        return PassOn(code);
      });
}

TEST(GuardedOp, AccountCallsForEachEnding) {
  struct Case {
    const char* name;
    Ending ending;
    bool raise;
    int result;           // when nothing is thrown
    int thrown;           // 0: nothing thrown
    // A failure that is thrown skips the decrease, even for FailAndLeave; in zero mode
    // FailAndLeave does decrease, while Fail still does not.
    long decreases;
    int handlerCalls;
  } cases[] = {
      {"success", Ending::kLeave, true, 7, 0, 1, 0},
      {"success, zero mode", Ending::kLeave, false, 7, 0, 1, 0},
      {"reported failure thrown", Ending::kFail, true, 0, kBadArgument, 0, 1},
      {"reported failure, zero mode", Ending::kFail, false, -1, 0, 0, 0},
      {"quiet exit thrown", Ending::kFailAndLeave, true, 0, kNoMemory, 0, 1},
      {"quiet exit, zero mode", Ending::kFailAndLeave, false, -1, 0, 1, 0},
      {"code inside, thrown", Ending::kThrowInside, true, 0, kColumnNotStorable, 0, 1},
      {"code inside, zero mode carries on", Ending::kThrowInside, false, 8, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host(c.raise);
    int handled = 0;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // A thrown case expects result 0, so {kNoMemory, 0} means the code arrived and no value did.
    EXPECT_EQ(Catch([&] { return RunOperation(c.ending, &handled); }), (Caught<int>{c.thrown, c.result}));
    EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
    EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), c.decreases);
    EXPECT_EQ(handled, c.handlerCalls);
  }
}

// Here the account call itself throws, so the handler runs once in both modes, unlike a failure
// reported in zero mode, which never reaches it.
TEST(GuardedOp, CodeFromTheAccountItselfReachesTheHandler) {
  for (HostOp op : {HostOp::kIncreaseAccount, HostOp::kDecreaseAccount}) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << "op=" << static_cast<int>(op) << " raise=" << raise);
      HostTestScope host(raise);
      // With 0 the very first call throws, which matters because a successful run makes just one
      // call of each kind.
      host.ThrowAfter(op, 0, kNoMemory);
      int handled = 0;
      EXPECT_EQ(Catch([&] { return RunOperation(Ending::kLeave, &handled); }),
                (raise ? Caught<int>{kNoMemory, 0} : Caught<int>{0, -1}));
      EXPECT_EQ(handled, 1);
    }
  }
}

TEST(GuardedOp, SwallowAsksNothingAndThrowsNothing) {
  HostTestScope host(true);
  GuardedOp<bool> op(false);
  bool result = op.Run([&] { return op.Fail(kNoMemory); }, [](int) { return Swallow(); });
  EXPECT_FALSE(result);
  // One check at the failure point; the handler does not ask again.
  EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
}

TEST(GuardedOp, HandlerCatchesIntOnly) {
  HostTestScope host(true);
  GuardedOp<int> op(0);
  int handled = 0;
  // The body only throws, so its return type must be written out; it would otherwise be deduced as
  // void.
  EXPECT_THROW(op.Run(
                   [&]() -> GuardedExit<int> { throw std::runtime_error("not an error code"); },
                   [&](int code) {
                     ++handled;
                     return PassOn(code);
                   }),
               std::runtime_error);
  EXPECT_EQ(handled, 0);
  // The foreign exception passes straight through Run, leaving the increase without its matching
  // decrease.
  EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 0);
}

TEST(ReportCode, ThrowsOnlyWhenTheAccountAsks) {
  {
    HostTestScope host(true);
    EXPECT_THROW(ReportCode(kBadArgument), int);
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
  }
  {
    HostTestScope host(false);
    EXPECT_NO_THROW(ReportCode(kBadArgument));
    // The account is asked once in either mode; its answer alone decides whether the int is
    // thrown.
    EXPECT_EQ(host.Calls(HostOp::kCheckAccount), 1);
  }
}

}  // namespace
}  // namespace tmptbl
