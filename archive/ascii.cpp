/*
 * Compares, lowers and trims names byte by byte, whatever the locale.
 */
#include "archive/ascii.h"

#include <algorithm>

namespace quorvex {

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), AsciiLower);
  return lowered;
}

int AsciiCompareIgnoreCase(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // Where char is signed, a byte such as 0xC3 would otherwise be negative and order before the
    // ASCII letters.
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With the common part equal, the shorter text comes first: "ab" before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string_view TrimmedBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Past this point a non-blank exists, so the search from the end must succeed.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace quorvex
