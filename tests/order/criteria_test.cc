// CTovOrderCriterias: the stored records byte by byte, the accessors' shared
// check in both account modes, and construction, copying and assignment with
// each host call failing in turn.
#include "tmptbl/CTovOrderCriterias.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "KySqlDataTesting.h"
#include "order/criteria_access.h"
#include "support/codes.h"

namespace {

using tmptbl::CriteriaAccess;

using Outcome = tmptbl_test::Caught<ETovBoolean>;
using tmptbl_test::Catch;

// What an accessor gives for a failure with `code`, as the account decides.
Outcome Refused(bool raise, int code) { return raise ? Outcome{code, eTovFalse} : Outcome{0, eTovFalse}; }

TEST(Criteria, RecordsAreThreeWordsInSlotOrder) {
  HostTestScope host;
  CTovOrderCriterias list(3);
  ASSERT_EQ(list.setCriteria(0, 7, eTovDescending, 1), eTovTrue);
  ASSERT_EQ(list.setCriteria(1, 2, eTovAscending), eTovTrue);
  ASSERT_EQ(list.setCriteria(2, 0x01020304, static_cast<ETovOrderSpec>(5), 0xA1B2C3D4), eTovTrue);
  ASSERT_TRUE(CriteriaAccess::HoldsRecords(list));
  EXPECT_EQ(CriteriaAccess::Count(list), 3u);
  const std::uint32_t want[9] = {7, 0xFFFFFFFF, 1, 2, 1, 0xFFFFFFFF, 0x01020304, 5, 0xA1B2C3D4};
  EXPECT_EQ(std::memcmp(CriteriaAccess::Records(list), want, sizeof want), 0);
  EXPECT_EQ(host.LiveBytes(), 36u);
}

TEST(Criteria, SettersAndGettersShareOneCheck) {
  for (bool raise : {true, false}) {
    SCOPED_TRACE(raise ? "account raises" : "account answers 0");
    HostTestScope host(raise);
    CTovOrderCriterias list(3);
    for (unsigned index = 0; index <= 3; ++index) {
      SCOPED_TRACE(testing::Message() << "index " << index);
      const Outcome ok = index < 3 ? Outcome{0, eTovTrue} : Refused(raise, 40971);
      EXPECT_EQ(Catch([&] { return list.setCriteria(index, index + 10, eTovAscending); }), ok);
      unsigned column = 99;
      ETovOrderSpec direction = eTovDescending;
      TovULong collation = 42;
      EXPECT_EQ(Catch([&] { return list.getCriteria(index, &column, &direction, &collation); }), ok);
      if (index < 3) {
        EXPECT_EQ(column, index + 10);
        EXPECT_EQ(direction, eTovAscending);
        EXPECT_EQ(collation, CTovOrderCriterias::kColumnCollation);
      } else {
        EXPECT_EQ(column, 99u);  // a refused read writes nothing
        EXPECT_EQ(direction, eTovDescending);
        EXPECT_EQ(collation, 42u);
      }
    }
    // A null out-pointer is an argument error; nothing is written.
    unsigned column = 99;
    ETovOrderSpec direction = eTovDescending;
    EXPECT_EQ(Catch([&] { return list.getCriteria(0, nullptr, &direction); }), Refused(raise, 40971));
    EXPECT_EQ(Catch([&] { return list.getCriteria(0, &column, nullptr); }), Refused(raise, 40971));
    EXPECT_EQ(Catch([&] { return list.getCriteria(0, &column, &direction, nullptr); }),
              Refused(raise, 40971));
    EXPECT_EQ(column, 99u);
    EXPECT_EQ(direction, eTovDescending);
    // The last write of a slot stays.
    ASSERT_EQ(list.setCriteria(1, 5, eTovDescending, 1), eTovTrue);
    ASSERT_EQ(list.setCriteria(1, 6, eTovAscending, 0), eTovTrue);
    TovULong collation = 9;
    ASSERT_EQ(list.getCriteria(1, &column, &direction, &collation), eTovTrue);
    EXPECT_EQ(column, 6u);
    EXPECT_EQ(direction, eTovAscending);
    EXPECT_EQ(collation, 0u);
    EXPECT_EQ(list.getNumCrit(), 3u);
  }
}

TEST(Criteria, ZeroSlotsHaveAnArrayAndRefuseEveryIndex) {
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    CTovOrderCriterias list(0);
    EXPECT_EQ(list.getNumCrit(), 0u);
    EXPECT_TRUE(CriteriaAccess::HoldsRecords(list));
    EXPECT_EQ(host.LiveBytes(), 12u);  // asks for one record, never 0 bytes
    unsigned column;
    ETovOrderSpec direction;
    EXPECT_EQ(Catch([&] { return list.setCriteria(0, 1, eTovAscending); }), Refused(raise, 40971));
    EXPECT_EQ(Catch([&] { return list.getCriteria(0, &column, &direction); }), Refused(raise, 40971));
  }
}

// A list with no array answers every accessor with 40968 (or false).
void ExpectNoArray(bool raise, const CTovOrderCriterias& list) {
  EXPECT_FALSE(CriteriaAccess::HoldsRecords(list));
  EXPECT_EQ(CriteriaAccess::Records(list), nullptr);
  unsigned column = 99;
  ETovOrderSpec direction = eTovAscending;
  EXPECT_EQ(Catch([&] { return list.getCriteria(0, &column, &direction); }), Refused(raise, 40968));
  EXPECT_EQ(Catch([&] { return const_cast<CTovOrderCriterias&>(list).setCriteria(0, 1, eTovAscending); }),
            Refused(raise, 40968));
  EXPECT_EQ(column, 99u);
}

