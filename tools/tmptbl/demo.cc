// The demonstration's steps: command lines over the samples, run in this
// process through the same RunCommand as a command typed by hand.
#include "demo.h"

#include "command_line.h"

#include <filesystem>
#include <system_error>

namespace tbltool {
namespace {

// Carries one step from Steps to RunDemo, which prints args and what ahead of the run and
// afterwards compares the status that RunCommand returned with the one held here.
struct DemoStep {
  const char* what;               // one sentence
  // Kept with bare file names so that the printed line stays short; RunDemo puts the folder in
  // front only after parsing.
  std::vector<std::string> args;  // the command line; files relative to the samples
  // A status other than kExitOk can be the right result: the search for sku 9999 is meant to end
  // with kExitNoMatch, and the demonstration still succeeds.
  int status;                     // the exit status the step shows
};

// The steps run and print in the order of this list. A step added here needs the status its
// command really returns over the sample files, since one mismatch makes the whole demonstration
// return kExitFailed. Sentences that span two lines are adjacent literals joined into one, so no
// comma may stand between the halves.
std::vector<DemoStep> Steps() {
  return {
      {"Each distinct row once: the Mug and the Rug that come twice come once.",
       {"distinct", "stock_north.csv"}, kExitOk},
      {"The rows of either file, each once; MUG and Mug are equal under text_ci.",
       {"union", "stock_north.csv", "stock_south.csv"}, kExitOk},
      {"Every row of both files, duplicates kept, the north's first.",
       {"union-all", "stock_north.csv", "stock_south.csv"}, kExitOk},
      {"The north's rows that the south lacks (the NULL prices are equal, as in SQL's "
       "set operations).",
       {"except", "stock_north.csv", "stock_south.csv"}, kExitOk},
      {"As except, counting copies: the north has Mug twice, the south once (MUG).",
       {"except-all", "stock_north.csv", "stock_south.csv"}, kExitOk},
      {"The rows that both files hold, spelled as in the north's file.",
       {"intersect", "stock_north.csv", "stock_south.csv"}, kExitOk},
      {"As intersect, counting copies: Rug twice, as both files hold it twice.",
       {"intersect-all", "stock_north.csv", "stock_south.csv"}, kExitOk},
      {"Sorts the products by price, highest first; NULL prices come last under a "
       "descending key.",
       {"sort", "products.csv", "--key", "price:desc", "--key", "name"}, kExitOk},
      {"Sorts by name case-insensitively (a text_ci column), then by the date added.",
       {"sort", "products.csv", "--key", "name", "--key", "added"}, kExitOk},
      {"Finds the first product named 'mug' (text_ci: any case matches).",
       {"search", "products.csv", "--key", "name=MUG"}, kExitOk},
      {"Finds the first product in no category (an empty value searches for NULL).",
       {"search", "products.csv", "--key", "category="}, kExitOk},
      {"Searches for a product that is not there: the header alone, exit status 3.",
       {"search", "products.csv", "--key", "sku=9999"}, kExitNoMatch},
      {"The category and name of every product, duplicates kept (through "
       "the library's projection, in its order: the file's rows sorted by every column).",
       {"project", "products.csv", "--columns", "category,name"}, kExitOk},
      {"Columns that include a number (stored packed, which the library does not project) "
       "come through a table built row by row, in the file's order.",
       {"project", "stock_north.csv", "--columns", "item,price"}, kExitOk},
      {"The average price; true: a NULL price was left out.",
       {"agg", "products.csv", "--column", "price", "--fn", "avg"}, kExitOk},
      {"The number of distinct categories (NULL is not counted).",
       {"agg", "products.csv", "--column", "category", "--fn", "count", "--distinct"}, kExitOk},
      {"The sum of the skus of rows 0 to 9, an int sum printed as an integer.",
       {"agg", "products.csv", "--column", "sku", "--fn", "sum", "--rows", "0:9"}, kExitOk},
      {"The earliest date a product was added.",
       {"agg", "products.csv", "--column", "added", "--fn", "min"}, kExitOk},
      {"Is the sku a key? No two rows share one.",
       {"unique", "products.csv", "--columns", "sku"}, kExitOk},
      {"Are the names unique? Case variants are equal under text_ci: false, exit status 1.",
       {"unique", "products.csv", "--columns", "name"}, kExitNotUnique},
      {"A file whose header names no types: each column takes the type its values fit.",
       {"types", "sales.csv"}, kExitOk},
      {"Units and sales per region, as SQL's GROUP BY gives them (the sale without a region is "
       "the NULL group, first).",
       {"agg", "sales.csv", "--group-by", "region", "--fn", "sum", "--column", "units", "--fn",
        "count", "--column", "*"}, kExitOk},
      {"The north's sales, most units first: --where keeps the rows that meet it while loading.",
       {"sort", "sales.csv", "--key", "units:desc", "--where", "region = north"}, kExitOk},
      {"Every sale of a mug, not the first alone.",
       {"search", "sales.csv", "--key", "product=Mug", "--all"}, kExitOk},
  };
}

// An argument as a shell takes it: quoted when it holds a space or a
// character the shell reads.
std::string Quoted(const std::string& arg) {
  // For example, units:desc comes back unchanged, while region = north (spaces) and * (a pattern
  // to the shell) come back in single quotes.
  if (arg.find_first_of(" *?'\"$<>|&;()") == std::string::npos) return arg;
  std::string quoted = "'";  // (not "'" + ...: g++ 12 warns falsely)
  quoted += arg;
  return quoted + "'";
}

// Builds text for display only: RunDemo parses step.args itself, so the quotes added here never
// reach the parser. The arguments search, products.csv, --key and name=MUG become "$ tmptbl search
// products.csv --key name=MUG".
std::string CommandLine(const DemoStep& step) {
  std::string line = "$ tmptbl";
  for (const std::string& a : step.args) {
    line += ' ';
    line += Quoted(a);
  }
  return line;
}

}  // namespace

std::string SamplesFolder(const std::string& dataDir) {
  if (!dataDir.empty()) return dataDir;
  std::error_code ec;
  // On Linux this link leads to the running program's own file, wherever it was started from. The
  // overload with an error code reports a failure in ec instead of throwing.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without the link the folder is a relative path, so it is looked up from the current directory.
  if (ec) return "share/tmptbl/examples";
  // The first parent_path drops the program's name and the second its folder: /usr/bin/tmptbl
  // gives /usr, and so /usr/share/tmptbl/examples.
  return (self.parent_path().parent_path() / "share" / "tmptbl" / "examples").string();
}

// A step with an unexpected status does not stop the run: the later steps still execute and the
// failure is remembered for the return value. A command line that does not parse to a runnable
// call ends the demonstration at once. Exceptions from RunCommand are not caught here, so they too
// end it and reach the caller's handlers.
int RunDemo(const std::string& dataDir, Context& context) {
  const std::string folder = SamplesFolder(dataDir);
  std::fprintf(context.out, "Sample files in %s\n", folder.c_str());
  int status = kExitOk;
  for (const DemoStep& step : Steps()) {
    std::fprintf(context.out, "\n%s\n# %s\n", CommandLine(step).c_str(), step.what);
    // The heading must leave the buffer before the step runs, or messages the step writes to
    // context.err, a separate stream, could appear above it.
    std::fflush(context.out);
    // Parsed as a typed command line is, so that what is shown is what runs.
    Invocation call;
    std::string usage;
    const ParseOutcome parsed =
        ParseCommandLine(step.args, &call, &usage, context.out, context.err);
    if (parsed != ParseOutcome::kRun) return kExitFailed;
    // Joins the folder and the name, so sales.csv becomes share/tmptbl/examples/sales.csv under
    // the fallback folder. An absolute name would replace the folder, as operator/ does for paths.
    for (std::string& f : call.files) f = (std::filesystem::path(folder) / f).string();
    const int got = RunCommand(call, context);
    std::fflush(context.out);
    // Shown for any status but kExitOk, expected or not, because a reader of the output could not
    // see it otherwise.
    if (got != kExitOk) std::fprintf(context.out, "(exit status %d)\n", got);
    // Once set, the failure stays: a later step that matches does not put status back to kExitOk.
    if (got != step.status) status = kExitFailed;
  }
  return status;
}

}  // namespace tbltool
