#pragma once

#include <string>

namespace quorvex {

// The path of the GUI program, quorvex, in the directory of the running
// program (RunningProgramPath(argv0)): quorvexc uses the files of the quorvex
// beside it, whether or not that program is there.
std::string GuiProgramPath(const std::string& argv0);

}  // namespace quorvex
