#pragma once

#include <string>
#include <string_view>

namespace quorvex {

// `text` as a JSON string, quotes included: '"' and '\' are escaped, control
// characters become \b, \f, \n, \r, \t or \u00XX, and every other byte (those
// of UTF-8 sequences included) is kept as it is.
std::string JsonString(std::string_view text);

}  // namespace quorvex
