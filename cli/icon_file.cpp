#include "cli/icon_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <stdexcept>
#include <string_view>

#include "app/icon_picture.h"
#include "archive/byte_order.h"

namespace quorvex {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// An icon file's head: reserved 0, type 1 (icon), the number of pictures.
constexpr size_t kIconHeadSize = 6;
// A picture's directory entry: width, height, colours, reserved, planes,
// bits per pixel, the picture's size and its offset in the file.
constexpr size_t kIconEntrySize = 16;

bool IsPng(std::string_view bytes) { return bytes.starts_with(kPngSignature); }

// Why `bytes` are not an icon file whose every picture lies inside it; ""
// when they are.
std::string IconFileProblem(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < kIconHeadSize || GetU16(&data[0]) != 0 || GetU16(&data[2]) != 1) {
    return "is neither an icon file (.ico) nor a PNG picture";
  }
  const size_t pictures = GetU16(&data[4]);
  const size_t directory_end = kIconHeadSize + kIconEntrySize * pictures;
  if (pictures == 0) return "is an icon file without a picture";
  if (directory_end > bytes.size()) return "is a damaged icon file: its directory is cut short";
  for (size_t i = 0; i < pictures; ++i) {
    const size_t entry = kIconHeadSize + kIconEntrySize * i;
    const uint64_t size = GetU32(&data[entry + 8]);
    const uint64_t offset = GetU32(&data[entry + 12]);
    if (size == 0 || offset < directory_end || offset + size > bytes.size()) {
      return "is a damaged icon file: picture " + std::to_string(i + 1) + " lies outside it";
    }
  }
  return "";
}

// Whether a picture of the icon file `bytes` (whose pictures all lie inside
// it) is a PNG picture rather than a bitmap.
bool HoldsPngPictures(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t pictures = GetU16(&data[4]);
  for (size_t i = 0; i < pictures; ++i) {
    const size_t offset = GetU32(&data[kIconHeadSize + kIconEntrySize * i + 12]);
    if (IsPng(bytes.substr(offset))) return true;
  }
  return false;
}

// A 32×32 icon file of bitmaps made of the picture `bytes` in `format`.
std::vector<uint8_t> MadeIcon(const std::string& name, const std::string& bytes,
                              const char* format) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  return IconFileOf(reader, name);
}

}  // namespace

ProjectIcon ProjectIconFile(const std::string& name, const std::string& bytes) {
  if (IsPng(bytes)) return {MadeIcon(name, bytes, "png"), true};
  if (const std::string problem = IconFileProblem(bytes); !problem.empty()) {
    throw std::runtime_error(name + " " + problem);
  }
  if (HoldsPngPictures(bytes)) return {MadeIcon(name, bytes, "ico"), true};
  return {std::vector<uint8_t>(bytes.begin(), bytes.end()), false};
}

}  // namespace quorvex
