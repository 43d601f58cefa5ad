/*
 * Turns project paths into site names by cutting off the web directory and converting the rest
 * with StoredFormOfPath; ViewerPathOfPage first tries this with both paths resolved and falls back
 * to ViewerPath's comparison of the plain text.
 */
#include "compiler/site_paths.h"

#include "archive/ascii.h"
#include "archive/stored_name.h"
#include "platform/file_system.h"

namespace quorvex {

std::string WithTrailingSeparator(std::string_view web_dir) {
  std::string directory(web_dir);
  if (!directory.empty() && !directory.ends_with('/')) directory += '/';
  return directory;
}

bool LiesInWebDirectory(std::string_view web_dir, std::string_view path) {
  const std::string directory = WithTrailingSeparator(web_dir);
  // An empty web directory holds nothing, rather than everything.
  return !directory.empty() && path.size() >= directory.size() &&
         AsciiEqualIgnoreCase(path.substr(0, directory.size()), directory);
}

std::string ViewerPath(std::string_view web_dir, std::string_view path) {
  if (LiesInWebDirectory(web_dir, path)) path.remove_prefix(WithTrailingSeparator(web_dir).size());
  return StoredFormOfPath(path);
}

std::string ViewerPathOfPage(const std::string& web_dir, const std::string& page) {
  if (!page.starts_with('/')) return ViewerPath(web_dir, page);
  const std::optional<std::string> real_dir = RealPath(web_dir);
  const std::optional<std::string> real_page = RealPath(page);
  if (real_dir && real_page) {
    const std::string directory = WithTrailingSeparator(*real_dir);
    // Letter case counts here, and the page must be longer than the directory, so the name left is
    // not empty: "/a/site/x/p.htm" under "/a/site/" leaves "x/p.htm".
    if (real_page->size() > directory.size() && real_page->starts_with(directory)) {
      return StoredFormOfPath(std::string_view(*real_page).substr(directory.size()));
    }
  }
  return ViewerPath(web_dir, page);
}

}  // namespace quorvex
