#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

// The icon file (.ico) that `bytes`, the content of the file `name`, give the
// project: an icon file as it is, whose every picture must lie inside it; or
// a PNG picture as the one picture of an icon file, as icon files may hold
// them, so that everything that takes the project's icon (the compiled
// program, its installation package, the desktop program) reads it as an
// icon. Throws std::runtime_error naming the file for anything else.
std::vector<uint8_t> ProjectIconFile(const std::string& name, const std::string& bytes);

}  // namespace quorvex
