// The error account. The real host weighs its own rules; this stand-in keeps
// the nesting depth of guarded operations and answers CheckGlobalAccount from
// one setting, which an engine chooses with TovSetAccountAnswer and the test
// controls change through it (kTovAccountThrows by default).
#include "KySqlData.h"
#include "host_controls.h"

namespace {
int g_depth = 0;  // guarded operations entered and not yet left
}

int IncreaseGlobalAccount(int) {
  kysql::HostEnter(HostOp::kIncreaseAccount);
  return ++g_depth;
}

int DecreaseGlobalAccount(int) {
  kysql::HostEnter(HostOp::kDecreaseAccount);
  return --g_depth;
}

int CheckGlobalAccount(int) {
  kysql::HostEnter(HostOp::kCheckAccount);
  return kysql::g_controls.accountAnswer;
}

int TovSetAccountAnswer(int answer) noexcept {
  const int before = kysql::g_controls.accountAnswer;
  kysql::g_controls.accountAnswer = answer;
  return before;
}
