#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace quorvex {

// A stream held in memory that grows as it is written.
class MemoryStream final : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::span<const uint8_t> bytes);
  explicit MemoryStream(std::string_view bytes);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* data, size_t count) override;
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override;
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }

  // Empties the stream and moves to position 0.
  void Clear();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::string_view Text() const;

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

}  // namespace quorvex
