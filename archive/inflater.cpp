/*
 * Runs compressed input through zlib and hands the output on in blocks from one reused buffer. A
 * stream may be spread over several Inflate calls, as zlib keeps its state between them.
 */
#include "archive/inflater.h"

#include "archive/zip_errors.h"

namespace quorvex {

Inflater::Inflater() : output_(kOutputBlock) {
  // Negative window bits make zlib expect raw deflate data.
  if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw EInflateOutOfMemory();
}

Inflater::~Inflater() { inflateEnd(&stream_); }

void Inflater::Reset() { inflateReset(&stream_); }

Inflater::Status Inflater::Inflate(std::span<const uint8_t> input, const ByteSink& sink) {
  stream_.next_in = const_cast<Bytef*>(input.data());
  stream_.avail_in = static_cast<uInt>(input.size());
  for (;;) {
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<uInt>(output_.size());
    const int result = inflate(&stream_, Z_NO_FLUSH);
    const size_t produced = output_.size() - stream_.avail_out;
    // Output made before an error is still delivered. The sink must use the bytes before it
    // returns, as the next turn overwrites them.
    if (produced > 0) sink(std::span(output_.data(), produced));
    switch (result) {
      case Z_STREAM_END:
        return Status::kEnd;
      case Z_OK:
        break;
      case Z_BUF_ERROR:  // no progress possible: the input is used up
        return Status::kNeedInput;
      case Z_MEM_ERROR:
        throw EInflateOutOfMemory();
      default:  // Z_DATA_ERROR, Z_NEED_DICT
        return Status::kBadData;
    }
    // A full output block may mean zlib holds more, so the loop goes on even without input.
    if (stream_.avail_in == 0 && stream_.avail_out != 0) return Status::kNeedInput;
  }
}

}  // namespace quorvex
