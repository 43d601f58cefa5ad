#pragma once

#include <string>

namespace quorvex {

// This run's private working directory: TemporaryDirectory() followed by a
// decimal random number and "/". It is created at once and exclusively, with
// mode 0700 (less what the umask takes from the owner), so that no other user
// can plant or read files in it; a name that exists already is never reused,
// another number is drawn instead. The directory and everything in it are
// removed when the object goes. Not thread-safe.
class WorkDir {
 public:
  // Throws FileError when the directory cannot be created.
  WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  // Removes the directory recursively, ignoring errors.
  ~WorkDir();

  // The directory's path, ending with "/".
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quorvex
