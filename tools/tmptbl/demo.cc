// The demonstration's steps: command lines over the samples, run in this
// process through the same RunCommand as a command typed by hand.
#include "demo.h"

#include <filesystem>
#include <system_error>

namespace tbltool {
namespace {

struct DemoStep {
  const char* what;  // one sentence
  Invocation call;   // files named relative to the samples folder
  int status;        // the exit status the step shows
};

std::vector<DemoStep> Steps() {
  return {
      {"Sorts the products by price, highest first; NULL prices come last under a "
       "descending key.",
       {"sort", {"products.csv"}, {"price:desc", "name"}, "", false, ""}, kExitOk},
      {"Sorts by name case-insensitively (a text_ci column), then by the date added.",
       {"sort", {"products.csv"}, {"name", "added"}, "", false, ""}, kExitOk},
      {"Finds the first product named 'mug' (text_ci: any case matches).",
       {"search", {"products.csv"}, {"name=MUG"}, "", false, ""}, kExitOk},
      {"Finds the first product in no category (an empty value searches for NULL).",
       {"search", {"products.csv"}, {"category="}, "", false, ""}, kExitOk},
      {"Searches for a product that is not there: the header alone, exit status 3.",
       {"search", {"products.csv"}, {"sku=9999"}, "", false, ""}, kExitNoMatch},
      {"Is the sku a key? No two rows share one.",
       {"unique", {"products.csv"}, {}, "sku", false, ""}, kExitOk},
      {"Are the names unique? Case variants are equal under text_ci.",
       {"unique", {"products.csv"}, {}, "name", false, ""}, kExitOk},
  };
}

std::string CommandLine(const DemoStep& step) {
  std::string line = "$ tmptbl " + step.call.command;
  for (const std::string& f : step.call.files) line += " " + f;
  const char* keyOption = " --key ";
  for (const std::string& k : step.call.keys) line += keyOption + k;
  if (!step.call.columns.empty()) line += " --columns " + step.call.columns;
  return line;
}

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

}  // namespace

std::string SamplesFolder(const std::string& dataDir) {
  if (!dataDir.empty()) return dataDir;
  std::error_code ec;
  if (std::filesystem::is_directory(TMPTBL_SAMPLES_DIR, ec)) return TMPTBL_SAMPLES_DIR;
  const std::string program = ProgramFolder();
  const std::filesystem::path installed =
      std::filesystem::path(program) / ".." / "share" / "tmptbl" / "examples";
  if (!program.empty() && std::filesystem::is_directory(installed, ec)) return installed.string();
  return TMPTBL_SAMPLES_DIR;
}

int RunDemo(const std::string& dataDir, Context& context) {
  const std::string folder = SamplesFolder(dataDir);
  std::fprintf(context.out, "Sample files in %s\n", folder.c_str());
  int status = kExitOk;
  for (DemoStep step : Steps()) {
    std::fprintf(context.out, "\n%s\n# %s\n", CommandLine(step).c_str(), step.what);
    std::fflush(context.out);
    for (std::string& f : step.call.files) f = (std::filesystem::path(folder) / f).string();
    const int got = RunCommand(step.call, context);
    std::fflush(context.out);
    if (got != kExitOk) std::fprintf(context.out, "(exit status %d)\n", got);
    if (got != step.status) status = kExitFailed;
  }
  return status;
}

}  // namespace tbltool
