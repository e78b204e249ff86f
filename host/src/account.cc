// The error account. The real host weighs its own rules; this stand-in keeps
// the nesting depth of guarded operations and answers CheckGlobalAccount from
// a setting that the test controls change (non-zero, raise, by default).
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
