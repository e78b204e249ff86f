// The command line through CLI11. Each command's options are declared in
// one function; a new command is one more of them.
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <deque>
#include <utility>

namespace tbltool {
namespace {

// Ends the help of the program, which is also printed after an unknown command. It is a raw
// string, so its line breaks and indentation reach the terminal as they stand. It is written by
// hand and not derived from the Declare functions below: a new command, option or exit status has
// to be added here too.
constexpr const char* kFooter = R"(Commands:
  tmptbl distinct FILE
  tmptbl union|union-all|except|except-all|intersect|intersect-all LEFT RIGHT
  tmptbl sort FILE --key COL[:desc][:ci] [--key ...]
  tmptbl search FILE --key COL=VALUE [--key ...] [--all]
  tmptbl project FILE --columns COL,COL,...
  tmptbl agg FILE --fn min|max|sum|avg|count --column COL [--fn ... --column ...]
             [--distinct] [--rows FROM:TO | --group-by COL,COL,...]
  tmptbl unique FILE [--columns COL,COL,...]
  tmptbl types FILE
  tmptbl demo [--data DIR]
Every command but demo reads - as standard input and takes --delimiter C,
--tsv, --no-header, --type COL=TYPE, --all-text, --utc, --where 'COL OP
VALUE', -o FILE, --typed-header and --stats; tmptbl COMMAND --help tells
more.

Input: CSV (RFC 4180, UTF-8, LF or CRLF). The first line names the columns,
name or name:type each: int, float, text, text_ci (case-insensitive text),
bits, date (YYYY-MM-DD), time (HH:MM:SS[.ffffff][+HH:MM]), timestamp (a
date, a space or T, a time), ym (-1-06 or P1Y6M), dt (3 04:05:06.5 or
P3DT4H5M6.5S). A column without a type takes the one its first 20,000 rows
fit: int, float, date, time, timestamp, else text. An empty field is NULL,
"" the empty text. The output is CSV, its header typed as the input's was.

A column is named by its name or its 1-based number.

Exit status: 0 done; 1 the library failed (its error code is named), the
output could not be written, or unique found duplicates; 2 bad input or a
usage error; 3 search found no row; 130 or 143 interrupted.)";

// The file arguments of every command, each bound to a string of its own
// (a deque keeps them in place as more are declared).
using FileSlots = std::deque<std::pair<const CLI::App*, std::string>>;

// CLI11 keeps a reference to the slot's string and fills it during parse, so the slot is made
// before add_option and has to outlive the parse. The command stored beside the string tells
// ParseCommandLine later whose argument it is.
void FileArgument(CLI::App* command, FileSlots* slots, const char* name) {
  slots->emplace_back(command, std::string());
  command->add_option(name, slots->back().second, "a CSV file (-: standard input)")->required();
}

// A command's usage names the program, and points to the program's usage for
// what every command shares.
std::string CommandHelp(const CLI::App& command) {
  // CLI11 starts a command's usage with its bare name. "Usage: " is 7 characters long, so
  // inserting at `at + 7` turns "Usage: sort ..." into "Usage: tmptbl sort ...". When the text
  // isn't found, the help is returned unchanged.
  std::string help = command.help();
  const std::string plain = "Usage: " + command.get_name();
  const std::size_t at = help.find(plain);
  if (at != std::string::npos) help.insert(at + 7, "tmptbl ");
  return help;
}

// A repeated option of one value each.
template <typename Target>
CLI::Option* Repeated(CLI::App* command, const char* name, Target* target, const char* what) {
  // An option bound to a vector would otherwise go on taking the arguments after its value. With
  // one value per occurrence, `sort --key name data.csv` leaves data.csv for FILE, and a second
  // key needs a second --key.
  return command->add_option(name, *target, what)->allow_extra_args(false)->type_size(1);
}

// What every command on files takes: how its files are read and its output
// written.
void FileOptions(CLI::App* command, Invocation* call) {
  // The commands bind their options to the same Invocation fields. That works because one command
  // is parsed per run, so no two of them write the same field. Values such as --type and --where
  // are stored as text and not checked at this point.
  command->add_option("--delimiter", call->delimiter,
                      "C: the fields' separator (a comma unless given; \\t or tab: a tab)");
  command->add_flag("--tsv", call->tsv, "tab-separated fields");
  command->add_flag("--no-header", call->noHeader,
                    "the first line is a row; the columns are c1, c2, ...");
  Repeated(command, "--type", &call->types,
           "COL=TYPE: read the column as TYPE, whatever the header says; repeated");
  command->add_flag("--all-text", call->allText,
                    "read a column without a type as text (nothing inferred)");
  command->add_flag("--utc", call->utc,
                    "convert times and timestamps with a UTC offset to UTC while loading");
  Repeated(command, "--where", &call->where,
           "'COL OP VALUE' (OP: = != < <= > >=) or 'COL is [not] null': load only the rows "
           "that meet it; repeated: every one");
  command->add_option("-o,--output", call->output,
                      "FILE: write the output there (through a temporary file beside it, "
                      "renamed at the end)");
  command->add_flag("--typed-header", call->typedHeader,
                    "write name:type in the output's header (else as the input's header)");
  command->add_flag("--stats", call->stats,
                    "report rows read and written, load and operation time and peak memory "
                    "on standard error");
}

void DeclareDistinct(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("distinct", "each distinct row once");
  FileArgument(c, slots, "FILE");
  FileOptions(c, call);
}

// The set operations: two files of the same column types.
void DeclareSetOperations(CLI::App& app, Invocation* call, FileSlots* slots) {
  // The names have to match those in kCommands (commands.cc), where FindCommand looks them up
  // after parsing.
  const char* const operations[][2] = {
      {"union", "each distinct row of LEFT or RIGHT once"},
      {"union-all", "every row of LEFT, then every row of RIGHT"},
      {"except", "each distinct row of LEFT that RIGHT lacks"},
      {"except-all", "each row of LEFT m - n times, held m times by LEFT and n by RIGHT"},
      {"intersect", "each distinct row that both files hold"},
      {"intersect-all", "each row min(m, n) times, held m times by LEFT and n by RIGHT"},
  };
  for (const auto& [name, what] : operations) {
    CLI::App* c = app.add_subcommand(name, what);
    // LEFT is declared before RIGHT because slot order becomes the order of call->files, and
    // SetOperation takes file 0 as left and file 1 as right. Swapped, `except A B` would give the
    // rows of B that A lacks.
    FileArgument(c, slots, "LEFT");
    FileArgument(c, slots, "RIGHT");
    FileOptions(c, call);
  }
}

void DeclareSort(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("sort", "the rows sorted by keys (NULLs first, last when descending)");
  FileArgument(c, slots, "FILE");
  // The key stays text here, since the columns are known only once the file is loaded;
  // ParseSortKey reads it then. An unknown column is therefore not found by this parser.
  Repeated(c, "--key", &call->keys,
           "COL[:desc][:ci], repeated for more keys; :ci sorts text case-insensitively")
      ->required();
  FileOptions(c, call);
}

void DeclareSearch(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("search", "the first row with the key values (exit 3: none)");
  FileArgument(c, slots, "FILE");
  // Shares call->keys with sort, but the text has another syntax and goes to ParseSearchKey.
  Repeated(c, "--key", &call->keys,
           "COL=VALUE, repeated; COL= searches for NULL, COL=\"\" for the empty text; text_ci "
           "compares case-insensitively")
      ->required();
  c->add_flag("--all", call->all, "every row with the key values, not the first alone");
  FileOptions(c, call);
}

void DeclareProject(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("project", "the listed columns of every row, duplicates kept");
  FileArgument(c, slots, "FILE");
  c->add_option("--columns", call->columns, "COL,COL,...; a column may be named twice")
      ->required();
  FileOptions(c, call);
}

void DeclareAgg(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand(
      "agg", "aggregates of columns: value,null_eliminated, or a row per group (--group-by)");
  FileArgument(c, slots, "FILE");
  // IsMember refuses another function name while parsing, so it ends as a usage error before a
  // file is opened. How many --fn go with how many --column is left to ParseAggregates.
  Repeated(c, "--fn", &call->fns, "min, max, sum, avg or count; repeated, paired with --column")
      ->required()
      ->check(CLI::IsMember({"min", "max", "sum", "avg", "count"}));
  Repeated(c, "--column", &call->aggregateColumns,
           "COL (count: * for the rows); repeated, paired with --fn (one of either goes with "
           "each of the other)")
      ->required();
  c->add_flag("--distinct", call->distinct, "each distinct value once (sum, avg, count)");
  c->add_option("--rows", call->rows, "FROM:TO, rows counted from 0, both included "
                                      "(default: every row)");
  c->add_option("--group-by", call->groupBy,
                "COL,COL,...: a row per group of rows equal on the columns, in their order "
                "(NULLs first), with the group's columns and the aggregates");
  FileOptions(c, call);
}

void DeclareUnique(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand(
      "unique", "true (exit 0) when no two rows are equal on the columns, else false (exit 1)");
  FileArgument(c, slots, "FILE");
  // Not required, unlike project's --columns, which fills the same field. Left empty, Unique tests
  // the loaded table itself; otherwise it first copies the listed columns into a new table.
  c->add_option("--columns", call->columns, "COL,COL,... (default: every column)");
  FileOptions(c, call);
}

// Takes the reading options as well because they change the answer: --type, --all-text and
// --no-header each alter the header shown.
void DeclareTypes(CLI::App& app, Invocation* call, FileSlots* slots) {
  CLI::App* c = app.add_subcommand("types", "the header the file is read with, name:type each");
  FileArgument(c, slots, "FILE");
  FileOptions(c, call);
}

// Has no file argument and no entry in kCommands, so call->files stays empty and RunCommand would
// refuse it as unknown. The caller has to handle demo before it gets there.
void DeclareDemo(CLI::App& app, Invocation* call) {
  CLI::App* c = app.add_subcommand("demo", "every command over the bundled sample files");
  c->add_option("--data", call->dataDir, "the folder of the sample files");
}

// The empty filter makes get_subcommands return every declared command; without an argument it
// returns only those parsed, which are none before the parse.
bool IsCommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(name)) return true;
  }
  return false;
}

}  // namespace

