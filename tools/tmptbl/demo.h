// demo: every command over the sample files bundled with the program, each
// shown as its command line, a sentence on what it does, and its output.
#pragma once

#include <string>

#include "commands.h"

namespace tbltool {

// The folder of the samples: `dataDir` when given, else share/tmptbl/examples
// beside the program's folder, where the build copies them and an
// installation puts them (no path is compiled in, so that an installed
// program never reads the build's).
std::string SamplesFolder(const std::string& dataDir);

// Runs the demonstration; returns the exit status (0 when every step gave
// the status it shows).
int RunDemo(const std::string& dataDir, Context& context);

}  // namespace tbltool
