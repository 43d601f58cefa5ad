/*
 * Buffers writes in one block in front of an ostream, so that recent bytes can still be taken
 * back.
 */
#include "cli/ostream_target.h"

#include <algorithm>
#include <stdexcept>

namespace quorvex {

OstreamTarget::OstreamTarget(std::ostream& out) : out_(out) { held_.reserve(kBlockBytes); }

size_t OstreamTarget::Write(const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  for (size_t left = count; left > 0;) {
    // A full block is passed on only when more bytes follow, so exactly 65536 bytes can still be
    // discarded.
    if (held_.size() == kBlockBytes && !Pass()) return 0;
    const size_t part = std::min(left, kBlockBytes - held_.size());
    held_.insert(held_.end(), bytes, bytes + part);
    bytes += part;
    left -= part;
  }
  return count;
}

void OstreamTarget::Seek(int64_t position) {
  // With 65536 bytes passed on and 100 held, positions 65536 to 65636 are allowed; going back
  // drops the held bytes after the position.
  if (position < passed_ || position > Position()) {
    throw std::logic_error("an output stream cannot go back past what it has passed on");
  }
  held_.resize(static_cast<size_t>(position - passed_));
}

bool OstreamTarget::Pass() {
  out_.write(held_.data(), static_cast<std::streamsize>(held_.size()));
  passed_ += static_cast<int64_t>(held_.size());
  held_.clear();
  return static_cast<bool>(out_);
}

bool OstreamTarget::Flush() { return Pass() && static_cast<bool>(out_.flush()); }

}  // namespace quorvex
