#pragma once

#include <ctime>
#include <string>

namespace quorvex {

// The text of LastCompiled for the moment `when`: the local date in the
// user's short date form, a blank, and the local time in the user's long time
// form, as the user's LC_TIME locale writes them ("03/05/24 14:07:08" in the
// C locale).
std::string CompileDateText(std::time_t when);

}  // namespace quorvex
