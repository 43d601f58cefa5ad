// quorvexc icon: the icon of the project's compiled program.
#include "project/project_icon.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/icon_file.h"
#include "cli/project_invocation.h"
#include "cli/small_file.h"
#include "platform/shown_text.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

// Larger icon files are refused: the compiled program carries the icon in its
// settings.
constexpr size_t kMostIconBytes = 1 << 20;

}  // namespace

void RunProjectIcon(const ProjectInvocation& call) {
  const bool clear = call.arguments.Has("clear");
  const std::vector<std::string>& operands = call.arguments.Operands();
  if (operands.size() > 2) throw UsageError("unexpected operand '" + operands[2] + "'");
  if (clear == (operands.size() == 2)) {
    throw UsageError("give either an icon file or --clear");
  }
  ProjectIcon icon;
  if (!clear) {
    const std::string& file = operands[1];
    icon = ProjectIconFile(file, ReadSmallFile(file, kMostIconBytes, "an icon file"));
  }
  call.OpenProject();
  const bool had_icon = call.model.IconData.size() > kMostBytesOfNoIcon;
  // As the preferences page keeps them: the icon's bytes, and the tick that
  // puts it into the compiled program.
  call.model.IconData = std::move(icon.bytes);
  if (!clear) call.model.PrefsList.SetValue(kCustomIcon, "1");
  call.SaveProject();
  const std::string project = ShownText(call.Project());
  if (clear) {
    call.out << "Icon " << (had_icon ? "removed" : "not set (none to remove)") << " in " << project
             << ": the default icon shows\n";
  } else {
    call.out << "Icon " << (had_icon ? "changed" : "set") << " in " << project << " to "
             << ShownText(operands[1]) << (icon.made ? " (made a 32x32 icon of it)" : "") << ", "
             << kCustomIcon << "=1\n";
  }
}

}  // namespace quorvex
