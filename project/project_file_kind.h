#pragma once

#include <stdexcept>
#include <string>

#include "archive/zip_reader.h"

namespace quorvex {

// A file that is an archive of another kind than a project file; the message
// names the file and says what it is.
class NotAProjectFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the directory of the existing file `path` on `zip` under
// ProjectSignatures (which stay installed) and throws NotAProjectFileError
// when it must be neither opened nor written as a project file: a compiled
// program (a program with an archive behind it), a compiled site's data file
// (a compiled site's entries and none of a project's) or the program's
// support archive. Each would lose what it is to a project's entries. A file
// that is no archive at all raises the reader's error.
void CheckIsProjectFile(TZipReader& zip, const std::string& path);

}  // namespace quorvex
