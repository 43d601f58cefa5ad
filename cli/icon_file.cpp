#include "cli/icon_file.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "archive/byte_order.h"

namespace quorvex {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// An icon file's head: reserved 0, type 1 (icon), the number of pictures.
constexpr size_t kIconHeadSize = 6;
// A picture's directory entry: width, height, colours, reserved, planes,
// bits per pixel, the picture's size and its offset in the file.
constexpr size_t kIconEntrySize = 16;

bool IsPng(const std::string& bytes) { return bytes.starts_with(kPngSignature); }

// Why `bytes` are not an icon file whose every picture lies inside it; ""
// when they are.
std::string IconFileProblem(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kIconHeadSize || GetU16(&bytes[0]) != 0 || GetU16(&bytes[2]) != 1) {
    return "is neither an icon file (.ico) nor a PNG picture";
  }
  const size_t pictures = GetU16(&bytes[4]);
  const size_t directory_end = kIconHeadSize + kIconEntrySize * pictures;
  if (pictures == 0) return "is an icon file without a picture";
  if (directory_end > bytes.size()) return "is a damaged icon file: its directory is cut short";
  for (size_t i = 0; i < pictures; ++i) {
    const size_t entry = kIconHeadSize + kIconEntrySize * i;
    const uint64_t size = GetU32(&bytes[entry + 8]);
    const uint64_t offset = GetU32(&bytes[entry + 12]);
    if (size == 0 || offset < directory_end || offset + size > bytes.size()) {
      return "is a damaged icon file: picture " + std::to_string(i + 1) + " lies outside it";
    }
  }
  return "";
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The side of a picture as an icon's directory entry gives it: 0 stands for
// 256 pixels or more.
uint8_t EntrySide(uint32_t pixels) { return pixels >= 256 ? 0 : static_cast<uint8_t>(pixels); }

// `png` as the one picture of an icon file. Its directory entry takes the
// picture's size from the header every PNG begins with (IHDR, whose width
// and height follow the signature and the chunk's length and type).
std::vector<uint8_t> IconOfPng(const std::string& name, const std::string& png) {
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 8;
  if (png.size() < kHeaderEnd || png.compare(12, 4, "IHDR") != 0) {
    throw std::runtime_error(name + " is a damaged PNG picture: its header is missing");
  }
  const uint32_t width = BigEndian32(png, 16);
  const uint32_t height = BigEndian32(png, 20);
  if (width == 0 || height == 0) {
    throw std::runtime_error(name + " is a damaged PNG picture: it has no pixels");
  }
  constexpr size_t kPictureOffset = kIconHeadSize + kIconEntrySize;
  std::vector<uint8_t> icon(kPictureOffset + png.size());
  PutU16(&icon[2], 1);
  PutU16(&icon[4], 1);
  icon[6] = EntrySide(width);
  icon[7] = EntrySide(height);
  PutU16(&icon[10], 1);   // planes
  PutU16(&icon[12], 32);  // bits per pixel
  PutU32(&icon[14], static_cast<uint32_t>(png.size()));
  PutU32(&icon[18], static_cast<uint32_t>(kPictureOffset));
  std::copy(png.begin(), png.end(), icon.begin() + kPictureOffset);
  return icon;
}

}  // namespace

std::vector<uint8_t> ProjectIconFile(const std::string& name, const std::string& bytes) {
  if (IsPng(bytes)) return IconOfPng(name, bytes);
  std::vector<uint8_t> icon(bytes.begin(), bytes.end());
  if (const std::string problem = IconFileProblem(icon); !problem.empty()) {
    throw std::runtime_error(name + " " + problem);
  }
  return icon;
}

}  // namespace quorvex
