#pragma once

#include <sys/types.h>

#include <string>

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

// Copies the file `from` to `to` byte for byte, creating the missing
// directories of `to`, and gives the copy the source's modification time and
// the permission bits `mode` (less the umask). The copy is written beside
// `to` and put in place whole at the end (platform/staged_file.h), so that a
// failed or interrupted copy leaves no part of a file at `to` or beside it;
// a `to` that is a link to a file is written where the link leads. Throws
// FileError: "Cannot open file PATH", "Cannot create file PATH", "Stream read
// error" or "Stream write error".
void CopyFileKeepingTime(const std::string& from, const std::string& to, mode_t mode);

}  // namespace quorvex
