#include "platform/containment.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace quorvex {

bool LiesInside(const std::string& path, const std::string& directory) {
  struct stat target {};
  if (path.empty() || stat(directory.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
    return false;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return false;
  // The folder the file is in, resolved as far as it exists; the missing
  // rest would be created below it.
  std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
  if (error) return false;
  for (;;) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0 && status.st_dev == target.st_dev &&
        status.st_ino == target.st_ino) {
      return true;
    }
    if (folder == folder.root_path() || folder.empty()) return false;
    folder = folder.parent_path();
  }
}

}  // namespace quorvex
