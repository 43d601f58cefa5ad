#include "project/project_icon.h"

#include "project/setting_keys.h"

namespace quorvex {
namespace {

// The icon directory's head: reserved (0), type (1 for icons) and the
// number of pictures, each 16 bits little-endian.
bool BeginsAsIconFile(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0 &&
         (bytes[4] != 0 || bytes[5] != 0);
}

}  // namespace

std::optional<std::vector<uint8_t>> ProjectIconBytes(const ProjectModel& model) {
  if (!model.PrefsList.Flag(kCustomIcon)) return std::nullopt;
  const std::vector<uint8_t>& icon = model.IconData;
  if (icon.size() <= kMostBytesOfNoIcon || !BeginsAsIconFile(icon)) return std::nullopt;
  return icon;
}

}  // namespace quorvex
