#include "cli/password_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/file_stream.h"

namespace quorvex {
namespace {

FileError Failure(const char* verb, const std::string& path, int error) {
  return FileError(
      std::string("Cannot ") + verb + " " + path + ": " + std::generic_category().message(error),
      error);
}

// An open file descriptor, closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(fd_); }
  int Get() const { return fd_; }

 private:
  int fd_;
};

int Open(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure("open", path, errno);
  return fd;
}

}  // namespace

std::string ReadPasswordFile(const std::string& path) {
  const Descriptor file(Open(path));
  // One byte at a time: from a pipe nothing after the line is taken, and no
  // more than the longest line with its CR and one byte past it is read.
  std::string line;
  while (line.size() <= kMaxPasswordLineBytes + 1) {
    char byte;
    const ssize_t n = read(file.Get(), &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure("read", path, errno);
    if (n == 0 || byte == '\n') break;
    line += byte;
  }
  if (line.ends_with('\r')) line.pop_back();
  if (line.size() > kMaxPasswordLineBytes) {
    throw std::runtime_error("The first line of " + path + " is longer than " +
                             std::to_string(kMaxPasswordLineBytes) + " bytes: it is no password");
  }
  if (line.empty()) throw std::runtime_error("No password in the first line of " + path);
  return line;
}

}  // namespace quorvex
