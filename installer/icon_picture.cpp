/*
 * Picks the picture with the most pixels out of an icon file's bytes and returns it as a PNG file.
 * LargestIconPicture walks the directory and hands each entry's bytes to ReadPng or ReadBitmap,
 * chosen by the PNG signature. ReadPng passes the bytes on unchanged, while ReadBitmap unpacks
 * them to RGBA and has EncodePng write a new file. A picture that cannot be read is skipped, so
 * one bad entry does not spoil the others.
 */
#include "installer/icon_picture.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace quorvex::setup {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr uint32_t kMostSide = 256;

// Low byte first, as the icon directory and the bitmap header store their numbers. The casts to
// uint8_t keep a byte of 0x80 or more from spreading its sign into the upper bits. Nothing is
// checked here: the caller makes sure that the bytes exist.
uint32_t U16(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}
uint32_t U32(std::string_view bytes, size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}
// High byte first, the order of PNG numbers.
uint32_t B32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

void PutB32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xff);
}

// The length counts `data` alone, but the checksum covers the type as well, so the two are joined
// before crc32 runs.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutB32(png, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  PutB32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                          static_cast<uInt>(body.size()))));
}

// A picture read from the icon file.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string png;
};

// `rgba` (width * height pixels, top row first) as a PNG file.
std::optional<std::string> EncodePng(uint32_t width, uint32_t height,
                                     const std::vector<uint8_t>& rgba) {
  std::string raw;
  // Each row takes one filter byte more than its pixels: 32 by 32 pixels give 32 * (128 + 1) =
  // 4128 bytes.
  raw.reserve(static_cast<size_t>(height) * (width * 4 + 1));
  for (uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(&rgba[static_cast<size_t>(y) * width * 4]), width * 4);
  }
  // compressBound gives the worst case. compress2 then overwrites packed_size with the length it
  // really used, and the resize below cuts the unused tail off.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                9) != Z_OK) {
    return std::nullopt;
  }
  packed.resize(packed_size);
  std::string header;
  PutB32(header, width);
  PutB32(header, height);
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
  std::string png(kPngSignature);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

