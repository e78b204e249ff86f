// OutputFile: mkstemp makes the temporary file in FILE's folder (a rename
// within one file system is atomic), named after FILE so that a user who
// sees it knows whose it is; the interruption handlers know its path.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "command_failure.h"
#include "csv_reader.h"
#include "interruption.h"

namespace tbltool {
namespace {

std::string Reason() { return std::strerror(errno); }

// The mode a new file gets: everything but what the umask takes away.
mode_t NewFileMode() {
  // The umask can be read only by setting another, so it is set to 0 and put straight back. With a
  // mask of 022 a new file gets 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

struct Identity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity& other) const {
    // An unknown identity equals nothing, not even another unknown one, so an output that does not
    // exist yet never matches an input.
    return known && other.known && device == other.device && inode == other.inode;
  }
};

Identity IdentityOf(const struct stat& s) { return Identity{true, s.st_dev, s.st_ino}; }

Identity IdentityOfPath(const std::string& path) {
  struct stat s {};
  // Asks the open descriptor, so a file redirected into standard input is recognised as well.
  if (path == kStandardInput) return fstat(STDIN_FILENO, &s) == 0 ? IdentityOf(s) : Identity{};
  // stat follows symbolic links, so a link and its target have the same identity.
  return stat(path.c_str(), &s) == 0 ? IdentityOf(s) : Identity{};
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  const std::filesystem::path target(path);
  // A bare out.csv has no parent path; "." makes the temporary file ./.out.csv.tmptbl-XXXXXX,
  // whose X's mkstemp overwrites in pattern itself.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = ".";  // (not "." + ...: g++ 12 warns falsely)
  name += target.filename().string();
  name += ".tmptbl-XXXXXX";
  std::string pattern = (folder / name).string();
  struct stat existing {};
  const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : NewFileMode();
  {
    // The file exists from mkstemp on: the handlers must know it by then.
    InterruptionsHeld held;
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      throw CommandFailure{kExitFailed,
                           "cannot write the output " + path + ": " + Reason(), false};
    }
    temporary_ = pattern;
    SetFileToRemoveOnInterruption(temporary_.c_str());
    // mkstemp creates the file readable and writable by its owner alone, so the mode worked out
    // above has to be set explicitly.
    fchmod(fd, mode);
    stream_ = fdopen(fd, "wb");
    // A successful fdopen hands the descriptor to the stream; after a failure it still has to be
    // closed here.
    if (stream_ == nullptr) close(fd);
  }
  // The destructor does not run for an object whose constructor throws, so the temporary file is
  // removed here. The reason is taken first, as unlink may change errno.
  if (stream_ == nullptr) {
    const std::string why = Reason();
    unlink(temporary_.c_str());
    SetFileToRemoveOnInterruption(nullptr);
    throw CommandFailure{kExitFailed, "cannot write the output " + path + ": " + why, false};
  }
}

// Also cleans up after a failed Commit: stream_ is then null, so nothing is closed twice, and the
// temporary file is removed because committed_ is still false.
OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_) {
    InterruptionsHeld held;
    unlink(temporary_.c_str());
    SetFileToRemoveOnInterruption(nullptr);
  }
}

bool OutputFile::Commit(std::string* why) {
  std::FILE* stream = stream_;
  // Cleared before closing because a stream is gone even when fclose fails. Closing writes out
  // what is still buffered, so a full disk can show up here, before the rename touches the target.
  stream_ = nullptr;
  if (std::fclose(stream) != 0) {
    *why = Reason();
    return false;
  }
  InterruptionsHeld held;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    *why = Reason();
    return false;
  }
  committed_ = true;
  SetFileToRemoveOnInterruption(nullptr);
  return true;
}

void RefuseOutputOntoInput(const std::vector<std::string>& inputs, const std::string& outputPath,
                           std::FILE* standardOutput) {
  Identity output;
  std::string named;
  if (!outputPath.empty()) {
    output = IdentityOfPath(outputPath);
    named = "the output " + outputPath;
  } else {
    struct stat s {};
    // A terminal or a pipe is not a regular file; output then stays unknown and the loop below
    // refuses nothing.
    if (fstat(fileno(standardOutput), &s) == 0 && S_ISREG(s.st_mode)) output = IdentityOf(s);
    named = "standard output";
  }
  for (const std::string& input : inputs) {
    if (!(IdentityOfPath(input) == output)) continue;
    const std::string which = input == kStandardInput ? "standard input" : input;
    throw CommandFailure{kExitBadInput,
                         named + " is the input " + which +
                             ": writing it would destroy what is read (write elsewhere, then move "
                             "the file)",
                         false};
  }
}

}  // namespace tbltool
