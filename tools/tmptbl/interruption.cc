// The handlers touch only what a signal handler may: a path in a static
// buffer, unlink and _exit. The buffer changes only while the signals are
// blocked.
#include "interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace tbltool {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kPathBytes = 4096;

char gFileToRemove[kPathBytes];  // empty: none

extern "C" void OnInterruption(int signal) {
  if (gFileToRemove[0] != '\0') unlink(gFileToRemove);
  _exit(128 + signal);
}

sigset_t Interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallInterruptionHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterruption;
  action.sa_mask = Interruptions();
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

InterruptionsHeld::InterruptionsHeld() {
  const sigset_t set = Interruptions();
  sigprocmask(SIG_BLOCK, &set, &before_);
}

InterruptionsHeld::~InterruptionsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

void SetFileToRemoveOnInterruption(const char* path) {
  InterruptionsHeld held;
  const std::size_t n = path != nullptr ? std::strlen(path) : 0;
  if (n == 0 || n >= kPathBytes) {
    gFileToRemove[0] = '\0';
    return;
  }
  std::memcpy(gFileToRemove, path, n + 1);
}

}  // namespace tbltool