// A bitmap picture (BITMAPINFOHEADER, then the palette, the colour pixels
// and the transparency mask, rows bottom up) as RGBA, top row first.
std::optional<Picture> ReadBitmap(std::string_view bytes) {
  // 40 bytes cover the header fields read below. The header states its own size, and a longer one
  // is accepted because the palette is looked for after that size.
  if (bytes.size() < 40 || U32(bytes, 0) < 40) return std::nullopt;
  const size_t header_size = U32(bytes, 0);
  const int32_t signed_width = static_cast<int32_t>(U32(bytes, 4));
  const int32_t signed_height = static_cast<int32_t>(U32(bytes, 8));
  const uint32_t bits = U16(bytes, 14);
  const uint32_t compression = U32(bytes, 16);
  // The height counts the colour rows and the mask's.
  if (signed_width <= 0 || signed_height <= 0 || signed_height % 2 != 0) return std::nullopt;
  const uint32_t width = static_cast<uint32_t>(signed_width);
  // A stored height of 64 means 32 colour rows and 32 mask rows.
  const uint32_t height = static_cast<uint32_t>(signed_height) / 2;
  // Besides keeping to the promised size, the limit bounds the pixel buffer to 256 * 256 * 4 =
  // 262144 bytes, whatever the header claims.
  if (width > kMostSide || height > kMostSide || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  size_t colours = 0;
  if (bits <= 8) {
    colours = U32(bytes, 32);
    // Zero stands for a full palette, and a count too large for the depth is treated the same: 4
    // bits give 16 colours.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  }
  const size_t palette = header_size;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored in
  // 16.
  const size_t row = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  const size_t mask_row = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t pixels = palette + colours * 4;
  const size_t mask = pixels + row * height;
  // The colour rows must lie inside the picture; a missing mask means none.
  if (palette > bytes.size() || mask > bytes.size()) return std::nullopt;
  // A mask that is cut short counts as missing, so the mask loop below never reads past the end.
  const bool has_mask = mask + mask_row * height <= bytes.size();

  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  bool any_alpha = false;
  for (uint32_t y = 0; y < height; ++y) {
    // Stored bottom up: output row 0 comes from the last stored row, height - 1.
    const size_t source = pixels + static_cast<size_t>(height - 1 - y) * row;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      if (bits >= 24) {
        const size_t at = source + static_cast<size_t>(x) * (bits / 8);
        // Stored as blue, green, red; the output wants red first.
        out[0] = static_cast<uint8_t>(bytes[at + 2]);
        out[1] = static_cast<uint8_t>(bytes[at + 1]);
        out[2] = static_cast<uint8_t>(bytes[at]);
        out[3] = bits == 32 ? static_cast<uint8_t>(bytes[at + 3]) : 255;
        any_alpha = any_alpha || (bits == 32 && out[3] != 0);
      } else {
        const size_t bit = static_cast<size_t>(x) * bits;
        const uint8_t byte = static_cast<uint8_t>(bytes[source + bit / 8]);
        // The leftmost pixel sits in the highest bits. With 4 bits a pixel, x = 3 starts at bit
        // 12, which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
        const size_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // The palette may be shorter than the depth allows, and an index beyond it would take
        // colour pixels for palette entries.
        if (index >= colours) return std::nullopt;
        const size_t at = palette + index * 4;
        out[0] = static_cast<uint8_t>(bytes[at + 2]);
        out[1] = static_cast<uint8_t>(bytes[at + 1]);
        out[2] = static_cast<uint8_t>(bytes[at]);
        out[3] = 255;
      }
    }
  }
  // Without an alpha channel of its own, the mask tells which pixels show
  // (a set bit: transparent).
  if (bits != 32 || !any_alpha) {
    // This also replaces the alpha of a 32-bit picture whose alpha bytes are all zero, which would
    // otherwise be wholly invisible. Without a mask every pixel becomes opaque.
    for (uint32_t y = 0; y < height; ++y) {
      const size_t source = mask + static_cast<size_t>(height - 1 - y) * mask_row;
      for (uint32_t x = 0; x < width; ++x) {
        const bool clear =
            has_mask && (static_cast<uint8_t>(bytes[source + x / 8]) >> (7 - x % 8) & 1) != 0;
        rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] = clear ? 0 : 255;
      }
    }
  }
  std::optional<std::string> png = EncodePng(width, height, rgba);
  if (!png) return std::nullopt;
  return Picture{width, height, std::move(*png)};
}

// A stored PNG picture, as it is, with the size its header gives.
std::optional<Picture> ReadPng(std::string_view bytes) {
  // 24 bytes reach to the end of the height: signature 8, chunk length 4, "IHDR" 4, width 4,
  // height 4. The caller has already matched the signature.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  const uint32_t width = B32(bytes, 16);
  const uint32_t height = B32(bytes, 20);
  if (width == 0 || height == 0 || width > kMostSide || height > kMostSide) return std::nullopt;
  return Picture{width, height, std::string(bytes)};
}

}  // namespace

std::optional<std::string> LargestIconPicture(std::string_view ico) {
  if (ico.size() < 6 || U16(ico, 0) != 0 || U16(ico, 2) != 1) return std::nullopt;
  const size_t count = U16(ico, 4);
  std::optional<Picture> best;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    if (entry + 16 > ico.size()) break;  // the directory is cut short
    // Both are 64 bits wide so that offset + size cannot wrap round and pass the check below; each
    // may be as large as 4294967295.
    const uint64_t size = U32(ico, entry + 8);
    const uint64_t offset = U32(ico, entry + 12);
    if (size == 0 || offset + size > ico.size()) continue;  // lies outside the file
    const std::string_view data = ico.substr(offset, size);
    const std::optional<Picture> picture =
        data.starts_with(kPngSignature) ? ReadPng(data) : ReadBitmap(data);
    if (!picture) continue;
    // The sizes compared are those of the pictures themselves, not those in the directory. 48 by
    // 48 (2304) beats 32 by 32 (1024); of equal sizes the first stays, whatever its colour depth.
    if (!best ||
        uint64_t{picture->width} * picture->height > uint64_t{best->width} * best->height) {
      best = picture;
    }
  }
  if (!best) return std::nullopt;
  return std::move(best->png);
}

}  // namespace quorvex::setup