// The constructor never lets a code out. Without memory the list has no
// array; its count is kept when the account answers 0 (which then is left,
// as on success) and is 0 when a code was raised and caught.
TEST(CriteriaFaults, ConstructionWithEachHostCallFailing) {
  for (bool raise : {true, false}) {
    for (bool allocation : {true, false}) {
      for (long n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "raise=" << raise
                                        << (allocation ? " failed allocation " : " throw at call ")
                                        << n);
        HostTestScope host(raise);
        if (allocation) {
          host.FailAllocationAfter(n - 1);
        } else {
          host.ThrowAfter(HostOp::kAny, n - 1, 40971);
        }
        std::optional<CTovOrderCriterias> list;  // not on the host's heap: only the array is
        ASSERT_NO_THROW(list.emplace(4));
        host.Disarm();
        EXPECT_EQ(host.Calls(HostOp::kIncreaseAccount), 1);
        if (host.InjectedFailures() == 0) {
          EXPECT_TRUE(CriteriaAccess::HoldsRecords(*list));
          EXPECT_EQ(list->getNumCrit(), 4u);
          EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), 1);
          break;
        }
        const bool quietNoMemory = allocation && !raise;
        EXPECT_EQ(list->getNumCrit(), quietNoMemory ? 4u : 0u);
        // Calls are Increase, Malloc, Decrease: the third throwing is Decrease.
        const bool decreaseThrew = !allocation && n == 3;
        EXPECT_EQ(host.Calls(HostOp::kDecreaseAccount), quietNoMemory || decreaseThrew ? 1 : 0);
        ExpectNoArray(raise, *list);
      }
    }
  }
}

CTovOrderCriterias* MakeList(unsigned count) {
  auto* list = new CTovOrderCriterias(count);
  for (unsigned k = 0; k < count; ++k) list->setCriteria(k, 3 * k, eTovDescending, k);
  return list;
}

void ExpectHoldsMakeList(const CTovOrderCriterias& list, unsigned count) {
  ASSERT_EQ(list.getNumCrit(), count);
  for (unsigned k = 0; k < count; ++k) {
    unsigned column;
    ETovOrderSpec direction;
    TovULong collation;
    ASSERT_EQ(list.getCriteria(k, &column, &direction, &collation), eTovTrue);
    EXPECT_EQ(column, 3 * k);
    EXPECT_EQ(direction, eTovDescending);
    EXPECT_EQ(collation, k);
  }
}

TEST(Criteria, CopiesOwnTheirRecords) {
  HostTestScope host;
  std::unique_ptr<CTovOrderCriterias> source(MakeList(3));
  CTovOrderCriterias copy(*source);
  CTovOrderCriterias assigned(7);
  const long blocks = host.LiveBlocks();
  assigned = *source;  // the old array goes back, a new one comes
  EXPECT_EQ(host.LiveBlocks(), blocks);
  const CTovOrderCriterias& self = assigned;
  assigned = self;
  EXPECT_EQ(host.LiveBlocks(), blocks);
  EXPECT_NE(CriteriaAccess::Records(copy), CriteriaAccess::Records(*source));
  source->setCriteria(0, 100, eTovAscending);
  source.reset();
  ExpectHoldsMakeList(copy, 3);
  ExpectHoldsMakeList(assigned, 3);
  CTovOrderCriterias empty(0);
  CTovOrderCriterias emptyCopy(empty);
  EXPECT_TRUE(CriteriaAccess::HoldsRecords(emptyCopy));
  EXPECT_EQ(emptyCopy.getNumCrit(), 0u);
}

// A copy or an assignment whose array cannot be taken, or whose source has
// none, lets no code out and leaves the target with the source's count and
// no array, in both account modes.
TEST(CriteriaFaults, CopyAndAssignWithEachHostCallFailing) {
  for (bool raise : {true, false}) {
    for (bool assign : {false, true}) {
      for (bool allocation : {true, false}) {
        for (long n = 1;; ++n) {
          SCOPED_TRACE(testing::Message() << "raise=" << raise << (assign ? " assign" : " copy")
                                          << (allocation ? " failed allocation " : " throw at call ")
                                          << n);
          HostTestScope host(raise);
          std::unique_ptr<CTovOrderCriterias> source(MakeList(5));
          std::optional<CTovOrderCriterias> target;  // only the array is taken in the sweep
          if (assign) target.emplace(2);
          if (allocation) {
            host.FailAllocationAfter(n - 1);
          } else {
            host.ThrowAfter(HostOp::kAny, n - 1, 40968);
          }
          ASSERT_NO_THROW({
            if (assign) {
              *target = *source;
            } else {
              target.emplace(*source);
            }
          });
          host.Disarm();
          if (host.InjectedFailures() == 0) {
            ExpectHoldsMakeList(*target, 5);
            break;
          }
          EXPECT_EQ(target->getNumCrit(), 5u);
          ExpectNoArray(raise, *target);
          ExpectHoldsMakeList(*source, 5);
        }
      }
    }
  }
}

TEST(CriteriaFaults, SourceWithoutArrayGivesACopyWithoutArray) {
  for (bool raise : {true, false}) {
    HostTestScope host(raise);
    host.FailAllocationAfter(0);
    CTovOrderCriterias broken(6);
    host.Disarm();
    ASSERT_FALSE(CriteriaAccess::HoldsRecords(broken));
    CTovOrderCriterias copy(broken);
    std::unique_ptr<CTovOrderCriterias> assigned(MakeList(2));
    *assigned = broken;
    for (const CTovOrderCriterias* list : {&copy, assigned.get()}) {
      EXPECT_EQ(list->getNumCrit(), broken.getNumCrit());
      ExpectNoArray(raise, *list);
    }
  }
}

}  // namespace
