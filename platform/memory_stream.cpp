/*
 * Serves reads and writes from one byte vector and a separate position, which Seek may leave
 * beyond the end. Read then returns 0, while Write first grows the vector up to the position. Both
 * advance the position by the bytes they moved.
 */
#include "platform/memory_stream.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace quorvex {

MemoryStream::MemoryStream(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

MemoryStream::MemoryStream(std::string_view bytes)
    : bytes_(reinterpret_cast<const uint8_t*>(bytes.data()),
             reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()) {}

size_t MemoryStream::Read(void* buffer, size_t count) {
  if (position_ >= Size()) return 0;
  const size_t available = bytes_.size() - static_cast<size_t>(position_);
  const size_t n = std::min(count, available);
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t MemoryStream::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const auto position = static_cast<size_t>(position_);
  if (position > bytes_.size()) bytes_.resize(position);  // the gap reads as zeros
  // With 10 bytes held, position 8 and count 5, 2 bytes are overwritten and the other 3 appended,
  // giving size 13.
  const size_t overwritten = std::min(count, bytes_.size() - position);
  if (overwritten > 0) std::memcpy(bytes_.data() + position, bytes, overwritten);
  bytes_.insert(bytes_.end(), bytes + overwritten, bytes + count);
  position_ += static_cast<int64_t>(count);
  return count;
}

void MemoryStream::Seek(int64_t position) {
  assert(position >= 0);
  position_ = position;
}

void MemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}

// The view points into the vector, so a later Write or Clear can invalidate it.
std::string_view MemoryStream::Text() const {
  return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
}

}  // namespace quorvex
