#include "viewer/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorvex::viewer {
namespace {

// $XDG_RUNTIME_DIR when it is a folder of the user's own that nobody else
// may enter; else $TMPDIR, else /tmp (mkdtemp's folder is private there too).
std::string ParentFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    struct stat status {};
    if (::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == ::geteuid() && (status.st_mode & 077) == 0) {
      return runtime;
    }
  }
  if (const char* temporary = std::getenv("TMPDIR"); temporary != nullptr && *temporary == '/') {
    return temporary;
  }
  return "/tmp";
}

}  // namespace

PrivateFolder::PrivateFolder(std::string_view name_prefix) {
  std::string pattern = ParentFolder() + "/" + std::string(name_prefix) + "-XXXXXX";
  // mkdtemp makes the folder with mode 0700 under a name nobody could know
  // beforehand.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a private folder " + pattern + ": " +
                             std::strerror(errno));
  }
  path_ = std::move(pattern);
}

PrivateFolder::~PrivateFolder() {
  // Links inside are removed, never followed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvex::viewer
