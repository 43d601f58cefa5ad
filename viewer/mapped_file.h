#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvex::viewer {

// A whole file mapped read-only into memory for the object's lifetime. The
// bytes stay valid while the object lives; the file must not be changed
// meanwhile. Thread-safe for reading.
class MappedFile {
 public:
  // Throws std::runtime_error naming the file and the system's reason.
  explicit MappedFile(const std::string& path);
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace quorvex::viewer
