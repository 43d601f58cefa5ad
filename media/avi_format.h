#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The animation model and the RIFF AVI constants shared by the reader and the
// writer. Only the subset a looping animation needs: one video stream of 8-bit
// paletted or 24-bit DIBs, uncompressed or RLE8.
namespace quorvex {

// One picture: width * height pixels, top row first, each 0x00RRGGBB. The
// reader leaves the top byte zero; the writer ignores it.
struct AviFrame {
  std::vector<uint32_t> pixels;
};

struct AviAnimation {
  int width = 0;
  int height = 0;
  int64_t microseconds_per_frame = 0;
  std::vector<AviFrame> frames;
};

namespace avi {

// Dimensions past this are refused by both sides.
inline constexpr int kMaxDimension = 4096;

constexpr uint32_t FourCc(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24);
}

inline constexpr uint32_t kRiff = FourCc("RIFF");
inline constexpr uint32_t kList = FourCc("LIST");
inline constexpr uint32_t kAvi = FourCc("AVI ");
inline constexpr uint32_t kHdrl = FourCc("hdrl");
inline constexpr uint32_t kAvih = FourCc("avih");
inline constexpr uint32_t kStrl = FourCc("strl");
inline constexpr uint32_t kStrh = FourCc("strh");
inline constexpr uint32_t kStrf = FourCc("strf");
inline constexpr uint32_t kVids = FourCc("vids");
inline constexpr uint32_t kMovi = FourCc("movi");
inline constexpr uint32_t kRec = FourCc("rec ");
inline constexpr uint32_t kIdx1 = FourCc("idx1");
inline constexpr uint32_t kUncompressedFrame = FourCc("00db");
inline constexpr uint32_t kCompressedFrame = FourCc("00dc");

// Sizes of the fixed records (chunk bodies) this code reads or writes.
inline constexpr size_t kChunkHeaderSize = 8;
inline constexpr size_t kMainHeaderSize = 56;    // avih
inline constexpr size_t kBitmapHeaderSize = 40;  // BITMAPINFOHEADER

inline constexpr uint32_t kHasIndex = 0x10;  // avih flags: AVIF_HASINDEX
inline constexpr uint32_t kKeyFrame = 0x10;  // idx1 flags: AVIIF_KEYFRAME

inline constexpr uint32_t kCompressionRgb = 0;   // BI_RGB
inline constexpr uint32_t kCompressionRle8 = 1;  // BI_RLE8

// Escape codes that follow a zero count in RLE8 data.
inline constexpr uint8_t kRleEndOfLine = 0;
inline constexpr uint8_t kRleEndOfBitmap = 1;
inline constexpr uint8_t kRleDelta = 2;

// Bytes in one DIB row of `width` pixels: rows are padded to 4 bytes.
inline constexpr size_t RowStride(int width, int bits_per_pixel) {
  return (static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel) + 31) / 32 * 4;
}

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void PutLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace avi
}  // namespace quorvex
