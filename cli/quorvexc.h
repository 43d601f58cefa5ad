#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace quorvex {

// Exit statuses of quorvexc.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work failed; one line on standard error
inline constexpr int kExitUsage = 2;    // the command line was wrong

// Runs quorvexc with the words after the program name, reading standard input
// from `in` (data for "zip add-stream", passwords) and writing its output and
// errors to the given streams; returns the exit status. `gui_program_path` is
// the path of the GUI program, beside which the defaults file of new projects
// lies (GuiProgramPath() for the installed programs).
int RunQuorvexc(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const std::string& gui_program_path);

}  // namespace quorvex
