#pragma once

#include <string>
#include <string_view>

// How paths of the project become names that the viewer receives: relative
// to the web directory, with "\" separators on every platform.
namespace quorvex {

// The web directory with one "/" at its end ("" stays "").
std::string WithTrailingSeparator(std::string_view web_dir);

// True when `path` lies inside `web_dir`: it begins with the web directory
// and a separator, ASCII letter case ignored as the stored names of the
// archive ignore it. A directory whose name merely starts the same ("/a/site2"
// for "/a/site") is another directory.
bool LiesInWebDirectory(std::string_view web_dir, std::string_view path);

// `path` as the viewer names it: relative to the web directory when it lies
// in it, else whole; "/" turned into "\" either way.
std::string ViewerPath(std::string_view web_dir, std::string_view path);

// The existing `page` as the viewer names it: when, with links, "." and ".."
// followed, it lies inside the web directory (resolved the same way), its path
// below that directory, so that a web directory or a page named through a
// link still gives the page's name in the site. Otherwise ViewerPath's rule
// (a relative page, as typed, is the viewer's name as it stands).
std::string ViewerPathOfPage(const std::string& web_dir, const std::string& page);

}  // namespace quorvex
