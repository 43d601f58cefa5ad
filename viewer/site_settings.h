#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::viewer {

// The viewer's settings from "WebPrefs": lines KEY=VALUE ended by CR LF (a
// lone LF is accepted too). Keys compare without regard to ASCII letter case;
// the first line with a key wins; a line without "=" is ignored.
class SiteSettings {
 public:
  SiteSettings() = default;
  explicit SiteSettings(std::string_view text);

  // The value of `key`; "" when absent.
  std::string Value(std::string_view key) const;
  // True only when the value is exactly "1".
  bool Flag(std::string_view key) const { return Value(key) == "1"; }

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

// Why the viewer cannot serve a site by `settings`: a "Days" that is not a
// whole number from 1 to 36500. "" when it can.
std::string SettingsProblem(const SiteSettings& settings);

// The lines of a text whose lines end in CR LF or a lone LF.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace quorvex::viewer
