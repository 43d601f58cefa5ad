#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_stream.h"
#include "platform/signal_cleanup.h"

namespace quorvex {

// A new file written beside its target and put in place whole: until Commit()
// the target stays as it was and the new file has no name (O_TMPFILE in the
// target's directory); Commit() links it in under the target's name, or, when
// a file is there, under a hidden unique name that is then renamed over it.
// Dropped, leaving nothing on disk, when the object goes without a commit. On
// a file system without unnamed files it is a hidden uniquely named file from
// the start, which SIGINT and SIGTERM remove as well (RemoveListedFilesOnSignal
// in platform/signal_cleanup.h). A target reached through symbolic links is
// written where the links lead, and the links stay; a link that leads nowhere
// is replaced by the file. Not thread-safe.
class StagedFile {
 public:
  enum class Naming {
    kUnnamed,  // a file without a name where the file system allows it
    kNamed,    // the hidden named file in any case
  };

  // Starts the new file for `target`. Unless SetPermissions says otherwise it
  // takes the permission bits of the file it replaces, or `new_file_mode` less
  // the umask when there is none. Throws FileError naming the target.
  StagedFile(const std::string& target, mode_t new_file_mode, Naming naming = Naming::kUnnamed);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // REQUIRES: not committed.
  FileStream& Stream() { return *stream_; }

  // The permission bits the file gets, exactly these (no umask).
  void SetPermissions(mode_t mode) { mode_ = mode; }
  // The modification time the file gets, instead of the time of its writing.
  void SetModificationTime(std::time_t time) { modified_ = time; }

  // Writes out the pending bytes, makes the contents durable (fsync), then
  // puts the file in place atomically: afterwards the target is the new file.
  // Throws FileError, leaving the target as it was. Once only.
  void Commit();

 private:
  // An unnamed file in the directory; -1 when the file system has none.
  int OpenUnnamed() const;
  // A hidden named file in the directory, listed for the signal handler.
  int CreateNamed();
  // Links the unnamed file in under the target's name.
  void LinkUnnamed();
  [[noreturn]] void Failed(const std::string& verb, int error) const;

  std::string target_;     // where the links lead
  std::string directory_;  // of the target, ending with "/"
  std::string name_;       // of the target in `directory_`
  int directory_fd_ = -1;
  bool replaces_ = false;  // a file was at the target when the object started
  mode_t mode_ = 0;
  std::optional<std::time_t> modified_;
  std::string hidden_name_;  // of the named file, "" for an unnamed one
  std::unique_ptr<ListedFile> listed_;
  std::unique_ptr<FileStream> stream_;
};

}  // namespace quorvex
