#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "app/program_files.h"

namespace quorvex {

// True for the name of a project command: new, show, set, protect, unprotect,
// site-password or install-password.
bool IsProjectCommand(std::string_view name);

// Runs "quorvexc COMMAND ..." for a project command, given the words from the
// command's name on; returns the exit status. `files` are the GUI program's,
// whose defaults files new projects start from.
// The command works in a working directory of its own, removed afterwards,
// and puts the signature set in force before back when it ends.
// REQUIRES: IsProjectCommand(args.front()).
int RunProjectCommand(std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err, const ProgramFiles& files);

// One line per project command, "  NAME  what it does", for quorvexc --help.
void WriteProjectCommandList(std::ostream& out);

}  // namespace quorvex
