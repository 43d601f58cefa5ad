#include "app/icon_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPainter>
#include <stdexcept>

namespace quorvex {
namespace {

bool Covers32(const QImage& picture) {
  return picture.width() >= kProjectIconSide && picture.height() >= kProjectIconSide;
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

}  // namespace

QImage BestIconPicture(QImageReader& reader) {
  QImage best = reader.read();
  if (best.isNull()) return best;
  for (int index = 1; index < reader.imageCount() && reader.jumpToImage(index); ++index) {
    const QImage picture = reader.read();
    if (!picture.isNull() && BetterFor32(picture, best)) best = picture;
  }
  return best;
}

QImage AtIconSize(const QImage& picture) {
  const QSize fitted = picture.size()
                           .scaled(kProjectIconSide, kProjectIconSide, Qt::KeepAspectRatio)
                           .expandedTo(QSize(1, 1));
  const QImage scaled = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage icon(kProjectIconSide, kProjectIconSide, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.drawImage((kProjectIconSide - scaled.width()) / 2,
                    (kProjectIconSide - scaled.height()) / 2, scaled);
  return icon;
}

std::vector<uint8_t> IconFileOf(QImageReader& reader, const std::string& name) {
  const QImage picture = BestIconPicture(reader);
  if (picture.isNull()) {
    throw std::runtime_error("Cannot read an icon from " + name + ": " +
                             reader.errorString().toStdString());
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "ico");
  if (!writer.write(AtIconSize(picture).convertToFormat(QImage::Format_ARGB32))) {
    throw std::runtime_error("Cannot make an icon of " + name + ": " +
                             writer.errorString().toStdString());
  }
  const QByteArray& bytes = buffer.data();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace quorvex
