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

}  // namespace

int32_t NewSiteId() {
  std::random_device source;
  std::uniform_int_distribution<int32_t> ids(0, kMaxSiteId);
  return ids(source);
}

SettingsList WebPrefs(const ProjectFields& fields, const SettingsList& prefs, int32_t site_id) {
  SettingsList settings;
  settings.SetValue(kId, std::to_string(site_id));
  settings.SetValue(kTitle, fields.title);
  settings.SetValue(kStartPage,
                    fields.start_page.empty() ? "" : ViewerPath(fields.web_dir, fields.start_page));
  for (const std::string_view flag : kViewerFlags) settings.SetValue(flag, prefs.Value(flag));
  if (prefs.Flag(kTimeOut)) {
    const std::string days = prefs.Value(kDays);
    settings.SetValue(kDays, days.empty() ? kDefaultDays : std::string_view(days));
  }
  return settings;
}

LineList ViewerPages(const ProjectFields& fields, const LineList& pages_for_passwords) {
  LineList pages;
  for (const std::string& page : pages_for_passwords) {
    pages.Add(SiteEntryName(fields.web_dir, page));
  }
  return pages;
}

}  // namespace quorvex
