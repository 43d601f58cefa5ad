#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/site_links.h"
#include "viewer/site_settings.h"

namespace quorvex::viewer {

// The page around the site: the toolbar with the buttons `settings` allows,
// then the site's link buttons (button.qv-link, #qv-link-N for the key LinkN:
// a file of the site carries its address under /site/ in data-href, an
// address opened outside carries data-outside), the title, the animation
// when there is one, and the site in iframe#qv-site opened at `start_url`.
std::string ToolbarPage(const SiteSettings& settings, std::string_view start_url,
                        bool has_animation, const std::vector<SiteLink>& links);

}  // namespace quorvex::viewer
