/*
 * Reads the scheme at the front of a link target and decides from it whether the link leaves the
 * site.
 */
#include "archive/site_keys.h"

#include "archive/ascii.h"

namespace quorvex {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSchemeChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string SchemeOf(std::string_view target) {
  if (target.empty() || !IsLetter(target.front())) return "";
  for (size_t i = 1; i < target.size(); ++i) {
    if (target[i] == ':') return AsciiLowered(target.substr(0, i));
    // Stops at the first character a scheme cannot hold, so the colon in "img/a:b" is never
    // reached.
    if (!IsSchemeChar(target[i])) return "";
  }
  return "";
}

bool OpensOutsideTheSite(std::string_view target) {
  const std::string scheme = SchemeOf(target);
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace quorvex
