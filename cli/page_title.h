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
// cut to kMostPageTitleBytes. "" when it has none, or when the end tag of its
// first title does not end within the page's first 32 kB: a title belongs at
// the start, in the head, and hostile nesting before it would cost the
// parser time out of proportion to its size.
std::string HtmlTitle(std::string_view html);

// HtmlTitle of the file `path`, of which only the first 32 kB are read. ""
// when the file cannot be read.
std::string PageFileTitle(const std::string& path);

}  // namespace quorvex
