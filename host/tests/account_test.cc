// The error account's answer: what an engine chooses with TovSetAccountAnswer
// is what CheckGlobalAccount gives, and a test scope works through the same
// setting and puts the default back when it ends.
#include <gtest/gtest.h>

#include "KySqlData.h"
#include "KySqlDataTesting.h"

namespace {

TEST(Account, AnEngineChoosesTheAnswer) {
  EXPECT_EQ(CheckGlobalAccount(0), kTovAccountThrows);  // the default
  EXPECT_EQ(TovSetAccountAnswer(kTovAccountResults), kTovAccountThrows);
  EXPECT_EQ(CheckGlobalAccount(0), kTovAccountResults);
  EXPECT_EQ(TovSetAccountAnswer(kTovAccountThrows), kTovAccountResults);
  EXPECT_EQ(CheckGlobalAccount(0), kTovAccountThrows);
}

TEST(Account, TestScopesUseTheSameSettingAndRestoreTheDefault) {
  TovSetAccountAnswer(kTovAccountResults);
  {
    HostTestScope host(/*raiseCodes=*/true);
    EXPECT_EQ(CheckGlobalAccount(0), kTovAccountThrows);
    host.SetAccountAnswer(kTovAccountResults);
    host.ResetCounts();
    // Choosing is no host call: nothing counted, nothing that could throw.
    EXPECT_EQ(TovSetAccountAnswer(kTovAccountResults), kTovAccountResults);
    EXPECT_EQ(host.Calls(HostOp::kAny), 0);
  }
  EXPECT_EQ(TovSetAccountAnswer(kTovAccountThrows), kTovAccountThrows);
}

}  // namespace
