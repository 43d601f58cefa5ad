#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "project/line_list.h"
#include "project/link_buttons.h"
#include "project/settings_list.h"

// The project's link buttons as the compiled site's toolbar shows them.
namespace quorvex {

// A link button that cannot go into the compiled site; the message names
// the button's caption and its target.
class LinkButtonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The buttons of `links` (LinksList) with their targets as the viewer takes
// them. Only the first five lines count (the link buttons page shows five);
// a line with neither caption nor target is no button. A target is either
//  - an "http:" or "https:" address with a host ("http://host...") or a
//    "mailto:" address, kept as it is and opened outside the site, or
//  - a file of the site: a path relative to `web_dir` ("docs/guide.html") or
//    a full path inside it, which becomes its name relative to `web_dir` with
//    "\" separators, as StartPage is. It must be one of `site_files` (the
//    files the compile adds: `web_dir`, a "/", the relative path).
// Throws LinkButtonError for a button without caption or target, a target
// with any other scheme (javascript:, file:, data:, ftp:, ...), an address
// holding blanks or control characters, and a file that the site does not
// hold.
std::vector<LinkButton> ViewerLinks(const LineList& links, std::string_view web_dir,
                                    const std::vector<std::string>& site_files);

// Sets Link1, Link2, ... of the viewer's `settings` to the link lines of
// `buttons`, in their order.
void AddLinkSettings(SettingsList& settings, const std::vector<LinkButton>& buttons);

}  // namespace quorvex
