/*
 * Decides whether a start page lies beneath the web directory by a prefix test, exact when both
 * paths resolve and looser otherwise.
 */
#include "project/start_page_rule.h"

#include <optional>

#include "archive/ascii.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// The root "/" stays as it is, since "//" would be a prefix of no resolved path.
std::string WithSeparator(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace

bool StartPageInWebDirectory(const std::string& web_dir, const std::string& page) {
  if (web_dir.empty()) return true;
  const std::optional<std::string> real_dir = RealPath(web_dir);
  const std::optional<std::string> real_page = RealPath(page);
  if (real_dir && real_page) {
    const std::string directory = WithSeparator(*real_dir);
    return real_page->compare(0, directory.size(), directory) == 0;
  }
  const std::string directory = WithSeparator(web_dir);
  // A page that resolves is compared in resolved form even here.
  const std::string& path = real_page ? *real_page : page;
  return path.size() >= directory.size() &&
         AsciiEqualIgnoreCase(std::string_view(path).substr(0, directory.size()), directory);
}

}  // namespace quorvex
