/*
 * Drives zlib's streaming compressor through one output block that is reused each round, so a sink
 * must copy the bytes it wants to keep.
 */
#include "archive/deflater.h"

#include <cassert>
#include <new>

namespace quorvex {

Deflater::Deflater(int level) : output_(kOutputBlock) {
  assert(level >= 1 && level <= 9);
  // The negative window size is how zlib is asked for a raw stream.
  if (deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
}

Deflater::~Deflater() { deflateEnd(&stream_); }

void Deflater::Reset() { deflateReset(&stream_); }

void Deflater::Deflate(std::span<const uint8_t> input, bool finish, const ByteSink& sink) {
  stream_.next_in = const_cast<Bytef*>(input.data());
  stream_.avail_in = static_cast<uInt>(input.size());
  const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
  for (;;) {
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<uInt>(output_.size());
    const int result = deflate(&stream_, flush);
    assert(result != Z_STREAM_ERROR);
    const size_t produced = output_.size() - stream_.avail_out;
    if (produced > 0) sink(std::span(output_.data(), produced));
    // When not finishing, room left in the block means that the input is used up. A block filled
    // exactly may hide more output, so another round follows; if that finds nothing, zlib's
    // Z_BUF_ERROR is harmless.
    if (finish ? result == Z_STREAM_END : stream_.avail_out != 0) break;
  }
}

}  // namespace quorvex
