// Interruption: Ctrl-C (SIGINT), SIGTERM and SIGHUP end the command at once
// with the shell's status for them, 128 + the signal's number (130, 143,
// 129), after removing the temporary file an output in progress is written
// to, so that no output file that reads as complete is left. What was
// already written to standard output stays there.
#pragma once

#include <signal.h>

namespace tbltool {

// Installs the handlers; once, before any output is opened.
void InstallInterruptionHandlers();

// The file an interruption removes: `path` (copied), or none for null.
// Signals wait while it is changed, so that a handler never sees half a
// path; the path must be shorter than 4,096 bytes, or none is kept.
void SetFileToRemoveOnInterruption(const char* path);

// Holds the signals back for its scope, so that an interruption comes
// before or after what it covers (a rename and the forgetting of its source).
class InterruptionsHeld {
 public:
  InterruptionsHeld();
  ~InterruptionsHeld();
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace tbltool
