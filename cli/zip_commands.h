#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace quorvex {

// Runs "quorvexc zip COMMAND ..." given the words after "zip"; returns the
// exit status. Installs the chosen signature set for the command's run and
// puts the one in force before back afterwards.
int RunZip(std::span<const std::string> args, std::istream& in, std::ostream& out,
           std::ostream& err);

// One line per zip command, "  zip NAME  what it does", for quorvexc --help.
void WriteZipCommandList(std::ostream& out);

}  // namespace quorvex
