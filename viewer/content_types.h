#pragma once

#include <string_view>

namespace quorvex::viewer {

// The Content-Type for a stored name, from its extension (ASCII letter case
// ignored); "application/octet-stream" for an unknown one.
std::string_view ContentTypeFor(std::string_view stored_name);

}  // namespace quorvex::viewer
