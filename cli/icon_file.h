#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {

// The icon a project keeps, made of a file given for it.
struct ProjectIcon {
  std::vector<uint8_t> bytes;  // an icon file (.ico)
  bool made = false;           // made anew of the file's picture, not the file itself
};

// The icon that `bytes`, the content of the file `name`, give the project,
// such that the compiled program, the launcher of its installation package
// and the window all show it. An icon file whose pictures are all bitmaps is
// kept as it is. A PNG picture, or an icon file that holds PNG pictures (which
// not every reader of icon files takes), is made into a 32×32 icon file of
// bitmaps, as the window's Fetch Icon makes one. Throws std::runtime_error
// naming the file for anything else: another kind of file, an icon file whose
// pictures lie outside it, a picture that cannot be read.
ProjectIcon ProjectIconFile(const std::string& name, const std::string& bytes);

}  // namespace quorvex
