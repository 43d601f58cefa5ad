/*
 * Wraps Linux file calls as free functions that keep no state of their own. Questions about a path
 * go mostly through StatPath, which turns any failure into an empty result, so the checks built on
 * it answer false instead of throwing. Most operations that change something turn errno into a
 * FileError through SystemError. Permission changes read the current mode, alter the wanted bits
 * and set the result, and the path helpers at the end work on text alone.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/file_stream.h"

namespace quorvex {
namespace {

constexpr uint32_t kDosReadOnly = 0x01;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kDosArchive = 0x20;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

FileError SystemError(const std::string& what, int error) {
  return FileError("Cannot " + what + ": " + std::generic_category().message(error), error);
}

void ChangeMode(const std::string& path, mode_t mode) {
  if (chmod(path.c_str(), mode) != 0) throw SystemError("set the permissions of " + path, errno);
}

// The permission bits of `path`, which must exist.
mode_t ModeOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) throw SystemError("set the permissions of " + path, errno);
  // Drops the file type bits, leaving the permissions with the set-user-ID, set-group-ID and
  // sticky bits, so a changed mode can go straight back to chmod.
  return status.st_mode & 07777;
}

}  // namespace

std::optional<FileStatus> StatPath(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  FileStatus result;
  result.is_directory = S_ISDIR(status.st_mode);
  result.is_regular = S_ISREG(status.st_mode);
  result.size = status.st_size;
  result.modified = status.st_mtim;
  result.mode = status.st_mode & 07777;
  result.device = status.st_dev;
  result.inode = status.st_ino;
  return result;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  // Every reason for failing gives the same empty result.
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  // With a null second argument realpath allocates the result with malloc, so it must be released
  // with free.
  std::free(resolved);
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto status_a = StatPath(a);
  const auto status_b = StatPath(b);
  // Inode numbers are unique only within one device, so both must match. Two paths that cannot be
  // read are not the same file.
  return status_a && status_b && status_a->device == status_b->device &&
         status_a->inode == status_b->inode;
}

bool FileExists(const std::string& path) {
  const auto status = StatPath(path);
  return status && status->is_regular;
}

bool DirectoryExists(const std::string& path) {
  const auto status = StatPath(path);
  return status && status->is_directory;
}

void SetModificationTime(const std::string& path, std::time_t time) {
  // The first entry is the access time and the second the modification time, both on a whole
  // second.
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw SystemError("set the time of " + path, errno);
}

uint32_t DosAttributes(const std::string& path) {
  const auto status = StatPath(path);
  if (!status) return kDosArchive;
  // A regular file of mode 0444 gives 0x21, a directory of mode 0555 gives 0x11.
  uint32_t attributes = status->is_directory ? kDosDirectory : kDosArchive;
  if ((status->mode & S_IWUSR) == 0) attributes |= kDosReadOnly;
  return attributes;
}

void ApplyDosAttributes(const std::string& path, uint32_t attributes) {
  // Without the read-only bit the file is left alone: this never gives write permission back,
  // which is MakeWritable's work.
  if ((attributes & kDosReadOnly) == 0) return;
  // 0664 becomes 0444.
  ChangeMode(path, ModeOf(path) & ~kWriteBits);
}

// Adds only the owner's bit, so 0664 made read-only and then writable again ends as 0644.
void MakeWritable(const std::string& path) { ChangeMode(path, ModeOf(path) | S_IWUSR); }

void MakeDirectories(const std::string& path) {
  // Each prefix that ends a component, like "/a" and "/a/b" for "/a/b/".
  for (size_t end = 1; end <= path.size(); ++end) {
    // Skips positions inside a name and those just after a slash, so the root and doubled slashes
    // cause no mkdir. An empty path creates nothing.
    if ((end < path.size() && path[end] != '/') || path[end - 1] == '/') continue;
    const std::string directory = path.substr(0, end);
    if (mkdir(directory.c_str(), 0777) == 0) continue;
    // Saved at once, because the stat inside DirectoryExists can overwrite errno.
    const int error = errno;
    // An existing directory, or a link to one, is fine; anything else of that name is an error.
    if (error == EEXIST && DirectoryExists(directory)) continue;
    throw SystemError("create " + directory, error);
  }
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void RenameFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0)
    throw SystemError("rename " + from + " to " + to, errno);
}

void SetPermissions(const std::string& path, mode_t mode) { ChangeMode(path, mode); }

mode_t ExecutablePermissions() {
  const mode_t mask = umask(0);  // reading the mask means setting it: put it back
  umask(mask);
  // With a umask of 022 this gives 0755.
  return 0777 & ~mask;
}

// Removes the execute bits: with a umask of 022, 0755 becomes 0644.
mode_t DataFilePermissions() { return ExecutablePermissions() & 0666; }

std::string TemporaryDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR fails the directory check too, so back() below always has a character to look
  // at.
  if (tmpdir == nullptr || !DirectoryExists(tmpdir)) return "/tmp/";
  std::string directory = tmpdir;
  if (directory.back() != '/') directory += '/';
  return directory;
}

std::pair<int, std::string> CreateUniqueFile(const std::string& directory,
                                             const std::string& prefix) {
  std::string path = directory;
  // An empty directory gets no slash, which would mean the root; the file then goes into the
  // current directory.
  if (!path.empty() && path.back() != '/') path += '/';
  // mkostemp replaces the six X's in place, so after the call the string holds the real name.
  path += prefix + "XXXXXX";
  // mkostemp creates the file exclusively with mode 0600.
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) throw SystemError("create a file in " + (directory.empty() ? "." : directory), errno);
  // The caller must close the descriptor or hand it to a FileStream, which then does.
  return {fd, path};
}

void FillRandom(std::span<uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = getrandom(bytes.data(), bytes.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SystemError("read the system's random source", errno);
    // getrandom may deliver less than asked, so the loop goes on with the unfilled rest.
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
}

std::string WithExtension(const std::string& path, std::string_view extension) {
  // npos + 1 wraps round to 0, the start of a path without a slash.
  const size_t name_start = path.rfind('/') + 1;  // 0 when there is no "/"
  const size_t dot = path.rfind('.');
  // A dot in a directory name does not count: "a.b/c" has its dot at 1 but its name at 4, so the
  // extension is appended.
  const size_t stem_end = dot != std::string::npos && dot >= name_start ? dot : path.size();
  return path.substr(0, stem_end) + std::string(extension);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Together with DirectoryOf this splits a path without loss; for "/a/b/" the name is empty.
std::string FileNameOf(const std::string& path) { return path.substr(DirectoryOf(path).size()); }

}  // namespace quorvex
