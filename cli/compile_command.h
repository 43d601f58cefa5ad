#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "app/program_files.h"

namespace quorvex {

// Runs "quorvexc compile PROJECT.qvx... [--output PATH] [--overwrite]
// [--quiet | --progress] [--strict]" given the words from "compile" on;
// returns the exit status.
// Compiles each project in order, as the batch compile does, in a working
// directory of its own that holds the support files of the GUI program's
// support archive (`files`). Where the window would ask, it
// fails with the question's text instead. Stops at the first project that
// fails. Puts the signature set in force before back when it ends. The
// progress is a line drawn over on the program's standard error when that is
// a terminal; with --progress, plain lines to `err` otherwise.
int RunCompileCommand(std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err, const ProgramFiles& files);

// "  compile  what it does", for quorvexc --help.
void WriteCompileCommandLine(std::ostream& out);

}  // namespace quorvex
