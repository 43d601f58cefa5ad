#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Addresses the viewer hands to the desktop's opener for the toolbar: links
// of the site's pages that lead outside it, and web searches.
namespace quorvex::viewer {

inline constexpr size_t kMostAddressBytes = 8192;
inline constexpr size_t kMostSearchBytes = 1000;

// `address` when it is one to open outside the site: an "http:", "https:" or
// "mailto:" address of printable ASCII without blanks, at most
// kMostAddressBytes long; none for anything else. A "mailto:" address keeps
// only its recipients and its "to", "cc", "bcc", "subject" and "body"
// fields (names in any letter case), so that no page can attach a file.
std::optional<std::string> OutsideAddress(std::string_view address);

// The web search for `words`: "https://duckduckgo.com/?q=" and the words
// percent-encoded (every byte but letters, digits and "-._~").
std::string WebSearchAddress(std::string_view words);

}  // namespace quorvex::viewer
