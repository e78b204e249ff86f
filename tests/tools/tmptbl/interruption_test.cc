// The command interrupted and the command asked to write over its input.
// Interrupted (SIGINT, SIGTERM, SIGHUP) it exits with 128 + the signal's
// number; with -o the temporary file goes and FILE stays as it was; on
// standard output what was written stays. An output that is one of the
// inputs, by device and inode (a hard link, a symbolic link, standard
// output or input redirected), is refused before anything is read.
//
// No test waits on the clock: the command is held where the test wants it
// (reading a pipe that the test does not close, or writing a pipe that it
// does not read) and the test watches for the sign that it got there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/tool_runner.h"

namespace {

using tooltest::ReadFile;
using tooltest::RunTool;
using tooltest::ScratchFolder;

// The program running, with the pipes the test holds.
struct Child {
  pid_t pid = -1;
  int input = -1;   // the write end of its standard input, or -1
  int output = -1;  // the read end of its standard output, or -1
};

// Starts tmptbl with `args`; standard input and output are pipes when asked
// for (else /dev/null and `outputPath`), standard error a file.
Child Start(const std::vector<std::string>& args, const ScratchFolder& scratch, bool inputPipe,
            bool outputPipe) {
  Child child;
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (inputPipe && pipe(in) != 0) return child;
  if (outputPipe && pipe(out) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputPipe) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (outputPipe) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  } else {
    const std::string outPath = (scratch.path() / "stdout").string();
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const std::string errPath = (scratch.path() / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> storage;
  std::vector<char*> argv = tooltest::ToolArgv(args, &storage);
  if (posix_spawn(&child.pid, TMPTBL_TOOL, &actions, nullptr, argv.data(), environ) != 0) {
    child.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (inputPipe) {
    close(in[0]);
    child.input = in[1];
  }
  if (outputPipe) {
    close(out[1]);
    child.output = out[0];
  }
  return child;
}

// The exit status; -1 when the program did not exit by itself.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Waits (a generous while, in small steps) until `ready` holds.
template <typename Ready>
bool WaitUntil(Ready ready) {
  for (int k = 0; k < 60000; ++k) {
    if (ready()) return true;
    usleep(1000);
  }
  return false;
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTemporaryFile(const std::filesystem::path& folder) {
  for (const std::string& name : Names(folder)) {
    if (name.rfind(".out.csv.tmptbl-", 0) == 0) return true;
  }
  return false;
}

// With -o, an interruption while the input is still coming removes the
// temporary file and leaves the old output as it was.
TEST(Interruption, OutputFileStaysAsItWas) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(testing::Message() << "signal " << signal);
    ScratchFolder scratch("tmptbl_interruption_test");
    const std::string out = scratch.File("out.csv", "the old output\n");
    Child child = Start({"sort", "-", "--key", "1", "-o", out}, scratch, true, false);
    ASSERT_GT(child.pid, 0);
    const std::string rows = "n:int\n3\n1\n";
    ASSERT_EQ(write(child.input, rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    ASSERT_TRUE(WaitUntil([&] { return HasTemporaryFile(scratch.path()); }));
    kill(child.pid, signal);
    EXPECT_EQ(ExitStatus(child.pid), 128 + signal);
    close(child.input);
    EXPECT_FALSE(HasTemporaryFile(scratch.path()));
    EXPECT_EQ(ReadFile(out), "the old output\n");
    EXPECT_EQ(Names(scratch.path()), (std::vector<std::string>{"out.csv", "stderr", "stdout"}));
  }
}

// On standard output, the rows already written stay, and the status says
// that the run was interrupted.
TEST(Interruption, StandardOutputKeepsWhatWasWritten) {
  ScratchFolder scratch("tmptbl_interruption_test");
  std::string rows = "n:int\n";
  for (int k = 0; k < 400000; ++k) rows += std::to_string(k) + "\n";
  const std::string file = scratch.File("rows.csv", rows);
  // The output (2.6 MB, written a megabyte at a time) fills the pipe, which
  // the test reads only after the signal.
  Child child = Start({"sort", file, "--key", "1"}, scratch, false, true);
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(WaitUntil([&] {
    int waiting = 0;
    return ioctl(child.output, FIONREAD, &waiting) == 0 && waiting >= 4096;
  }));
  kill(child.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(child.pid), 143);
  std::string written;
  char block[65536];
  for (ssize_t n; (n = read(child.output, block, sizeof block)) > 0;) {
    written.append(block, static_cast<std::size_t>(n));
  }
  close(child.output);
  ASSERT_GE(written.size(), 4096u);
  EXPECT_LT(written.size(), rows.size());
  EXPECT_EQ(written, rows.substr(0, written.size()));  // sorted, the rows are as they were
}

// An output that is an input is refused before anything is read, and the
// input is left as it was: exit 2, the message naming both.
TEST(SameFile, OutputOntoAnInputIsRefused) {
  ScratchFolder scratch("tmptbl_interruption_test");
  const std::string rows = "n:int\n3\n1\n";
  const std::string input = scratch.File("in.csv", rows);
  const std::string other = scratch.File("other.csv", rows);
  const std::string hardLink = (scratch.path() / "hard.csv").string();
  const std::string softLink = (scratch.path() / "soft.csv").string();
  ASSERT_EQ(link(input.c_str(), hardLink.c_str()), 0);
  ASSERT_EQ(symlink(input.c_str(), softLink.c_str()), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdoutPath;  // empty: a file of its own
    std::string stdinPath;   // empty: none
    std::string message;
  } cases[] = {
      {"-o the input", {"sort", input, "--key", "1", "-o", input}, "", "",
       "the output " + input + " is the input " + input},
      {"-o a hard link", {"sort", input, "--key", "1", "-o", hardLink}, "", "",
       "the output " + hardLink + " is the input " + input},
      {"-o a symbolic link", {"sort", input, "--key", "1", "-o", softLink}, "", "",
       "the output " + softLink + " is the input " + input},
      {"-o the right file", {"union", other, input, "-o", input}, "", "",
       "the output " + input + " is the input " + input},
      {"standard output onto the input", {"sort", input, "--key", "1"}, input, "",
       "standard output is the input " + input},
      {"standard input and -o", {"sort", "-", "--key", "1", "-o", input}, "", input,
       "the output " + input + " is the input standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tooltest::ToolRun run = RunTool(c.args, scratch, c.stdoutPath, c.stdinPath);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tmptbl: " + c.message +
                           ": writing it would destroy what is read (write elsewhere, then move "
                           "the file)\n");
    EXPECT_EQ(ReadFile(input), rows);
  }
  // Another file of the same bytes is no input.
  const tooltest::ToolRun fine = RunTool({"sort", input, "--key", "1", "-o", other}, scratch);
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(ReadFile(other), "n:int\n1\n3\n");
}

}  // namespace
