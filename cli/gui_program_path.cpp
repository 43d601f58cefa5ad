#include "cli/gui_program_path.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace quorvex {
namespace {

constexpr const char* kGuiProgramName = "quorvex";

}  // namespace

std::string GuiProgramPath(const std::string& argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return DirectoryOf(error ? argv0 : self.string()) + kGuiProgramName;
}

}  // namespace quorvex
