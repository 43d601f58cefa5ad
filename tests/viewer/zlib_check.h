#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/deflater.h"

// zlib on the tests' side: deflated data and CRCs to build entries from, and
// gzip members unpacked the way a browser would.
namespace quorvex::testing {

inline std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// `text` as a raw deflate stream.
inline std::vector<uint8_t> RawDeflate(std::string_view text) {
  Deflater deflater(9);
  std::vector<uint8_t> out;
  deflater.Deflate(BytesOf(text), true, [&](std::span<const uint8_t> block) {
    out.insert(out.end(), block.begin(), block.end());
  });
  return out;
}

inline uint32_t CrcOf(std::string_view text) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Inflates a gzip member with zlib (which checks the trailer's CRC and size);
// none when zlib rejects it or bytes follow its end.
inline std::optional<std::string> Gunzip(std::span<const uint8_t> member) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = const_cast<Bytef*>(member.data());
  stream.avail_in = static_cast<uInt>(member.size());
  std::string out;
  int status = Z_OK;
  char buffer[4096];
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? std::optional(out) : std::nullopt;
}

inline std::optional<std::string> Gunzip(std::string_view member) {
  return Gunzip(BytesOf(member));
}

}  // namespace quorvex::testing
