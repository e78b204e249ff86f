// Runs the built tmptbl program (its path in TMPTBL_TOOL) with arguments,
// capturing its standard output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/scratch_folder.h"

namespace tooltest {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

// The program's argument vector: its path, `args`, a null; the strings are
// kept in `storage`, which must outlive the vector.
inline std::vector<char*> ToolArgv(const std::vector<std::string>& args,
                                   std::vector<std::string>* storage) {
  *storage = {TMPTBL_TOOL};
  storage->insert(storage->end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : *storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs tmptbl with `args`; its output and errors go through files in
// `scratch` (its output to `outputPath` instead, when given; its standard
// input from `inputPath`, when given).
inline ToolRun RunTool(const std::vector<std::string>& args, const ScratchFolder& scratch,
                       const std::string& outputPath = "", const std::string& inputPath = "") {
  const std::string outPath =
      outputPath.empty() ? (scratch.path() / "stdout").string() : outputPath;
  const std::string errPath = (scratch.path() / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!inputPath.empty()) posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  // Appending: an output file that is also an input is not emptied first.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   O_WRONLY | O_CREAT | (outputPath.empty() ? O_TRUNC : O_APPEND), 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> storage;
  std::vector<char*> argv = ToolArgv(args, &storage);
  ToolRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, TMPTBL_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (outputPath.empty()) run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

// Runs tmptbl with `args`, its standard error a terminal (a pseudo-terminal
// this process reads), standard output a file; what the terminal showed.
inline std::string RunToolOnTerminal(const std::vector<std::string>& args,
                                     const ScratchFolder& scratch) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
  const std::string terminal = ptsname(master);
  const std::string outPath = (scratch.path() / "stdout").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  std::vector<std::string> storage;
  std::vector<char*> argv = ToolArgv(args, &storage);
  std::string shown;
  pid_t pid = 0;
  if (posix_spawn(&pid, TMPTBL_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
    // Read until the program has exited and its terminal is drained.
    char block[4096];
    for (;;) {
      const ssize_t n = read(master, block, sizeof block);
      if (n > 0) {
        shown.append(block, static_cast<std::size_t>(n));
        continue;
      }
      int wstatus = 0;
      if (waitpid(pid, &wstatus, WNOHANG) == pid) break;
      usleep(10000);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  close(master);
  return shown;
}

}  // namespace tooltest
