#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/site_keys.h"
#include "project/line_list.h"
#include "project/project_model.h"
#include "project/settings_list.h"

// The entries built in memory that tell the viewer how to show the site:
// "WebPrefs" (its settings) and "Pages" (the protected pages).
namespace quorvex {

// The largest site ID; IDs run from 0 to this.
inline constexpr int32_t kMaxSiteId = 2147483646;

// The longest time a site may run before it expires, in days.
inline constexpr int kMaxDays = 36500;

// Why the project's expiry cannot go to the viewer, or none: with TimeOut "1"
// its Days (or the default 30 when empty) must be a whole number from 1 to
// kMaxDays.
std::optional<std::string> ExpiryProblem(const SettingsList& prefs);

// A new random site ID, 0 to kMaxSiteId.
int32_t NewSiteId();

// The viewer's settings for the project page's `fields` and the project's
// `prefs`, keys in this order: ID, Title, StartPage (relative to the web
// directory when it lies in it, "\" separators), the nine Allow.../Maximize
// flags as the project has them, and Days and ExpiryContact (only with
// TimeOut "1"; Days "30" when the project has none). A key whose value is
// empty has no line.
SettingsList WebPrefs(const ProjectFields& fields, const SettingsList& prefs, int32_t site_id);

}  // namespace quorvex
