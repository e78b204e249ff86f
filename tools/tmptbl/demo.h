// demo: every command over the sample files bundled with the program, each
// shown as its command line, a sentence on what it does, and its output.
#pragma once

#include <string>

#include "commands.h"

namespace tbltool {

// The folder of the samples: `dataDir` when given, else the one the build
// recorded, else the installed one beside the program.
std::string SamplesFolder(const std::string& dataDir);

// Runs the demonstration; returns the exit status (0 when every step gave
// the status it shows).
int RunDemo(const std::string& dataDir, Context& context);

}  // namespace tbltool
