/*
 * Writes an animation as a PNG file held in memory. EncodeAnimatedPng lays down the signature and
 * the header, then for each frame its control chunk and its compressed pixels, and last the end
 * chunk. AppendChunk frames each piece with length and checksum, and the AppendBe helpers write
 * numbers with the high byte first, as PNG requires. The chunks that make it an animation appear
 * only when there is more than one frame.
 */
#include "viewer/animated_png.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace quorvex::viewer {
namespace {

void AppendBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendBe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Appends a chunk: length, type, data, CRC-32 of type and data.
void AppendChunk(std::vector<uint8_t>& png, std::string_view type,
                 const std::vector<uint8_t>& data) {
  AppendBe32(png, static_cast<uint32_t>(data.size()));
  // Kept as an offset, not a pointer, because the inserts below may move the buffer. The checksum
  // starts here, so it leaves out the length field.
  const size_t type_start = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0, png.data() + type_start, static_cast<uInt>(png.size() - type_start));
  AppendBe32(png, static_cast<uint32_t>(crc));
}

// The zlib stream of one frame's rows, each led by filter type 0.
std::vector<uint8_t> CompressedRows(const AviAnimation& animation, const AviFrame& frame) {
  std::vector<uint8_t> raw;
  // One filter byte and three colour bytes per pixel in each row: a 2 by 1 frame takes 1 * (1 + 3
  // * 2) = 7 bytes.
  raw.reserve(static_cast<size_t>(animation.height) * (1 + 3 * animation.width));
  for (int y = 0; y < animation.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < animation.width; ++x) {
      const uint32_t pixel = frame.pixels[static_cast<size_t>(y * animation.width + x)];
      // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xFF8000 gives FF 80 00. The
      // top byte is not written.
      raw.push_back(static_cast<uint8_t>(pixel >> 16));
      raw.push_back(static_cast<uint8_t>(pixel >> 8));
      raw.push_back(static_cast<uint8_t>(pixel));
    }
  }
  // The bound is the worst case for this size, so the buffer cannot be too small. compress2 then
  // replaces length with the size really used, and the resize below cuts off the rest.
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> compressed(length);
  if (compress2(compressed.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    throw std::runtime_error("cannot compress the animation");
  }
  compressed.resize(length);
  return compressed;
}

}  // namespace

std::vector<uint8_t> EncodeAnimatedPng(const AviAnimation& animation) {
  static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto width = static_cast<uint32_t>(animation.width);
  const auto height = static_cast<uint32_t>(animation.height);
  const auto frame_count = static_cast<uint32_t>(animation.frames.size());
  const bool animated = frame_count > 1;
  std::vector<uint8_t> png(std::begin(kSignature), std::end(kSignature));

  std::vector<uint8_t> header;
  AppendBe32(header, width);
  AppendBe32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  AppendChunk(png, "IHDR", header);

  if (animated) {
    std::vector<uint8_t> control;
    AppendBe32(control, frame_count);
    AppendBe32(control, 0);  // loop for ever
    AppendChunk(png, "acTL", control);
  }
  // Frame delay as a fraction of a second: microseconds over 10^6, kept to
  // 16 bits by working in milliseconds, at least 10 ms.
  const int64_t milliseconds =
      std::clamp<int64_t>(animation.microseconds_per_frame / 1000, 10, 65535);
  // One count runs through the fcTL and fdAT chunks together, while IDAT carries no number. Three
  // frames give fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4; a gap or a repeat makes the
  // animation invalid.
  uint32_t sequence = 0;
  for (uint32_t i = 0; i < frame_count; ++i) {
    if (animated) {
      std::vector<uint8_t> frame_control;
      AppendBe32(frame_control, sequence++);
      AppendBe32(frame_control, width);
      AppendBe32(frame_control, height);
      AppendBe32(frame_control, 0);  // x offset
      AppendBe32(frame_control, 0);  // y offset
      // Thousandths of a second: 66,666 microseconds give 66 over 1000, and 5,000 are raised to
      // 10. The clamp above makes the cast lossless.
      AppendBe16(frame_control, static_cast<uint16_t>(milliseconds));
      AppendBe16(frame_control, 1000);
      frame_control.push_back(0);  // dispose: none
      frame_control.push_back(0);  // blend: source
      AppendChunk(png, "fcTL", frame_control);
    }
    std::vector<uint8_t> rows = CompressedRows(animation, animation.frames[i]);
    // The first frame goes into IDAT, so a viewer that knows nothing of animation still shows it
    // as a plain picture.
    if (i == 0) {
      AppendChunk(png, "IDAT", rows);
    } else {
      std::vector<uint8_t> frame_data;
      AppendBe32(frame_data, sequence++);
      frame_data.insert(frame_data.end(), rows.begin(), rows.end());
      AppendChunk(png, "fdAT", frame_data);
    }
  }
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace quorvex::viewer
