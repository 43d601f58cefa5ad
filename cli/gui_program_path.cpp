/*
 * Joins a fixed name to the running program's directory; no separator is added here, so
 * DirectoryOf must supply it.
 */
#include "cli/gui_program_path.h"

#include "app/program_files.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

constexpr const char* kGuiProgramName = "quorvex";

}  // namespace

std::string GuiProgramPath(const std::string& argv0) {
  return DirectoryOf(RunningProgramPath(argv0)) + kGuiProgramName;
}

}  // namespace quorvex