// Expects *call with an empty file list, as files are appended. The command and files are filled
// in only for kRun; after another outcome *call may hold some option values and is not to be run.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, Invocation* call,
                              std::string* usage, std::FILE* out, std::FILE* err) {
  CLI::App app("tmptbl: CSV files through the temporary tables of an SQL engine", "tmptbl");
  app.footer(kFooter);
  // Exactly one command is required, so a parse that succeeds leaves one for front() below.
  app.require_subcommand(1);
  FileSlots slots;
  DeclareDistinct(app, call, &slots);
  DeclareSetOperations(app, call, &slots);
  DeclareSort(app, call, &slots);
  DeclareSearch(app, call, &slots);
  DeclareProject(app, call, &slots);
  DeclareAgg(app, call, &slots);
  DeclareUnique(app, call, &slots);
  DeclareTypes(app, call, &slots);
  DeclareDemo(app, call);
  // A command inherits the program's footer when it is added, so this loop runs after the
  // declarations and replaces the long text with a pointer to it.
  for (CLI::App* command : app.get_subcommands({})) {
    command->footer("The input format and the exit statuses: tmptbl --help");
  }
  *usage = app.help();
  // Catches a mistyped command such as `srt` before CLI11 does, to name it in the message. A first
  // argument starting with '-' goes on to the parser, as --help does, and so does an empty command
  // line, which the parser refuses for lack of a command.
  if (!args.empty() && !args[0].empty() && args[0][0] != '-' && !IsCommand(app, args[0])) {
    std::fprintf(err, "tmptbl: unknown command '%s'\n\n%s", args[0].c_str(), usage->c_str());
    return ParseOutcome::kUsageError;
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them reversed
  // CLI11's help exceptions derive from ParseError, so their handlers have to come first;
  // otherwise --help would be reported as a usage error.
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Holds the commands met before the exception: `tmptbl sort --help` prints sort's help, while
    // `tmptbl --help` finds none and prints the program's.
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
  // The slots of all commands are in the list, those not chosen still empty. Only the chosen
  // command's are copied, in the order declared: `except a.csv b.csv` gives files {a.csv, b.csv}.
  for (const auto& [command, file] : slots) {
    if (command == chosen) call->files.push_back(file);
  }
  return ParseOutcome::kRun;
}

}  // namespace tbltool
