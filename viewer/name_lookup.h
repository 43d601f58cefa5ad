#pragma once

#include <optional>
#include <string>
#include <string_view>

// How a URL path finds an archive entry. Entries are looked up by a key, never
// on disk: the stored name with "\" separators and ASCII letters in lower
// case, as the archive compares names.
namespace quorvex::viewer {

// The key of a stored name or of a line of "Pages" ("/" or "\" separators).
std::string NameKey(std::string_view stored_name);

// The key a request path below /site/ (without its query) asks for: the path
// percent-decoded once, its "/" and "\" separators both taken as separators.
// None when the decoded path is empty, holds a NUL byte, badly encoded
// escapes, or an empty, "." or ".." component (so it can only name an
// archive entry, never step outside or around it).
std::optional<std::string> RequestKey(std::string_view encoded_path);

}  // namespace quorvex::viewer
