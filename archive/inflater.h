#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>
#include <vector>

#include "archive/deflater.h"

namespace quorvex {

// A raw inflate stream (no zlib header or trailer, 32 KiB window). Not
// copyable; the zlib state lives as long as the object.
class Inflater {
 public:
  // Large output blocks let zlib resolve back-references in place.
  static constexpr size_t kOutputBlock = 256 * 1024;

  enum class Status {
    kNeedInput,  // all input was used and the stream goes on
    kEnd,        // the stream ended; input after its end is left unused
    kBadData,    // the input is not a valid deflate stream
  };

  // Throws EInflateOutOfMemory, a std::bad_alloc, when zlib cannot get its
  // memory.
  Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater();

  // Inflates `input`, handing every block of output (at most kOutputBlock
  // bytes) to `sink`. After kEnd or kBadData, call Reset() before the next
  // stream.
  Status Inflate(std::span<const uint8_t> input, const ByteSink& sink);

  void Reset();

 private:
  z_stream stream_{};
  std::vector<uint8_t> output_;
};

}  // namespace quorvex
