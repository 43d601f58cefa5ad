/*
 * Turns an animation held in memory into the bytes of a RIFF AVI file with one video stream. The
 * input is checked first, then all frames are encoded as 24-bit rows, palette indices or RLE8,
 * because the headers need the largest frame's size and the palette before any frame is written.
 * RiffBuilder then lays down the header lists, the frame list and the index in that order,
 * patching each size once its chunk is complete. Input that cannot be represented throws
 * std::invalid_argument, and nothing is returned.
 */
#include "media/avi_writer.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>
#include <stdexcept>
#include <unordered_map>

namespace quorvex {
namespace {

using avi::AppendLe16;
using avi::AppendLe32;

constexpr uint32_t kRgbMask = 0x00FFFFFF;
// Run lengths are stored in a single byte, so 300 equal pixels become a run of 255 and one of 45.
constexpr size_t kMaxRun = 255;

// The encoders below index pixels without bounds checks and the header code divides by the frame
// time, so this has to run before them.
void Validate(const AviAnimation& animation) {
  if (animation.width < 1 || animation.width > avi::kMaxDimension || animation.height < 1 ||
      animation.height > avi::kMaxDimension) {
    throw std::invalid_argument("AVI dimensions must be between 1 and 4096");
  }
  if (animation.frames.empty()) throw std::invalid_argument("AVI needs at least one frame");
  const size_t area = static_cast<size_t>(animation.width) * static_cast<size_t>(animation.height);
  for (const AviFrame& frame : animation.frames) {
    if (frame.pixels.size() != area) {
      throw std::invalid_argument("AVI frame does not hold width * height pixels");
    }
  }
  // The lower bound keeps the data rate division from dividing by zero; the upper one lets the
  // headers narrow the time to 32 bits without loss.
  if (animation.microseconds_per_frame < 1 ||
      animation.microseconds_per_frame > std::numeric_limits<uint32_t>::max()) {
    throw std::invalid_argument("AVI frame time out of range");
  }
}

// The frames' colours in order of first use, and each frame as palette indices.
struct Paletted {
  // Entries are 0x00RRGGBB, at most 256 of them, and an index in any frame points into this one
  // list.
  std::vector<uint32_t> palette;
  std::vector<std::vector<uint8_t>> frames;
};

// The stream format carries a single palette, so colours are gathered over all frames together:
// two frames of 200 colours each fit only if they share at least 144.
Paletted ToPalette(const AviAnimation& animation) {
  Paletted result;
  std::unordered_map<uint32_t, uint8_t> index_of;
  for (const AviFrame& frame : animation.frames) {
    std::vector<uint8_t>& indices = result.frames.emplace_back();
    indices.reserve(frame.pixels.size());
    for (const uint32_t pixel : frame.pixels) {
      // The top byte is dropped before the lookup, otherwise pixels of the same colour could take
      // up several entries.
      const uint32_t colour = pixel & kRgbMask;
      auto found = index_of.find(colour);
      if (found == index_of.end()) {
        // Checked before adding, so the index given out is at most 255 and fits its byte; the
        // 257th distinct colour throws.
        if (result.palette.size() == 256) {
          throw std::invalid_argument("AVI frames use more than 256 colours; a palette holds 256");
        }
        found = index_of.emplace(colour, static_cast<uint8_t>(result.palette.size())).first;
        result.palette.push_back(colour);
      }
      indices.push_back(found->second);
    }
  }
  return result;
}

// DIB lines are stored bottom-up: line 0 is the picture's last row.
size_t RowOfLine(const AviAnimation& animation, int line) {
  return static_cast<size_t>(animation.height - 1 - line) * static_cast<size_t>(animation.width);
}

// Each pixel is written as blue, green, red, the byte order of a 24-bit DIB.
std::vector<uint8_t> EncodeRgb24(const AviAnimation& animation, const AviFrame& frame) {
  std::vector<uint8_t> out;
  const size_t stride = avi::RowStride(animation.width, 24);
  out.reserve(stride * static_cast<size_t>(animation.height));
  for (int line = 0; line < animation.height; ++line) {
    const size_t start = out.size();
    const uint32_t* row = frame.pixels.data() + RowOfLine(animation, line);
    for (int x = 0; x < animation.width; ++x) {
      out.push_back(static_cast<uint8_t>(row[x]));
      out.push_back(static_cast<uint8_t>(row[x] >> 8));
      out.push_back(static_cast<uint8_t>(row[x] >> 16));
    }
    // Pads the row with zeros to its stride: 3 pixels make 9 bytes, which grow to 12.
    out.resize(start + stride, 0);
  }
  return out;
}

std::vector<uint8_t> EncodePaletted8(const AviAnimation& animation,
                                     const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> out;
  const size_t stride = avi::RowStride(animation.width, 8);
  for (int line = 0; line < animation.height; ++line) {
    const auto row = indices.begin() + static_cast<std::ptrdiff_t>(RowOfLine(animation, line));
    const size_t start = out.size();
    out.insert(out.end(), row, row + animation.width);
    out.resize(start + stride, 0);
  }
  return out;
}

// One line as encoded runs of equal pixels and absolute runs of three or more
// differing ones (shorter absolute runs would read as escape codes).
void EncodeRle8Line(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < row.size()) {
    // Counts the equal pixels starting at i, including the first, and stops at the row's end or
    // the longest run a byte can hold.
    size_t run = 1;
    while (i + run < row.size() && run < kMaxRun && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.insert(out.end(), {static_cast<uint8_t>(run), row[i]});
      i += run;
      continue;
    }
    // Here the pixel at i differs from its successor or is the last one, so end moves on at least
    // once and the outer loop cannot stall. In 1 2 3 4 4 it stops at the first 4, giving 0 3 1 2 3
    // and a pad byte, then 2 4.
    size_t end = i;  // Differing pixels up to where two equal ones begin.
    while (end < row.size() && end - i < kMaxRun &&
           !(end + 1 < row.size() && row[end] == row[end + 1])) {
      ++end;
    }
    const size_t length = end - i;
    if (length >= 3) {
      out.insert(out.end(), {0, static_cast<uint8_t>(length)});
      out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                 row.begin() + static_cast<std::ptrdiff_t>(end));
      // The pad byte keeps the data aligned to 16-bit words and is not counted in the length; a
      // decoder skips it.
      if (length % 2 != 0) out.push_back(0);
    } else {
      // One or two leftover pixels become runs of count one: 5 6 8 8 gives 1 5, 1 6, 2 8.
      for (size_t k = i; k < end; ++k) out.insert(out.end(), {1, row[k]});
    }
    i = end;
  }
}

