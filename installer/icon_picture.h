#pragma once

#include <optional>
#include <string>
#include <string_view>

// The picture of a project's icon file that a launcher shows.
namespace quorvex::setup {

// The largest picture of the icon file `ico` (.ico) that is at most 256
// pixels wide and high, as a PNG file: a PNG picture as it is stored, a
// bitmap (1, 4, 8, 24 or 32 bits a pixel, with its transparency mask)
// converted. None when the file holds no picture that can be read.
std::optional<std::string> LargestIconPicture(std::string_view ico);

}  // namespace quorvex::setup
