// quorvexc icon: the icon of the project's compiled program.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/byte_order.h"
#include "cli/project_invocation.h"
#include "cli/small_file.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

// Larger icon files are refused: the compiled program carries the icon in its
// settings.
constexpr size_t kMostIconBytes = 1 << 20;

// Why `bytes` are not an icon file whose every picture lies inside it; ""
// when they are.
std::string IconFileProblem(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 6 || GetU16(&bytes[0]) != 0 || GetU16(&bytes[2]) != 1) {
    return "is not an icon file (.ico)";
  }
  const size_t pictures = GetU16(&bytes[4]);
  const size_t directory_end = 6 + 16 * pictures;
  if (pictures == 0) return "is an icon file without a picture";
  if (directory_end > bytes.size()) return "is a damaged icon file: its directory is cut short";
  for (size_t i = 0; i < pictures; ++i) {
    const size_t entry = 6 + 16 * i;
    const uint64_t size = GetU32(&bytes[entry + 8]);
    const uint64_t offset = GetU32(&bytes[entry + 12]);
    if (size == 0 || offset < directory_end || offset + size > bytes.size()) {
      return "is a damaged icon file: picture " + std::to_string(i + 1) + " lies outside it";
    }
  }
  return "";
}

}  // namespace

void RunProjectIcon(const ProjectInvocation& call) {
  const bool clear = call.arguments.Has("clear");
  const std::vector<std::string>& operands = call.arguments.Operands();
  if (operands.size() > 2) throw UsageError("unexpected operand '" + operands[2] + "'");
  if (clear == (operands.size() == 2)) {
    throw UsageError("give either an icon file or --clear");
  }
  std::vector<uint8_t> icon;
  if (!clear) {
    const std::string& file = operands[1];
    const std::string bytes = ReadSmallFile(file, kMostIconBytes, "an icon file");
    icon.assign(bytes.begin(), bytes.end());
    if (const std::string problem = IconFileProblem(icon); !problem.empty()) {
      throw std::runtime_error(file + " " + problem);
    }
  }
  call.OpenProject();
  // As the preferences page keeps them: the icon's bytes, and the tick that
  // puts it into the compiled program.
  call.model.IconData = std::move(icon);
  if (!clear) call.model.PrefsList.SetValue(kCustomIcon, "1");
  call.SaveProject();
}

}  // namespace quorvex
