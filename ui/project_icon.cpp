#include "ui/project_icon.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <stdexcept>

#include "ui/text.h"

namespace quorvex::ui {
namespace {

constexpr int kIconSide = 32;
// IconData of this many bytes or fewer stands for the default icon.
constexpr size_t kMostBytesOfNoIcon = 50;

bool Covers32(const QImage& picture) {
  return picture.width() >= kIconSide && picture.height() >= kIconSide;
}

qint64 Area(const QImage& picture) { return qint64{picture.width()} * picture.height(); }

// Whether `candidate` gives a better 32×32 picture than `chosen`: shrinking
// the nearest larger picture beats enlarging a smaller one, and of two the
// same size the one with more colours wins.
bool BetterFor32(const QImage& candidate, const QImage& chosen) {
  if (Covers32(candidate) != Covers32(chosen)) return Covers32(candidate);
  if (Area(candidate) != Area(chosen)) {
    return Covers32(candidate) ? Area(candidate) < Area(chosen) : Area(candidate) > Area(chosen);
  }
  return candidate.depth() > chosen.depth();
}

// The picture of `reader` best for 32×32 (an icon file may hold several); a
// null picture when it holds none that can be read.
QImage BestPicture(QImageReader& reader) {
  QImage best = reader.read();
  if (best.isNull()) return best;
  for (int index = 1; index < reader.imageCount() && reader.jumpToImage(index); ++index) {
    const QImage picture = reader.read();
    if (!picture.isNull() && BetterFor32(picture, best)) best = picture;
  }
  return best;
}

// `picture` scaled smoothly into 32×32 with its proportions, centred on a
// transparent square.
QImage AtIconSize(const QImage& picture) {
  const QSize fitted =
      picture.size().scaled(kIconSide, kIconSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  const QImage scaled = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage icon(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.drawImage((kIconSide - scaled.width()) / 2, (kIconSide - scaled.height()) / 2, scaled);
  return icon;
}

}  // namespace

std::vector<uint8_t> IconFileBytes(const std::string& path) {
  QImageReader reader(ToQString(path));
  const QImage picture = BestPicture(reader);
  if (picture.isNull()) {
    throw std::runtime_error("Cannot read an icon from " + path + ": " +
                             FromQString(reader.errorString()));
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "ico");
  if (!writer.write(AtIconSize(picture).convertToFormat(QImage::Format_ARGB32))) {
    throw std::runtime_error("Cannot make an icon of " + path + ": " +
                             FromQString(writer.errorString()));
  }
  const QByteArray& bytes = buffer.data();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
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
  const QImage picture = BestPicture(reader);
  return picture.isNull() ? fallback : AtIconSize(picture);
}

}  // namespace quorvex::ui
