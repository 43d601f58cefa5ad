#pragma once

#include <string>
#include <string_view>

namespace quorvex::viewer {

// A new secret for one run: 32 bytes from the system's random source
// (getrandom) as 64 lower-case hex digits. Throws when the source fails.
std::string NewSecretToken();

// Compares two texts in time that depends only on their lengths, so that a
// guess reveals nothing of how much of it was right.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace quorvex::viewer
