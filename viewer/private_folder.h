#pragma once

#include <string>
#include <string_view>

namespace quorvex::viewer {

// A folder that only the user can enter (mode 0700), made afresh for one
// run under $XDG_RUNTIME_DIR (the user's own, in memory on most desktops),
// else under the system's temporary directory, and removed with everything
// in it when the object goes. For what other local users must not read: the
// page that hands a window its start token, a browser profile that is not
// to outlive the run.
class PrivateFolder {
 public:
  // Throws std::runtime_error, naming the place, when no folder can be made.
  explicit PrivateFolder(std::string_view name_prefix);
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quorvex::viewer
