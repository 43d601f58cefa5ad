#pragma once

#include <string>

namespace quorvex {

// The project page's test of a chosen start page: true when `page` lies inside
// `web_dir`. An empty web directory accepts every page. Where both exist they
// are compared resolved (links, "." and ".."): the page must lie under the
// resolved directory and a separator, so "/a/site" refuses "/a/site2/x.html".
// A web directory that does not resolve (typed in another letter case than
// the folder on disk, say) is compared as text, with a separator after it and
// ASCII letter case ignored.
bool StartPageInWebDirectory(const std::string& web_dir, const std::string& page);

}  // namespace quorvex
