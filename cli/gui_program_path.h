#pragma once

#include <string>

namespace quorvex {

// The path of the GUI program, quorvex, in the directory of the running
// program: quorvexc uses the defaults file of the quorvex beside it. The
// running program is found through /proc/self/exe, or through `argv0` when
// that cannot be read.
std::string GuiProgramPath(const std::string& argv0);

}  // namespace quorvex
