// How a command stops short: the exit status, the message, and whether the
// usage follows it on standard error.
#pragma once

#include <string>
#include <utility>

namespace tbltool {

enum ExitStatus : int {
  kExitOk = 0,
  kExitFailed = 1,    // a failure code of the library, or the output refused
  kExitNotUnique = 1, // unique found two rows equal on the columns
  kExitBadInput = 2,  // bad input or a usage error
  kExitNoMatch = 3,   // search found no row
  // An interruption ends the run with 128 + the signal's number
  // (interruption.h): 130 for Ctrl-C, 143 for SIGTERM.
};

struct CommandFailure {
  int status;
  std::string message;
  bool showUsage;
};

inline CommandFailure UsageError(std::string message) {
  return CommandFailure{kExitBadInput, std::move(message), true};
}

inline CommandFailure BadInput(std::string message) {
  return CommandFailure{kExitBadInput, std::move(message), false};
}

}  // namespace tbltool
