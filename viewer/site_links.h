#pragma once

#include <string>
#include <vector>

#include "viewer/site_settings.h"

namespace quorvex::viewer {

// A link button of the site's toolbar.
struct SiteLink {
  int number = 0;  // of its key "Link1".."Link5": what the toolbar asks to open
  std::string caption;
  std::string target;    // an address, or a file of the site ("\" separators)
  bool outside = false;  // an http, https or mailto address: opened by the desktop
};

// The link buttons that `settings` hold (Link1 to Link5, see
// archive/site_keys.h), in that order. A key that is absent, or whose value
// is no link line with a caption and a target, gives no button; so do the
// settings of a program compiled before link buttons.
std::vector<SiteLink> SiteLinks(const SiteSettings& settings);

}  // namespace quorvex::viewer
