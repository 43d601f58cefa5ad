#include "ui/project_icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "app/icon_picture.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

// IconData of this many bytes or fewer stands for the default icon.
constexpr size_t kMostBytesOfNoIcon = 50;

}  // namespace

std::vector<uint8_t> IconFileBytes(const std::string& path) {
  QImageReader reader(ToQString(path));
  return IconFileOf(reader, path);
}

QImage ProjectIconImage(const std::vector<uint8_t>& icon_data, const QImage& fallback) {
  if (icon_data.size() <= kMostBytesOfNoIcon) return fallback;
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(icon_data.data()),
                                             static_cast<qsizetype>(icon_data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  // Bytes that are some other kind of picture are no icon.
  reader.setAutoDetectImageFormat(false);
  const QImage picture = BestIconPicture(reader);
  return picture.isNull() ? fallback : AtIconSize(picture);
}

}  // namespace quorvex::ui
