#pragma once

#include <optional>
#include <string>

namespace quorvex {

// The deflate level of "--level N": a whole number from 0 (store) to 9, or 9,
// the level at which the program writes its own archives, when not given.
// Throws UsageError for anything else.
int PackLevelOf(const std::optional<std::string>& value);

}  // namespace quorvex
