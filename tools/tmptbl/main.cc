// tmptbl: loads CSV files into temporary tables, runs one operation of the
// library and writes the result as CSV on standard output. Messages go to
// standard error; see command_failure.h for the exit statuses.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "demo.h"
#include "interruption.h"

namespace {

int Run(const std::vector<std::string>& args) {
  using namespace tbltool;
  Invocation call;
  std::string usage;
  switch (ParseCommandLine(args, &call, &usage, stdout, stderr)) {
    case ParseOutcome::kHelpShown: return kExitOk;
    case ParseOutcome::kUsageError: return kExitBadInput;
    case ParseOutcome::kRun: break;
  }
  Context context{stdout, stderr, {}};
  try {
    if (call.command == "demo") return RunDemo(call.dataDir, context);
    return RunCommand(call, context);
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "tmptbl: %s\n", failure.message.c_str());
    if (failure.showUsage) std::fprintf(stderr, "\n%s", usage.c_str());
    return failure.status;
  } catch (int code) {
    std::fprintf(stderr, "tmptbl: %s\n", LibraryFailureMessage(code).c_str());
    return kExitFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  tbltool::InstallInterruptionHandlers();
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
