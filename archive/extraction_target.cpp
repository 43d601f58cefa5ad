/*
 * Builds a native path from an entry's stored directory and file name by text work alone, without
 * touching the file system. ExtractionTarget checks the file name and leaves the directory to
 * ExtractionDirectory, passing on its refusal.
 */
#include "archive/extraction_target.h"

#include "archive/ascii.h"

namespace quorvex {
namespace {

bool IsParentOrSelf(std::string_view component) { return component == "." || component == ".."; }

}  // namespace

std::optional<std::string> ExtractionTarget(std::string_view dest_dir, std::string_view directory,
                                            std::string_view file_name, bool recreate_dirs,
                                            std::string_view root_dir) {
  if (file_name.empty() || IsParentOrSelf(file_name)) return std::nullopt;
  std::optional<std::string> target =
      ExtractionDirectory(dest_dir, directory, recreate_dirs, root_dir);
  if (target) *target += file_name;
  return target;
}

std::optional<std::string> ExtractionDirectory(std::string_view dest_dir,
                                               std::string_view directory, bool recreate_dirs,
                                               std::string_view root_dir) {
  std::string target = std::string(dest_dir) + "/";
  if (!recreate_dirs) return target;
  std::string_view d = directory;
  // The root goes before the leading separators do: with root "Site", "Site\img" leaves "\img" and
  // then "img".
  if (!root_dir.empty() && d.size() >= root_dir.size() &&
      AsciiEqualIgnoreCase(d.substr(0, root_dir.size()), root_dir)) {
    d.remove_prefix(root_dir.size());
  }
  while (!d.empty() && d.front() == '\\') d.remove_prefix(1);
  // Rebuild the directory one component at a time; ".." would climb out.
  size_t start = 0;
  while (start < d.size()) {
    size_t end = d.find('\\', start);
    if (end == std::string_view::npos) end = d.size();
    const std::string_view component = d.substr(start, end - start);
    // One ".." refuses the whole path, even where it would cancel out, as in "a\..\b".
    if (component == "..") return std::nullopt;
    // Doubled and trailing separators give empty components, so "a\\.\b\" becomes "a/b/".
    if (!component.empty() && component != ".") {
      target += component;
      target += '/';
    }
    start = end + 1;
  }
  return target;
}

}  // namespace quorvex
