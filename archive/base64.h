#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 (RFC 4648, the standard alphabet, "=" padding) for bytes carried in
// a line of text, such as a site's icon in its settings.
namespace quorvex {

std::string Base64Encoded(std::string_view bytes);

// The bytes `text` encodes; none when it is not padded base64 of the
// standard alphabet (no line breaks or blanks).
std::optional<std::string> Base64Decoded(std::string_view text);

}  // namespace quorvex
