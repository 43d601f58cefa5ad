#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::ui {

// The bytes of a 32×32 icon file (.ico, 32-bit colour) made from the icon or
// PNG file at `path` (a larger or smaller picture is scaled smoothly, keeping
// its transparency and its proportions). Of an icon with several pictures the
// one best for 32×32 is taken: the smallest at least 32×32, else the largest.
// Throws std::runtime_error naming the file when it cannot be read or is no
// picture.
std::vector<uint8_t> IconFileBytes(const std::string& path);

// The picture IconData stands for: the icon read from its bytes (its picture
// best for 32×32, at 32×32) when there are more than 50 and they are an icon,
// else `fallback` (the default icon).
QImage ProjectIconImage(const std::vector<uint8_t>& icon_data, const QImage& fallback);

}  // namespace quorvex::ui
