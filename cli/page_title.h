#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

// Titles taken from a page are cut to this many bytes (at a character's
// start): a title names a window, not a document.
inline constexpr size_t kMostPageTitleBytes = 200;

// The title that the HTML page `html` gives itself: the text of its first
// <title> element as a browser reads it (entities decoded, runs of blanks and
// line breaks one space, none at either end), with control characters and
// replacement characters (U+FFFD, for bytes that are no UTF-8) left out, and
// cut to kMostPageTitleBytes. "" when it has none.
std::string HtmlTitle(std::string_view html);

// HtmlTitle of the file `path`, of which only the first megabyte is read (the
// title lies in the head, at the start). "" when the file cannot be read.
std::string PageFileTitle(const std::string& path);

}  // namespace quorvex
