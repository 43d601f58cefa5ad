#pragma once

#include <string_view>

namespace quorvex::viewer {

// The viewer's own icon, for a site without one of its own: the built-in
// default project icon (a page with a globe, 32x32) as a PNG file, drawn by
// the program's art at build time.
std::string_view DefaultIconPng();

}  // namespace quorvex::viewer
