#include "compiler/site_paths.h"

#include "archive/ascii.h"
#include "archive/stored_name.h"

namespace quorvex {

std::string WithTrailingSeparator(std::string_view web_dir) {
  std::string directory(web_dir);
  if (!directory.empty() && !directory.ends_with('/')) directory += '/';
  return directory;
}

bool LiesInWebDirectory(std::string_view web_dir, std::string_view path) {
  const std::string directory = WithTrailingSeparator(web_dir);
  return !directory.empty() && path.size() >= directory.size() &&
         AsciiEqualIgnoreCase(path.substr(0, directory.size()), directory);
}

std::string ViewerPath(std::string_view web_dir, std::string_view path) {
  if (LiesInWebDirectory(web_dir, path)) path.remove_prefix(WithTrailingSeparator(web_dir).size());
  return StoredFormOfPath(path);
}

}  // namespace quorvex
