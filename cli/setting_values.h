#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "project/setting_kinds.h"

namespace quorvex {

// Why `value` does not have the form that `key` takes, or none: a flag is
// "0" or "1", Days a whole number of days the compile accepts, DestDir one
// of kDestinations. Paths and texts are not checked here, and the empty
// value (which removes a setting) always fits. The message is one line
// without the program name.
std::optional<std::string> ValueFormProblem(const SettingKey& key, std::string_view value);

// The message for a key the program does not know, with the known key it
// most likely stands for.
std::string UnknownKeyMessage(std::string_view name);

}  // namespace quorvex
