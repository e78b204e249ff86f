// The command line through CLI11. Each command's options are declared in
// one function; a new command is one more of them.
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <deque>
#include <utility>

namespace tbltool {
namespace {

constexpr const char* kFooter = R"(Commands:
  tmptbl sort FILE --key COL[:desc][:ci] [--key ...]
  tmptbl search FILE --key COL=VALUE [--key ...]
  tmptbl unique FILE [--columns COL,COL,...]
  tmptbl demo [--data DIR]
Each but demo takes --stats; tmptbl COMMAND --help tells more.

Input: CSV (RFC 4180, UTF-8, LF or CRLF). The first line names the columns,
name:type each: int, float, text, text_ci (case-insensitive text), bits,
date (YYYY-MM-DD), time (HH:MM:SS[.ffffff][+HH:MM]), timestamp (a date, a
space, a time), ym (-1-06 or P1Y6M), dt (3 04:05:06.5 or P3DT4H5M6.5S); a
name alone is text. An empty field is NULL, "" the empty text. The output is
CSV in the same form, header included.

A column is named by its name or its 1-based number.

Exit status: 0 done; 1 the library failed (its error code is named) or the
output could not be written; 2 bad input or a usage error; 3 search found
no row.)";

// --key as a repeated option of one value each.
void KeyOption(CLI::App* command, Invocation* call, const char* what) {
  command->add_option("--key", call->keys, what)
      ->required()
      ->allow_extra_args(false)
      ->type_size(1);
}

// The file arguments of every command, each bound to a string of its own
// (a deque keeps them in place as more are declared).
using FileSlots = std::deque<std::pair<const CLI::App*, std::string>>;

void FileArgument(CLI::App* command, FileSlots* slots, const char* name) {
  slots->emplace_back(command, std::string());
  command->add_option(name, slots->back().second, "a CSV file")->required();
}

// A command's usage names the program, and points to the program's usage for
// what every command shares.
std::string CommandHelp(const CLI::App& command) {
  std::string help = command.help();
  const std::string plain = "Usage: " + command.get_name();
  const std::size_t at = help.find(plain);
  if (at != std::string::npos) help.insert(at + 7, "tmptbl ");
  return help;
}

void StatsFlag(CLI::App* command, Invocation* call) {
  command->add_flag("--stats", call->stats,
                    "report rows read and written, load and operation time and peak memory "
                    "on standard error");
}

void DeclareSort(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("sort", "the rows sorted by keys (NULLs first, last when descending)");
  FileArgument(c, slots, "FILE");
  KeyOption(c, call, "COL[:desc][:ci], repeated for more keys; :ci sorts text case-insensitively");
  StatsFlag(c, call);
}

void DeclareSearch(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("search", "the first row with the key values (exit 3: none)");
  FileArgument(c, slots, "FILE");
  KeyOption(c, call, "COL=VALUE, repeated; COL= searches for NULL, COL=\"\" for the empty "
                     "text; text_ci compares case-insensitively");
  StatsFlag(c, call);
}

void DeclareUnique(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("unique", "true when no two rows are equal on the columns");
  FileArgument(c, slots, "FILE");
  c->add_option("--columns", call->columns, "COL,COL,... (default: every column)");
  StatsFlag(c, call);
}

void DeclareDemo(CLI::App& app, Invocation* call) {
  CLI::App* c = app.add_subcommand("demo", "every command over the bundled sample files");
  c->add_option("--data", call->dataDir, "the folder of the sample files");
}

bool IsCommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(name)) return true;
  }
  return false;
}

}  // namespace

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Invocation* call,
                              std::string* usage, std::FILE* out, std::FILE* err) {
  CLI::App app("tmptbl: CSV files through the temporary tables of an SQL engine", "tmptbl");
  app.footer(kFooter);
  app.require_subcommand(1);
  FileSlots slots;
  DeclareSort(app, call, &slots);
  DeclareSearch(app, call, &slots);
  DeclareUnique(app, call, &slots);
  DeclareDemo(app, call);
  for (CLI::App* command : app.get_subcommands({})) {
    command->footer("The input format and the exit statuses: tmptbl --help");
  }
  *usage = app.help();
  if (!args.empty() && !args[0].empty() && args[0][0] != '-' && !IsCommand(app, args[0])) {
    std::fprintf(err, "tmptbl: unknown command '%s'\n\n%s", args[0].c_str(), usage->c_str());
    return ParseOutcome::kUsageError;
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them reversed
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    const auto chosen = app.get_subcommands();
    std::fputs((chosen.empty() ? app.help() : CommandHelp(*chosen.front())).c_str(), out);
    return ParseOutcome::kHelpShown;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), out);
    return ParseOutcome::kHelpShown;
  } catch (const CLI::ParseError& e) {
    const auto chosen = app.get_subcommands();
    std::fprintf(err, "tmptbl: %s\n\n%s", e.what(),
                 (chosen.empty() ? app.help() : CommandHelp(*chosen.front())).c_str());
    return ParseOutcome::kUsageError;
  }
  const CLI::App* chosen = app.get_subcommands().front();
  call->command = chosen->get_name();
  *usage = CommandHelp(*chosen);
  for (const auto& [command, file] : slots) {
    if (command == chosen) call->files.push_back(file);
  }
  return ParseOutcome::kRun;
}

}  // namespace tbltool
