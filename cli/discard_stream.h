#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

namespace quorvex {

// A stream that accepts every byte written to it and keeps none: the target
// of an extraction that only checks the data.
class DiscardStream final : public Stream {
 public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t count) override {
    position_ += static_cast<int64_t>(count);
    size_ = std::max(size_, position_);
    return count;
  }
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override { position_ = position; }
  int64_t Size() const override { return size_; }

 private:
  int64_t position_ = 0;
  int64_t size_ = 0;
};

}  // namespace quorvex
