/*
 * Converts entry names between three spellings: native paths, the in-memory form with backslashes
 * and the on-disk form. The converters swap one separator byte for another, so a name keeps its
 * length. StoredNameFor expects its path already in backslash form, and KeepsNativeNames relies on
 * that equal length when it compares the result with the native path.
 */
#include "archive/stored_name.h"

#include <algorithm>

#include "archive/ascii.h"
#include "archive/zip_format.h"

namespace quorvex {

using zip_format::kDiskSeparator;
using zip_format::kStoredSeparator;

StoredNameParts SplitStoredName(std::string_view name) {
  const size_t last = name.rfind(kStoredSeparator);
  if (last == std::string_view::npos) return {std::string(), std::string(name)};
  // The separator stays with the directory: "a\b.txt" gives "a\" and "b.txt", while "a\" gives
  // "a\" and an empty file name.
  return {std::string(name.substr(0, last + 1)), std::string(name.substr(last + 1))};
}

std::string StoredNameToDisk(std::string_view name) {
  std::string disk(name);
  std::replace(disk.begin(), disk.end(), kStoredSeparator, kDiskSeparator);
  return disk;
}

std::string StoredNameFromDisk(std::string_view bytes) {
  std::string name(bytes);
  std::replace(name.begin(), name.end(), kDiskSeparator, kStoredSeparator);
  return name;
}

std::string StoredFormOfPath(std::string_view path) {
  std::string stored(path);
  std::replace(stored.begin(), stored.end(), '/', kStoredSeparator);
  return stored;
}

StoredNameParts StoredNameFor(std::string_view path, const StoredNameRule& rule) {
  const size_t last = path.rfind(kStoredSeparator);
  StoredNameParts parts;
  parts.file_name = std::string(last == std::string_view::npos ? path : path.substr(last + 1));
  if (!rule.store_paths) return parts;

  std::string d(last == std::string_view::npos ? std::string_view() : path.substr(0, last));
  d += kStoredSeparator;
  // A path that already had a doubled separator before its last component would otherwise end in
  // two.
  if (d.ends_with("\\\\")) d.pop_back();

  if (rule.relative_paths && !rule.root_dir.empty() && d.size() >= rule.root_dir.size() &&
      AsciiEqualIgnoreCase(std::string_view(d).substr(0, rule.root_dir.size()), rule.root_dir)) {
    // As root_dir ends with a backslash, only whole folders match: with root "\home\",
    // "\home\sub\" becomes "sub\", but "\homes\" is left alone.
    d.erase(0, rule.root_dir.size());
  }
  // A native path has no drive or server to remove: only its leading "\".
  if (!rule.store_volumes && !d.empty() && d.front() == kStoredSeparator) d.erase(0, 1);
  parts.directory = std::move(d);
  return parts;
}

bool KeepsNativeNames(std::string_view native_path, const StoredNameParts& parts) {
  const size_t last = native_path.rfind('/');
  const std::string_view file_name =
      last == std::string_view::npos ? native_path : native_path.substr(last + 1);
  if (file_name.find(kStoredSeparator) != std::string_view::npos) return false;
  // The directory part is the end of the path's directory (a doubled "/" at
  // its end counting once), or a lone "\" made up for a path without one.
  std::string_view directory =
      last == std::string_view::npos ? std::string_view() : native_path.substr(0, last + 1);
  if (directory.ends_with("//")) directory.remove_suffix(1);
  // Only the tail that was stored matters, so a backslash in a dropped parent folder is harmless.
  // For "/x/b/c.txt" stored under "b\", kept is 2 and the tail checked is "b/". The minimum covers
  // a path without a directory, where the made-up "\" is longer than the empty native part.
  const size_t kept = std::min(parts.directory.size(), directory.size());
  return directory.substr(directory.size() - kept).find(kStoredSeparator) == std::string_view::npos;
}

}  // namespace quorvex
