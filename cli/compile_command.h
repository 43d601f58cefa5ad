#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace quorvex {

// Runs "quorvexc compile PROJECT.qvx... [--output PATH] [--overwrite]
// [--quiet]" given the words from "compile" on; returns the exit status.
// Compiles each project in order, as the batch compile does, in a working
// directory of its own that holds the support files of the support archive
// beside the GUI program `gui_program_path`. Where the window would ask, it
// fails with the question's text instead. Stops at the first project that
// fails. Puts the signature set in force before back when it ends.
int RunCompileCommand(std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err, const std::string& gui_program_path);

// "  compile  what it does", for quorvexc --help.
void WriteCompileCommandLine(std::ostream& out);

}  // namespace quorvex
