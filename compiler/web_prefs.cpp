#include "compiler/web_prefs.h"

#include <random>
#include <string>
#include <string_view>

#include "compiler/site_paths.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

constexpr std::string_view kDefaultDays = "30";

// The settings of the project that the viewer takes over as they are.
constexpr std::string_view kViewerFlags[] = {
    kAllowFind, kAllowSearch, kAllowPrint,  kAllowHome,      kAllowMenu,
    kMaximize,  kAllowMail,   kAllowSource, kAllowFavorites,
};

constexpr std::string_view kId = "ID";

// The number of days that `text` spells, 1 to kMaxDays; none for anything
// else.
std::optional<int> DaysValue(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  const int value = std::stoi(std::string(text));
  if (value < 1 || value > kMaxDays) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> ExpiryProblem(const SettingsList& prefs) {
  if (!prefs.Flag(kTimeOut)) return std::nullopt;
  const std::string days = prefs.Value(kDays);
  if (days.empty() || DaysValue(days)) return std::nullopt;
  return "The site is to expire after \"" + days +
         "\" days, but that must be a whole number from 1 to " + std::to_string(kMaxDays) + ".";
}

int32_t NewSiteId() {
  std::random_device source;
  std::uniform_int_distribution<int32_t> ids(0, kMaxSiteId);
  return ids(source);
}

SettingsList WebPrefs(const ProjectFields& fields, const SettingsList& prefs, int32_t site_id) {
  SettingsList settings;
  settings.SetValue(kId, std::to_string(site_id));
  settings.SetValue(kTitle, fields.title);
  settings.SetValue(kStartPage, fields.start_page.empty()
                                    ? ""
                                    : ViewerPathOfPage(fields.web_dir, fields.start_page));
  for (const std::string_view flag : kViewerFlags) settings.SetValue(flag, prefs.Value(flag));
  if (prefs.Flag(kTimeOut)) {
    // The viewer reads the plain decimal form ("007" becomes "7").
    const std::string days = prefs.Value(kDays);
    const std::optional<int> value = DaysValue(days);
    settings.SetValue(kDays, days.empty() ? std::string(kDefaultDays)
                             : value      ? std::to_string(*value)
                                          : days);
    // Whom to ask for a new copy, shown on the expired page.
    settings.SetValue(kExpiryContact, prefs.Value(kExpiryContact));
  }
  return settings;
}

}  // namespace quorvex
