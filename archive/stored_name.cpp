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

namespace {

// Removes a leading drive ("C:") or server and share ("\\server\share").
std::string_view WithoutVolume(std::string_view d) {
  if (d.size() >= 2 && d[1] == ':') return d.substr(2);
  if (d.starts_with("\\\\")) {
    const size_t share = d.find(kStoredSeparator, 2);
    if (share == std::string_view::npos) return {};
    const size_t after_share = d.find(kStoredSeparator, share + 1);
    return after_share == std::string_view::npos ? std::string_view() : d.substr(after_share);
  }
  return d;
}

}  // namespace

StoredNameParts StoredNameFor(std::string_view path, const StoredNameRule& rule) {
  const size_t last = path.rfind(kStoredSeparator);
  StoredNameParts parts;
  parts.file_name = std::string(last == std::string_view::npos ? path : path.substr(last + 1));
  if (!rule.store_paths) return parts;

  std::string d(last == std::string_view::npos ? std::string_view() : path.substr(0, last));
  if (d.size() == 2 && d[1] == ':') d += kStoredSeparator;  // keep a drive root's "\"
  d += kStoredSeparator;
  if (d.ends_with("\\\\")) d.pop_back();

  if (rule.relative_paths && !rule.root_dir.empty() && d.size() >= rule.root_dir.size() &&
      AsciiEqualIgnoreCase(std::string_view(d).substr(0, rule.root_dir.size()), rule.root_dir)) {
    d.erase(0, rule.root_dir.size());
  }
  if (!rule.store_volumes && !d.empty()) {
    std::string_view rest = WithoutVolume(d);
    if (!rest.empty() && rest.front() == kStoredSeparator) rest.remove_prefix(1);
    d = std::string(rest);
  }
  if (!d.empty() && d.back() != kStoredSeparator) d += kStoredSeparator;
  parts.directory = std::move(d);
  return parts;
}

}  // namespace quorvex
