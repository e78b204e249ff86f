// Main of every test program: a leak found by a HostTestScope fails the test
// that was running, instead of aborting the program.
#include <gtest/gtest.h>

#include "KySqlDataTesting.h"

namespace {

void ReportLeak(std::int64_t blocks, std::size_t bytes) {
  ADD_FAILURE() << blocks << " host blocks (" << bytes << " bytes) leaked";
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  HostSetLeakReporter(ReportLeak);
  return RUN_ALL_TESTS();
}
