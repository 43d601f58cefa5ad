#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/staged_file.h"

// The files of one compile: where it writes, and the plain file copies of its
// last steps.
namespace quorvex {

// The working names of a compile for the output path O, in `work_dir` (ending
// with "/").
struct CompileFiles {
  // The working archive: the file name of O with ".web" for its extension.
  std::string work_archive;
  // The viewer stub of the support archive, "[@@]header".
  std::string viewer_stub;
  // The copy of the stub that the output is assembled on: the stub's name and
  // ".bin".
  std::string stub_copy;
  // The assembled executable: the name the writer assembles the working
  // archive into (its name with ".EXE").
  std::string executable;

  static CompileFiles For(const std::string& work_dir, const std::string& output_path);
};

// Reports how many bytes of a copy are written out of how many; may throw to
// end the copy (an Abort).
using CopyProgress = std::function<void(int64_t done, int64_t total)>;

// Copies the file `from` to a new file beside `to`, creating the missing
// directories of `to`, and gives the copy the source's modification time and
// the permission bits `mode` (less the umask). `to` stays as it was until the
// returned file is committed; dropped uncommitted, the copy leaves nothing
// (platform/staged_file.h). A `to` that is a link to a file is written where
// the link leads. `progress`, when given, is told after every block. Throws
// FileError: "Cannot open file PATH", "Cannot create file PATH", "Stream read
// error" or "Stream write error".
std::unique_ptr<StagedFile> StageCopy(const std::string& from, const std::string& to, mode_t mode,
                                      const CopyProgress& progress = {});

// StageCopy, committed at once: a failed or interrupted copy leaves no part of
// a file at `to` or beside it. Throws as StageCopy, and "Cannot create file
// PATH" when the copy cannot be put in place.
void CopyFileKeepingTime(const std::string& from, const std::string& to, mode_t mode);

// The finished files of a compile, each written beside the place it is to
// take and put there together at the end, so that a compile that fails or is
// aborted before Commit leaves every earlier output as it was and no
// temporary file behind. Not thread-safe.
class StagedOutputs {
 public:
  StagedOutputs() = default;
  StagedOutputs(const StagedOutputs&) = delete;
  StagedOutputs& operator=(const StagedOutputs&) = delete;

  // StageCopy of `from` for `to`, kept until Commit.
  void Add(const std::string& from, const std::string& to, mode_t mode,
           const CopyProgress& progress = {});
  // Puts every file in its place, in the order they were added. Each is one
  // atomic rename; a failure (rare: the copies are complete and synced by
  // then) leaves the files before it in place and the others as they were.
  // Throws FileError "Cannot create file PATH".
  void Commit();

 private:
  std::vector<std::pair<std::string, std::unique_ptr<StagedFile>>> files_;
};

}  // namespace quorvex
