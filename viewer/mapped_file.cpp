/*
 * Maps a file in one go: the constructor opens it, takes its size and maps that many bytes, which
 * the destructor unmaps.
 */
#include "viewer/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quorvex::viewer {
namespace {

// Reads errno, so call it before anything else can overwrite it; a throw builds the message before
// unwinding closes the descriptor.
std::runtime_error SystemError(const std::string& what, const std::string& path) {
  return std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

// Closes a descriptor when it goes; the mapping outlives it.
struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

}  // namespace

MappedFile::MappedFile(const std::string& path) {
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) throw SystemError("open", path);
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) throw SystemError("read", path);
  size_ = static_cast<size_t>(status.st_size);
  // mmap refuses a length of zero. `data_` stays null, which tells the destructor to skip munmap.
  if (size_ == 0) return;  // nothing to map; Bytes() is empty
  void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (map == MAP_FAILED) throw SystemError("map", path);
  data_ = static_cast<const uint8_t*>(map);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace quorvex::viewer
