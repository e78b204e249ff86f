// The host's optional functions: found by name once, also when several
// threads ask for the first time together; a function the host lacks is
// null; a test's override takes the lookup's place and gives it back.
//
// The threads come first in this program, so that they make the lookup.
#include "foundation/host_function.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "foundation/host_sort_key.h"

namespace tmptbl {
namespace {

constexpr int kThreads = 8;

TEST(HostFunction, ThreadsAskingFirstShareOneLookup) {
  std::vector<SortKeyFunction> found(kThreads, nullptr);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      start.arrive_and_wait();
      found[static_cast<std::size_t>(k)] = HostSortKey();
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(found[0], nullptr);
  for (SortKeyFunction f : found) EXPECT_EQ(f, found[0]);
  // It is the host's: the key of "Ab" under the case-folding collation.
  unsigned char key[4] = {};
  EXPECT_EQ(found[0](kTovCollationCaseInsensitive, u"Ab", key, sizeof key), 2u);
  EXPECT_EQ(key[0], 'a');
  EXPECT_EQ(key[1], 'b');
}

constexpr char kMissingName[] = "TovNoSuchFunction";
using MissingFunction = int (*)(int);

TEST(HostFunction, AFunctionTheHostLacksIsNull) {
  EXPECT_EQ(FindHostFunction(kMissingName), nullptr);
  EXPECT_EQ((OptionalHostFunction<MissingFunction, kMissingName>::Get()), nullptr);
}

TovULong NoKey(TovULong, const TovUcChar*, unsigned char*, TovULong) { return kTovNoSortKey; }

TEST(HostFunction, AnOverrideTakesThePlaceOfTheLookupUntilRestored) {
  const SortKeyFunction host = HostSortKey();
  OverrideHostSortKey(NoKey);
  EXPECT_EQ(HostSortKey(), &NoKey);
  OverrideHostSortKey(nullptr);
  EXPECT_EQ(HostSortKey(), nullptr);
  RestoreHostSortKey();
  EXPECT_EQ(HostSortKey(), host);
}

}  // namespace
}  // namespace tmptbl
