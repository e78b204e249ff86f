// The command's output: standard output as it stands, or (-o FILE) a file
// written under a temporary name beside FILE and renamed onto it once the
// command has succeeded, so that a failed or interrupted run leaves no half
// file and FILE as it was. An output that is one of the inputs is refused
// before anything is read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tbltool {

class OutputFile {
 public:
  // The temporary file beside `path` (its mode that of the file it will
  // replace, or the one a new file gets). Throws a CommandFailure (exit 1)
  // saying why when it cannot be made.
  explicit OutputFile(const std::string& path);
  // Removes the temporary file unless Commit put it in place.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  // Closes the temporary file and renames it onto the path; false with
  // *why (the system's reason) when either fails.
  bool Commit(std::string* why);

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

// Refuses (a CommandFailure, exit 2) an output that is one of `inputs` (a
// path, or "-" for standard input), the same file by device and inode: the
// file `outputPath` when given, else `standardOutput` when it is a regular
// file.
void RefuseOutputOntoInput(const std::vector<std::string>& inputs, const std::string& outputPath,
                           std::FILE* standardOutput);

}  // namespace tbltool
