#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "viewer/site_links.h"
#include "viewer/site_settings.h"

// The viewer's own pages. Every text taken from the site is HTML-escaped.
// Each names the site's icon (/qv/icon) as its own.
namespace quorvex::viewer {

// `text` with &, <, >, " and ' written as character references.
std::string HtmlEscaped(std::string_view text);

// The page around the site: the toolbar with the buttons `settings` allows,
// then the site's link buttons (button.qv-link, #qv-link-N for the key LinkN:
// a file of the site carries its address under /site/ in data-href, an
// address opened outside carries data-outside), the title, the animation
// when there is one, and the site in iframe#qv-site opened at `start_url`.
std::string ToolbarPage(const SiteSettings& settings, std::string_view start_url,
                        bool has_animation, const std::vector<SiteLink>& links);

enum class LockKind { kWholeSite, kPage };

// The password form; with an `error` text, that in #qv-error as well.
std::string PasswordPage(LockKind kind, std::string_view error = "");

// What an expired site shows instead of itself (#qv-expired).
std::string ExpiredPage(std::string_view title);

// A short page for an error status ("Not found", ...).
std::string MessagePage(std::string_view heading, std::string_view text);

}  // namespace quorvex::viewer
