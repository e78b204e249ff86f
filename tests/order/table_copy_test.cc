// Copying a table under failing allocations: a copy that cannot be made has
// no implementation, lets no code out and, told not to throw, leaves the
// host's account exactly once, as every constructor does.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "KySqlDataTesting.h"
#include "storage/table_impl.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::IntRows;
using tmptbl_test::MakeIntTable;
using tmptbl_test::ReadIntRows;
using tmptbl_test::TablePtr;

TEST(TableCopyFaults, AFailedCopyIsQuietAndLeavesTheAccountOnce) {
  for (bool raise : {true, false}) {
    for (bool assign : {false, true}) {
      for (std::int64_t n = 0;; ++n) {
        SCOPED_TRACE(testing::Message() << (raise ? "codes thrown" : "failure results")
                                        << (assign ? ", assignment" : ", copy") << ", allocation " << n);
        HostTestScope host(raise);
        const IntRows rows = {{3}, {1}, {2}};
        TablePtr t = MakeIntTable(1, rows);
        ASSERT_NE(t, nullptr);
        TablePtr target(assign ? new CTovTempTable() : nullptr);
        host.ResetCounts();
        host.FailAllocationAfter(n);
        TablePtr copy;
        EXPECT_NO_THROW({
          if (assign) {
            *target = *t;
          } else {
            copy.reset(new CTovTempTable(*t));
          }
        });
        const bool injected = host.InjectedFailures() != 0;
        host.Disarm();
        CTovTempTable* made = assign ? target.get() : copy.get();
        if (!injected) {
          ASSERT_NE(made, nullptr);
          EXPECT_EQ(ReadIntRows(*made), rows);
          break;
        }
        // Told not to throw, every guarded piece (the engine's stacks, the
        // implementation) leaves the account as often as it entered.
        if (!raise) {
          EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), host.Calls(HostOp::kIncreaseAccount));
        }
        // Either the implementation is missing, or it is whole and only the
        // engine's stacks are (such a table cannot sort, and says so).
        if (made != nullptr && TableAccess::Impl(*made) != nullptr) {
          EXPECT_FALSE(TableAccess::CanSort(*made));
          EXPECT_EQ(ReadIntRows(*made), rows);
        }
        EXPECT_EQ(ReadIntRows(*t), rows);
      }
    }
  }
}

}  // namespace
}  // namespace tmptbl
