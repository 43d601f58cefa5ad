#include "archive/stored_name.h"

#include <algorithm>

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

}  // namespace quorvex
