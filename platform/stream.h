#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvex {

// A seekable stream of bytes. Archives, their entries and settings lists all
// move through streams: a file on disk or a block of memory.
// Positions are byte offsets from the first byte. Not thread-safe.
class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  // Reads up to `count` bytes at the position and moves past them. Returns the
  // number read, which is smaller than `count` only at the end of the stream.
  virtual size_t Read(void* buffer, size_t count) = 0;

  // Writes `count` bytes at the position and moves past them. Returns the
  // number written, which is smaller than `count` only when there is no room.
  virtual size_t Write(const void* data, size_t count) = 0;

  virtual int64_t Position() const = 0;

  // REQUIRES: position >= 0. A position past the end reads nothing; writing
  // there fills the gap with zero bytes.
  virtual void Seek(int64_t position) = 0;

  virtual int64_t Size() const = 0;
};

}  // namespace quorvex
