// The error account. The real host weighs its own rules; this stand-in keeps
// the nesting depth of guarded operations and answers CheckGlobalAccount from
// one setting. Both are the calling thread's: the depth counts that thread's
// operations, and the answer is the one the thread chose with
// TovSetAccountAnswer or, until it chooses, the process's default
// (TovSetDefaultAccountAnswer; kTovAccountThrows until set). So engines or
// tests on separate threads may ask for codes and for failure results at the
// same time, and one thread's answer never changes under another's
// operation.
#include "KySqlData.h"
#include "host_controls.h"

int IncreaseGlobalAccount(int) {
  kysql::HostEnter(HostOp::kIncreaseAccount);
  return ++kysql::t_controls.depth;
}

int DecreaseGlobalAccount(int) {
  kysql::HostEnter(HostOp::kDecreaseAccount);
  return --kysql::t_controls.depth;
}

int CheckGlobalAccount(int) {
  kysql::HostEnter(HostOp::kCheckAccount);
  return kysql::AccountAnswer();
}

int TovSetAccountAnswer(int answer) noexcept {
  const int before = kysql::AccountAnswer();
  kysql::t_controls.ownAnswer = true;
  kysql::t_controls.accountAnswer = answer;
  return before;
}

int TovSetDefaultAccountAnswer(int answer) noexcept {
  return kysql::g_process.defaultAnswer.exchange(answer, std::memory_order_relaxed);
}
