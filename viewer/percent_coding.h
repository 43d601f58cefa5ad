#pragma once

#include <optional>
#include <string>
#include <string_view>

// Percent-encoding of URL paths and form fields.
namespace quorvex::viewer {

// Decodes every "%XX" of `text` once; none when a "%" is not followed by two
// hex digits. With `plus_is_space` (form fields), "+" stands for a space.
std::optional<std::string> PercentDecoded(std::string_view text, bool plus_is_space = false);

// `text` with every byte outside the unreserved set and `kept` written as
// "%XX": a query's value, or a mailto: address with `kept` "@".
std::string PercentEncoded(std::string_view text, std::string_view kept = "");

// `text` with every byte outside the unreserved set and "/" written as
// "%XX", for a path inside a URL.
std::string PercentEncodedPath(std::string_view text);

// The value of the first field `name` of an application/x-www-form-urlencoded
// body, decoded; none when absent or badly encoded.
std::optional<std::string> FormField(std::string_view body, std::string_view name);

}  // namespace quorvex::viewer
