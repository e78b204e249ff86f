// The stand-in on several threads: each thread has its own account (answer
// and depth) and its own test controls (counts, armed faults, leak count),
// threads that choose no answer follow the process's default, and the live
// counts of the process stay exact while threads take and give back blocks,
// also blocks that change threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"

namespace {

constexpr int kThreads = 4;
constexpr int kCode = 40968;

// Runs `body(k)` on kThreads threads at once and waits for them.
void OnThreads(const std::function<void(int)>& body) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      start.arrive_and_wait();
      body(k);
    });
  }
  for (std::thread& t : threads) t.join();
}

// Runs `body` on a thread of its own and waits for it.
void OnNewThread(const std::function<void()>& body) { std::thread(body).join(); }

TEST(Threads, EachThreadKeepsTheAnswerItChose) {
  std::vector<int> seen(kThreads, -1);
  OnThreads([&](int k) {
    const int mine = k % 2 == 0 ? kTovAccountThrows : kTovAccountResults;
    EXPECT_EQ(TovSetAccountAnswer(mine), kTovAccountThrows);  // a new thread follows the default
    int answers = 0;
    for (int n = 0; n < 1000; ++n) answers += CheckGlobalAccount(0) == mine ? 1 : 0;
    seen[static_cast<std::size_t>(k)] = answers;
  });
  for (int answers : seen) EXPECT_EQ(answers, 1000);
}

TEST(Threads, ThreadsWithoutAnAnswerFollowTheDefault) {
  EXPECT_EQ(TovSetDefaultAccountAnswer(kTovAccountResults), kTovAccountThrows);
  OnNewThread([] { EXPECT_EQ(CheckGlobalAccount(0), kTovAccountResults); });
  OnNewThread([] {
    EXPECT_EQ(TovSetAccountAnswer(kTovAccountThrows), kTovAccountResults);  // the default it followed
    EXPECT_EQ(CheckGlobalAccount(0), kTovAccountThrows);
    EXPECT_EQ(TovSetDefaultAccountAnswer(kTovAccountResults), kTovAccountResults);
    EXPECT_EQ(CheckGlobalAccount(0), kTovAccountThrows);  // its own choice stays
  });
  // A scope sets its thread's answer and leaves the default alone; when it
  // ends the thread follows the default again.
  OnNewThread([] {
    {
      HostTestScope host(/*raiseCodes=*/true);
      EXPECT_EQ(CheckGlobalAccount(0), kTovAccountThrows);
    }
    EXPECT_EQ(CheckGlobalAccount(0), kTovAccountResults);
  });
  EXPECT_EQ(TovSetDefaultAccountAnswer(kTovAccountThrows), kTovAccountResults);
}

TEST(Threads, EachThreadHasItsOwnDepth) {
  OnThreads([](int k) {
    for (int n = 1; n <= 100 + k; ++n) EXPECT_EQ(IncreaseGlobalAccount(0), n);
    for (int n = 100 + k; n >= 1; --n) EXPECT_EQ(DecreaseGlobalAccount(0), n - 1);
  });
}

// Every thread counts its own calls and arms its own faults: the n-th
// allocation or call of the thread, whatever the others do meanwhile.
TEST(Threads, ScopesSideBySideCountAndFailTheirOwnThread) {
  OnThreads([](int k) {
    HostTestScope host(/*raiseCodes=*/k % 2 == 0);
    CTovInteger a(k), b(k + 1);
    for (int n = 0; n < 500 * (k + 1); ++n) a.isGreater(&b);
    EXPECT_EQ(host.Calls(HostOp::kIsGreater), 500 * (k + 1));
    EXPECT_EQ(host.Calls(HostOp::kTypeCode), 500 * (k + 1));

    host.ResetCounts();
    host.ThrowAfter(HostOp::kIsEqual, 10 + k, kCode + k);
    int thrown = 0, calls = 0;
    for (; calls < 100 && thrown == 0; ++calls) {
      try {
        a.isEqual(&b);
      } catch (int code) {
        thrown = code;
      }
    }
    EXPECT_EQ(thrown, kCode + k);
    EXPECT_EQ(calls, 11 + k);
    EXPECT_EQ(host.InjectedThrows(), 1);

    host.FailAllocationAfter(2 * k);
    std::vector<void*> blocks;
    for (int n = 0; n < 2 * k; ++n) blocks.push_back(TovMemoryMalloc(8));
    EXPECT_EQ(TovMemoryMalloc(8), nullptr);
    EXPECT_EQ(host.InjectedFailures(), 2);
    EXPECT_EQ(host.LeakedBlocks(), 2 * k);
    for (void* block : blocks) {
      EXPECT_NE(block, nullptr);
      TovMemoryFree(block);
    }
    EXPECT_EQ(host.LeakedBlocks(), 0);
  });
}

TEST(Threads, TheProcessCountsEveryBlock) {
  const std::int64_t blocks = HostLiveBlocks();
  const std::size_t bytes = HostLiveBytes();
  OnThreads([](int k) {
    for (int round = 0; round < 200; ++round) {
      std::vector<void*> taken;
      for (int n = 0; n < 50; ++n) taken.push_back(TovMemoryMalloc(static_cast<std::size_t>(16 + k + n)));
      CTovChar text(u"a text of some length");
      CTovUcStr copy(text.Text());
      for (void* block : taken) TovMemoryFree(block);
    }
  });
  EXPECT_EQ(HostLiveBlocks(), blocks);
  EXPECT_EQ(HostLiveBytes(), bytes);
}

// A block taken on one thread and given back on another: the process's
// counts are exact, each thread's own counts say what it did.
TEST(Threads, ABlockMayGoBackOnAnotherThread) {
  const std::int64_t blocks = HostLiveBlocks();
  HostTestScope host;
  void* block = nullptr;
  OnNewThread([&] { block = TovMemoryMalloc(100); });
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HostLiveBlocks(), blocks + 1);
  EXPECT_EQ(host.LeakedBlocks(), 0);  // not this thread's
  void* mine = TovMemoryMalloc(24);
  EXPECT_EQ(host.LeakedBlocks(), 1);
  OnNewThread([&] { TovMemoryFree(mine); });
  TovMemoryFree(block);
  EXPECT_EQ(host.LeakedBlocks(), 0);  // one taken, one given back here
  EXPECT_EQ(HostLiveBlocks(), blocks);
}

}  // namespace
