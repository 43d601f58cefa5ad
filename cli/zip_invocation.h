#pragma once

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "archive/zip_reader.h"
#include "cli/arguments.h"

namespace quorvex {

// The work of a command failed, and the command has written the reasons to
// standard error already, each line starting with "quorvexc: ".
class ReportedFailure : public std::runtime_error {
 public:
  ReportedFailure() : std::runtime_error("the work failed, as reported") {}
};

// One run of a "quorvexc zip" command: its parsed words and its streams. The
// signature set is already installed. A command returns when its work
// succeeded and throws otherwise: UsageError for a wrong command line,
// ReportedFailure when it has told on `err` why the work failed, another
// std::exception (message on one line) when the work failed.
struct ZipInvocation {
  const Arguments& arguments;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;

  // The first operand.
  const std::string& Archive() const { return arguments.Operands().front(); }
  // The operands from index `first` on, joined by spaces, for a message.
  std::string OperandsFrom(size_t first) const;
  // Names the archive on `reader`, takes a file without an end record for
  // no archive at all (an empty file is an archive without entries), and
  // sets the password of --password-file when given.
  void PrepareReader(TZipReader& reader) const;
  // Throws when the archive, if it exists, is a program with an archive
  // behind it (its first record does not start the file): the writer would
  // rewrite it as a bare archive. Reads the directory on `reader`.
  void RefuseAssembledProgram(TZipReader& reader) const;
};

// The commands, one file each (zip_<command>.cpp).
void RunZipList(const ZipInvocation& call);
void RunZipTest(const ZipInvocation& call);
void RunZipCat(const ZipInvocation& call);
void RunZipExtract(const ZipInvocation& call);
void RunZipAdd(const ZipInvocation& call);
void RunZipAddStream(const ZipInvocation& call);
void RunZipRemove(const ZipInvocation& call);
void RunZipAssemble(const ZipInvocation& call);

}  // namespace quorvex
