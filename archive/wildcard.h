#pragma once

#include <string_view>

namespace quorvex {

// The engine's one test of a text against a pattern. Letters A to Z compare
// without regard to case; "*" matches any run, "?" one character, and
// "<...>" a set of characters (see wildcard.cpp for the full grammar).
// Never fails: an invalid pattern simply does not match.
bool WildcardMatch(std::string_view pattern, std::string_view text);

// True when `text` holds one of the characters that make a name a pattern
// of files to add: "*", "?", "<", ">" or "|".
inline bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?<>|") != std::string_view::npos;
}

}  // namespace quorvex
