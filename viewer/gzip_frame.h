#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A deflated entry sent as a gzip member without recompressing: the gzip
// header, the entry's raw deflate data as stored, then the trailer.
namespace quorvex::viewer {

inline constexpr size_t kGzipHeaderSize = 10;
inline constexpr size_t kGzipTrailerSize = 8;

// The fixed header: deflate, no flags, no time, unknown system.
const std::array<uint8_t, kGzipHeaderSize>& GzipHeader();

// The trailer: the CRC-32 and the size modulo 2^32 of the uncompressed data,
// little-endian.
std::array<uint8_t, kGzipTrailerSize> GzipTrailer(uint32_t crc, uint64_t size);

}  // namespace quorvex::viewer
