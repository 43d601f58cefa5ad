#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace quorvex {

// True for the name of a project command: new, show, set, protect, unprotect
// or site-password.
bool IsProjectCommand(std::string_view name);

// Runs "quorvexc COMMAND ..." for a project command, given the words from the
// command's name on; returns the exit status. `gui_program_path` is the path
// of the GUI program, beside which the defaults file of new projects lies.
// The command works in a working directory of its own, removed afterwards,
// and puts the signature set in force before back when it ends.
// REQUIRES: IsProjectCommand(args.front()).
int RunProjectCommand(std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err, const std::string& gui_program_path);

// One line per project command, "  NAME  what it does", for quorvexc --help.
void WriteProjectCommandList(std::ostream& out);

}  // namespace quorvex
