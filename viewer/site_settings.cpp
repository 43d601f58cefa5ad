/*
 * Cuts the settings text into lines and those into name and value pairs, which Value searches in
 * order; SettingsProblem checks "Days" through the same lookup.
 */
#include "viewer/site_settings.h"

#include "archive/ascii.h"
#include "viewer/expiry_store.h"

namespace quorvex::viewer {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without another LF, end is npos and the rest is the line. A final LF adds no empty line.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

SiteSettings::SiteSettings(std::string_view text) {
  for (const std::string& line : SplitLines(text)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Only the first "=" splits: "Title=a=b" gives "a=b". Spaces are kept.
    lines_.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
}

std::string SiteSettings::Value(std::string_view key) const {
  for (const auto& [name, value] : lines_) {
    if (AsciiEqualIgnoreCase(name, key)) return value;
  }
  return "";
}

std::string SettingsProblem(const SiteSettings& settings) {
  const std::string days = settings.Value("Days");
  if (!days.empty() && !DaysOf(days)) {
    return "its \"Days\" setting is not a whole number from 1 to " + std::to_string(kMostDays);
  }
  return "";
}

}  // namespace quorvex::viewer