std::vector<uint8_t> EncodeRle8(const AviAnimation& animation,
                                const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> out;
  const size_t width = static_cast<size_t>(animation.width);
  for (int line = 0; line < animation.height; ++line) {
    // End-of-line codes go between lines only; the last line is closed by the end-of-bitmap code
    // after the loop.
    if (line > 0) out.insert(out.end(), {0, avi::kRleEndOfLine});
    // Each line is encoded from its own slice, so no run can cross into the next row.
    EncodeRle8Line(std::span(indices).subspan(RowOfLine(animation, line), width), out);
  }
  out.insert(out.end(), {0, avi::kRleEndOfBitmap});
  return out;
}

// Appends RIFF chunks; sizes are filled in when a chunk ends.
class RiffBuilder {
 public:
  // Returns the handle to pass to End.
  size_t Begin(uint32_t id) {
    // The handle is the offset where the body starts, and the zero just before it is the size that
    // End fills in. An offset stays valid when the vector reallocates, where a pointer would not.
    AppendLe32(bytes_, id);
    AppendLe32(bytes_, 0);
    return bytes_.size();
  }
  // The type is written after the handle is taken, so it counts towards the list's size. Nested
  // lists must be ended innermost first.
  size_t BeginList(uint32_t id, uint32_t type) {
    const size_t handle = Begin(id);
    AppendLe32(bytes_, type);
    return handle;
  }
  void End(size_t handle) {
    // The size is taken before padding, so a chunk's own pad byte is left out of it but counts in
    // the enclosing list: a 5-byte body records 5 and occupies 14 bytes with its header.
    const size_t size = bytes_.size() - handle;
    avi::PutLe32(bytes_.data() + handle - 4, static_cast<uint32_t>(size));
    if (size % 2 != 0) bytes_.push_back(0);
  }
  void Chunk(uint32_t id, std::span<const uint8_t> body) {
    const size_t handle = Begin(id);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    End(handle);
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// What the two headers and the frame chunks must agree on, settled by WriteAvi before anything is
// appended.
struct StreamInfo {
  uint32_t compression;
  int bits_per_pixel;
  uint32_t frame_id;
  // Empty for 24-bit frames.
  std::vector<uint32_t> palette;
  uint32_t largest_frame;
};

void AppendMainHeader(const AviAnimation& animation, const StreamInfo& info, RiffBuilder& riff) {
  const uint32_t microseconds = static_cast<uint32_t>(animation.microseconds_per_frame);
  // Peak data rate, as if every frame were the largest: 3000 bytes at 40000 microseconds give
  // 75000. The product needs 64 bits, since it passes 32 bits from 4295 bytes on, and the quotient
  // is capped when stored.
  const uint64_t bytes_per_second = uint64_t{info.largest_frame} * 1000000 / microseconds;
  std::vector<uint8_t> body;
  AppendLe32(body, microseconds);
  AppendLe32(body, static_cast<uint32_t>(
                       std::min<uint64_t>(bytes_per_second, std::numeric_limits<uint32_t>::max())));
  AppendLe32(body, 0);  // Padding granularity.
  AppendLe32(body, avi::kHasIndex);
  AppendLe32(body, static_cast<uint32_t>(animation.frames.size()));
  AppendLe32(body, 0);  // Initial frames.
  AppendLe32(body, 1);  // Streams.
  AppendLe32(body, info.largest_frame);
  AppendLe32(body, static_cast<uint32_t>(animation.width));
  AppendLe32(body, static_cast<uint32_t>(animation.height));
  body.resize(avi::kMainHeaderSize, 0);  // Reserved.
  riff.Chunk(avi::kAvih, body);
}

void AppendStreamList(const AviAnimation& animation, const StreamInfo& info, RiffBuilder& riff) {
  const size_t list = riff.BeginList(avi::kList, avi::kStrl);
  const uint32_t microseconds = static_cast<uint32_t>(animation.microseconds_per_frame);
  // Reduces the frame time to lowest terms: 40000 microseconds become scale 1 and rate 25, while
  // 33333 shares no factor with a million and stays 33333 over 1000000.
  const uint32_t divisor = std::gcd(microseconds, uint32_t{1000000});
  std::vector<uint8_t> header;
  AppendLe32(header, avi::kVids);
  AppendLe32(header, info.compression);        // Handler.
  AppendLe32(header, 0);                       // Flags.
  AppendLe16(header, 0);                       // Priority.
  AppendLe16(header, 0);                       // Language.
  AppendLe32(header, 0);                       // Initial frames.
  AppendLe32(header, microseconds / divisor);  // Scale.
  AppendLe32(header, 1000000 / divisor);       // Rate: frames per second = rate / scale.
  AppendLe32(header, 0);                       // Start.
  AppendLe32(header, static_cast<uint32_t>(animation.frames.size()));
  AppendLe32(header, info.largest_frame);
  AppendLe32(header, 0xFFFFFFFF);  // Quality: default.
  AppendLe32(header, 0);           // Sample size: varies.
  AppendLe16(header, 0);           // Frame rectangle.
  AppendLe16(header, 0);
  AppendLe16(header, static_cast<uint16_t>(animation.width));
  AppendLe16(header, static_cast<uint16_t>(animation.height));
  riff.Chunk(avi::kStrh, header);

  std::vector<uint8_t> format;
  AppendLe32(format, avi::kBitmapHeaderSize);
  AppendLe32(format, static_cast<uint32_t>(animation.width));
  AppendLe32(format, static_cast<uint32_t>(animation.height));  // Positive: bottom-up.
  AppendLe16(format, 1);                                        // Planes.
  AppendLe16(format, static_cast<uint16_t>(info.bits_per_pixel));
  AppendLe32(format, info.compression);
  const size_t image_size = info.compression == avi::kCompressionRgb
                                ? avi::RowStride(animation.width, info.bits_per_pixel) *
                                      static_cast<size_t>(animation.height)
                                : 0;
  AppendLe32(format, static_cast<uint32_t>(image_size));
  AppendLe32(format, 0);  // Pixels per metre, across.
  AppendLe32(format, 0);  // Pixels per metre, down.
  // Zero would mean a full 256 entries for 8-bit pixels, but a paletted animation has at least one
  // pixel and so at least one colour here.
  AppendLe32(format, static_cast<uint32_t>(info.palette.size()));
  AppendLe32(format, 0);  // Important colours: all.
  // Little-endian order turns 0x00RRGGBB into blue, green, red and a zero reserved byte, the
  // layout of a palette entry.
  for (const uint32_t colour : info.palette) AppendLe32(format, colour & kRgbMask);
  riff.Chunk(avi::kStrf, format);
  riff.End(list);
}

}  // namespace

std::vector<uint8_t> WriteAvi(const AviAnimation& animation, AviEncoding encoding) {
  Validate(animation);
  // Starts out as uncompressed 8-bit; the branches below change only what differs for the other
  // encodings.
  StreamInfo info{avi::kCompressionRgb, 8, avi::kUncompressedFrame, {}, 0};
  std::vector<std::vector<uint8_t>> frames;
  if (encoding == AviEncoding::kRgb24) {
    info.bits_per_pixel = 24;
    for (const AviFrame& frame : animation.frames) frames.push_back(EncodeRgb24(animation, frame));
  } else {
    Paletted paletted = ToPalette(animation);
    info.palette = std::move(paletted.palette);
    if (encoding == AviEncoding::kRle8) {
      info.compression = avi::kCompressionRle8;
      info.frame_id = avi::kCompressedFrame;
    }
    for (const std::vector<uint8_t>& indices : paletted.frames) {
      frames.push_back(encoding == AviEncoding::kRle8 ? EncodeRle8(animation, indices)
                                                      : EncodePaletted8(animation, indices));
    }
  }
  // Must finish before the headers are appended, as both store this size.
  for (const std::vector<uint8_t>& frame : frames) {
    info.largest_frame = std::max(info.largest_frame, static_cast<uint32_t>(frame.size()));
  }

  RiffBuilder riff;
  const size_t file = riff.BeginList(avi::kRiff, avi::kAvi);
  const size_t header_list = riff.BeginList(avi::kList, avi::kHdrl);
  AppendMainHeader(animation, info, riff);
  AppendStreamList(animation, info, riff);
  riff.End(header_list);

  const size_t movi = riff.BeginList(avi::kList, avi::kMovi);
  std::vector<uint8_t> index;
  // The index entry is built before its chunk is appended, while the end of the buffer is still
  // where that chunk will begin. The first offset is 4, just past the list type; after a 10-byte
  // frame the next is 22.
  for (const std::vector<uint8_t>& frame : frames) {
    AppendLe32(index, info.frame_id);
    // Every frame is marked as a key frame because all encoders, RLE8 included, write each pixel
    // and rely on no earlier frame.
    AppendLe32(index, avi::kKeyFrame);
    // Offsets count from the 'movi' type, where the list's body starts.
    AppendLe32(index, static_cast<uint32_t>(riff.Bytes().size() - movi));
    AppendLe32(index, static_cast<uint32_t>(frame.size()));
    riff.Chunk(info.frame_id, frame);
  }
  riff.End(movi);
  // The index follows the closed frame list but comes before the file's own End, so the RIFF size
  // covers it.
  riff.Chunk(avi::kIdx1, index);
  riff.End(file);
  return std::move(riff.Bytes());
}

}  // namespace quorvex
