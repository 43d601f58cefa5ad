#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "project/project_model.h"

namespace quorvex {

// IconData of this many bytes or fewer stands for no icon of the project's own.
inline constexpr size_t kMostBytesOfNoIcon = 50;

// The icon file the project's compiled program shows as its own: IconData
// when CustomIcon is "1" and IconData holds more than kMostBytesOfNoIcon
// bytes that begin as an icon file does (reserved 0, type 1, at least one
// picture); none otherwise, and the program then shows its default icon.
std::optional<std::vector<uint8_t>> ProjectIconBytes(const ProjectModel& model);

}  // namespace quorvex
