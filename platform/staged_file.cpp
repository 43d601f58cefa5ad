#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/file_system.h"

namespace quorvex {
namespace {

// Hidden names start with this; a random part follows.
constexpr const char* kHiddenPrefix = ".qvx";
constexpr int kHiddenNameAttempts = 100;

std::string Reason(int error) { return std::generic_category().message(error); }

mode_t CurrentUmask() {
  const mode_t mask = umask(0);  // reading the mask means setting it: put it back
  umask(mask);
  return mask;
}

// Where a file written for `path` goes: the file that links at `path` lead
// to, when there is one. A link that leads nowhere is replaced.
std::string LinkEnd(const std::string& path) {
  return IsSymbolicLink(path) ? RealPath(path).value_or(path) : path;
}

// The path through which an unnamed file open as `fd` can be linked in
// without the capability that linking a descriptor itself needs.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string HiddenName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<uint8_t, 8> random{};
  FillRandom(random);
  std::string name = kHiddenPrefix;
  for (const uint8_t byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

StagedFile::StagedFile(const std::string& target, mode_t new_file_mode, Naming naming)
    : target_(LinkEnd(target)),
      directory_(DirectoryOf(target_).empty() ? "./" : DirectoryOf(target_)),
      name_(FileNameOf(target_)) {
  directory_fd_ = open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0) {
    Failed("create", errno);
  }
  try {
    struct stat status {};
    replaces_ = fstatat(directory_fd_, name_.c_str(), &status, 0) == 0;
    mode_ = replaces_ ? status.st_mode & 07777 : new_file_mode & ~CurrentUmask();
    int fd = naming == Naming::kUnnamed ? OpenUnnamed() : -1;
    if (fd < 0) fd = CreateNamed();
    stream_ = std::make_unique<FileStream>(
        fd, hidden_name_.empty() ? target_ : directory_ + hidden_name_);
  } catch (...) {
    close(directory_fd_);
    throw;
  }
}

StagedFile::~StagedFile() {
  stream_.reset();  // an unnamed file goes with its descriptor
  if (!hidden_name_.empty()) {
    const InterruptsHeld held;
    unlinkat(directory_fd_, hidden_name_.c_str(), 0);
    listed_.reset();
  }
  close(directory_fd_);
}

int StagedFile::OpenUnnamed() const {
  const int fd = openat(directory_fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // The file system (or an older kernel) has no unnamed files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return -1;
    Failed("create", errno);
  }
  // A system without /proc could not link the file in.
  struct stat status {};
  if (stat(ProcPath(fd).c_str(), &status) == 0) return fd;
  close(fd);
  return -1;
}

int StagedFile::CreateNamed() {
  const InterruptsHeld held;
  std::pair<int, std::string> created;
  try {
    created = CreateUniqueFile(directory_, kHiddenPrefix);
  } catch (const FileError& error) {
    Failed("create", error.Code());
  }
  const auto& [fd, path] = created;
  hidden_name_ = FileNameOf(path);
  listed_ = std::make_unique<ListedFile>(directory_fd_, hidden_name_);
  return fd;
}

void StagedFile::Failed(const std::string& verb, int error) const {
  throw FileError("Cannot " + verb + " " + target_ + ": " + Reason(error), error);
}

void StagedFile::Commit() {
  stream_->Sync();
  const int fd = stream_->Descriptor();
  if (fchmod(fd, mode_) != 0) Failed("set the permissions of", errno);
  if (modified_) {
    const struct timespec times[2] = {{*modified_, 0}, {*modified_, 0}};
    if (futimens(fd, times) != 0) Failed("set the time of", errno);
  }
  if (hidden_name_.empty()) {
    LinkUnnamed();
  } else {
    const InterruptsHeld held;
    if (renameat(directory_fd_, hidden_name_.c_str(), directory_fd_, name_.c_str()) != 0) {
      Failed("write", errno);
    }
    hidden_name_.clear();
    listed_.reset();
  }
  stream_.reset();  // the contents are durable already: closing cannot lose them
}

void StagedFile::LinkUnnamed() {
  const std::string source = ProcPath(stream_->Descriptor());
  if (!replaces_) {
    if (linkat(AT_FDCWD, source.c_str(), directory_fd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return;
    }
    if (errno != EEXIST) Failed("write", errno);
  }
  // No call links a file over another: it goes in under a hidden name, which
  // is renamed over the target, with no signal let in between.
  const InterruptsHeld held;
  std::string hidden;
  for (int attempt = 1;; ++attempt) {
    hidden = HiddenName();
    if (linkat(AT_FDCWD, source.c_str(), directory_fd_, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      break;
    }
    if (errno != EEXIST || attempt == kHiddenNameAttempts) Failed("write", errno);
  }
  if (renameat(directory_fd_, hidden.c_str(), directory_fd_, name_.c_str()) != 0) {
    const int error = errno;
    unlinkat(directory_fd_, hidden.c_str(), 0);
    Failed("write", error);
  }
}

}  // namespace quorvex
