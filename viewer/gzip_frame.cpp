/*
 * Makes the header and trailer that turn raw deflate data into a gzip member.
 */
#include "viewer/gzip_frame.h"

#include "archive/byte_order.h"

namespace quorvex::viewer {

const std::array<uint8_t, kGzipHeaderSize>& GzipHeader() {
  // ID1 ID2, CM = 8 (deflate), FLG = 0, MTIME = 0, XFL = 0, OS = 255.
  static constexpr std::array<uint8_t, kGzipHeaderSize> kHeader = {0x1F, 0x8B, 8, 0, 0,
                                                                   0,    0,    0, 0, 0xFF};
  return kHeader;
}

std::array<uint8_t, kGzipTrailerSize> GzipTrailer(uint32_t crc, uint64_t size) {
  std::array<uint8_t, kGzipTrailerSize> trailer{};
  PutU32(trailer.data(), crc);
  // The cast keeps the low 32 bits, as the format's size field requires: 4294967301 bytes are
  // recorded as 5.
  PutU32(trailer.data() + 4, static_cast<uint32_t>(size));
  return trailer;
}

}  // namespace quorvex::viewer
