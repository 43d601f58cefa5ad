#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/stream.h"

namespace quorvex {

// An extraction target that passes what is written to it on to a std::ostream
// (standard output) in blocks of kBlockBytes, so an entry of any size takes
// bounded memory. The last block written is held until it fills or Flush is
// called; Discard drops it, so a failed entry smaller than one block leaves
// the output untouched. Reading gives nothing; Seek can go back only within
// the block held. A Write the ostream refuses returns 0.
class OstreamTarget final : public Stream {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;

  explicit OstreamTarget(std::ostream& out);

  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* data, size_t count) override;
  int64_t Position() const override { return passed_ + static_cast<int64_t>(held_.size()); }
  // Throws std::logic_error for a position before the block held.
  void Seek(int64_t position) override;
  int64_t Size() const override { return Position(); }

  // Passes the held block on and flushes the ostream; false when it failed.
  bool Flush();
  void Discard() { held_.clear(); }

 private:
  bool Pass();

  std::ostream& out_;
  std::vector<char> held_;
  int64_t passed_ = 0;  // bytes handed to `out_`
};

}  // namespace quorvex
