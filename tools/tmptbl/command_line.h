// The command line: CLI11's parser for every command and its options, and
// the usage it prints. Every usage error prints the usage of the command at
// fault on standard error (CLI11 alone prints only the message).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"

namespace tbltool {

enum class ParseOutcome {
  kRun,       // *call holds the command to run
  kHelpShown, // --help: exit 0
  kUsageError // the message and the usage are written: exit 2
};

// Parses `args` (without the program name) into *call; `usage` gets the
// usage text of the command named (or the program's) for later errors.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Invocation* call,
                              std::string* usage, std::FILE* out, std::FILE* err);

}  // namespace tbltool
