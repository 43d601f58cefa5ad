#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "app/program_files.h"

namespace quorvex {

// Exit statuses of quorvexc.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work failed; one line on standard error
inline constexpr int kExitUsage = 2;    // the command line was wrong

// Runs quorvexc with the words after the program name, reading standard input
// from `in` (data for "zip add-stream", passwords) and writing its output and
// errors to the given streams; returns the exit status. `files` are those of
// the GUI program, whose support archive and defaults files quorvexc uses
// (FindProgramFiles(GuiProgramPath(...), ...) for the programs as built or
// installed).
int RunQuorvexc(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const ProgramFiles& files);

}  // namespace quorvex
