#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/site_links.h"
#include "viewer/site_settings.h"

namespace quorvex::viewer {

// The page around the site: div#qv-toolbar (role "toolbar"), one row of
// icon-and-label buttons for what `settings` allows, then the site's link
// buttons (button.qv-link, #qv-link-N for the key LinkN: a file of the site
// carries its address under /site/ in data-href, an address opened outside
// carries data-outside), the search field, the More button for what does not
// fit, the title (#qv-page-title, filled by the script, and the site's
// #qv-title) and the animation when there is one; the overlays (find bar,
// status, More menu, favourites, source panel, the prompt for a protected
// page's password), and the site in iframe#qv-site, sandboxed, opened at
// `start_url` (a path under /site/) on `site_origin` (data-site). `notice`
// is said in the status when the page opens (data-notice).
std::string ToolbarPage(const SiteSettings& settings, std::string_view site_origin,
                        std::string_view start_url, bool has_animation,
                        const std::vector<SiteLink>& links, std::string_view notice = "");

// The actions `settings` allow, space-separated, as the toolbar's and the
// agent's scripts know them: home, find, print, source, mail, bookmark,
// search, menu.
std::string AllowedActions(const SiteSettings& settings);

// What the toolbar says at `now` about a site that expires `days` days after
// `first_run` (none recorded: expired), counting calendar days in the
// computer's time zone: "This site expires in N days", "... tomorrow" or
// "... today" when it ends within the next 7 days; "" otherwise.
std::string ExpiryNotice(const std::optional<int64_t>& first_run, int64_t days, int64_t now);

}  // namespace quorvex::viewer
