#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorvex {

using ByteSink = std::function<void(std::span<const uint8_t>)>;

// A raw deflate stream (no zlib header or trailer, 32 KiB window) at one level
// from 1 to 9. Not copyable; the zlib state lives as long as the object.
class Deflater {
 public:
  static constexpr size_t kOutputBlock = 4 * 1024;

  // Throws std::bad_alloc when zlib cannot get its memory.
  explicit Deflater(int level);
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater();

  // Compresses `input`, handing every finished block of output to `sink`.
  // Pass finish=true with the last input (possibly empty) to end the stream.
  void Deflate(std::span<const uint8_t> input, bool finish, const ByteSink& sink);

  // Ready for a new stream at the same level.
  void Reset();

 private:
  z_stream stream_{};
  std::vector<uint8_t> output_;
};

}  // namespace quorvex
