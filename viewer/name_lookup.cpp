/*
 * Brings stored names and requested paths to one lookup key: "Img/A.png" becomes "img\a.png" on
 * both sides.
 */
#include "viewer/name_lookup.h"

#include "archive/ascii.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {

std::string NameKey(std::string_view stored_name) {
  std::string key = AsciiLowered(stored_name);
  for (char& c : key) {
    if (c == '/') c = '\\';
  }
  return key;
}

std::optional<std::string> RequestKey(std::string_view encoded_path) {
  // Decoding comes before the checks, so "%2e%2e" is refused just like "..".
  const std::optional<std::string> path = PercentDecoded(encoded_path);
  if (!path || path->empty() || path->find('\0') != std::string::npos) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    const size_t separator = rest.find_first_of("/\\");
    const std::string_view component = rest.substr(0, separator);
    // An empty component means a leading, doubled or trailing separator: "a/" leaves "" for the
    // second round.
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    if (separator == std::string_view::npos) break;
    rest = rest.substr(separator + 1);
  }
  return NameKey(*path);
}

}  // namespace quorvex::viewer
