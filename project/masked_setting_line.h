#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// `line` of a settings list as it may be shown: the value of an entry named
// WebPassword or InstPasswordStr (in any letter case) becomes "***"; every
// other line comes back as it is. Whatever shows settings to a user, a log or
// a terminal passes each line through this.
std::string MaskedSettingLine(std::string_view line);

}  // namespace quorvex
