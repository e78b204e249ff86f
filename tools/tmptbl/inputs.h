// The command's inputs: how the options read a file, and the files loaded
// for a command (ReadColumns for one that needs the columns alone), their
// notes written on standard error and their faults thrown as
// CommandFailure: bad input (exit 2), a usage error for an option that does
// not fit a file, a library failure (exit 1).
#pragma once

#include <vector>

#include "commands.h"

namespace tbltool {

// How the call's options read a file. Usage errors as CommandFailure.
LoadOptions ReadingOptions(const Invocation& call);

// Loads the call's files. Two files whose inferred types differ (an int
// column in one, float in the other) are read again with the types both
// take, so that the set operations take them; standard input is not read
// again.
std::vector<LoadedTable> LoadInputs(const Invocation& call, const CommandSpec& command,
                                    const LoadOptions& options, Context& context);

}  // namespace tbltool
