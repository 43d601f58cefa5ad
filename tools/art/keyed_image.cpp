/*
 * Turns drawings with soft edges into opaque pictures that use magenta for transparency. Both
 * functions check their input, then go through it row by row, choosing magenta or a blended pixel;
 * they differ in the threshold and in what lies beneath. Over does the blending, and NotMagenta
 * then keeps a blended pixel from reading as transparent.
 */
#include "tools/art/keyed_image.h"

#include <stdexcept>

#include "tools/art/palette.h"

namespace quorvex::art {
namespace {

// `top` (premultiplied) over the opaque `bottom`.
QRgb Over(QRgb top, QRgb bottom) {
  const int inverse = 255 - qAlpha(top);
  // The upper colour is already multiplied by its alpha, so it is added as it is; adding 127
  // rounds the division to nearest. Half-covered white (128 at alpha 128) over 255 gives 128 + 127
  // = 255.
  const auto channel = [inverse](int over, int under) {
    return over + (under * inverse + 127) / 255;
  };
  return qRgb(channel(qRed(top), qRed(bottom)), channel(qGreen(top), qGreen(bottom)),
              channel(qBlue(top), qBlue(bottom)));
}

// A drawn pixel that happens to be the transparent colour moves one step off it.
QRgb NotMagenta(QRgb colour) { return colour == kMagenta.rgb() ? qRgb(254, 0, 254) : colour; }

}  // namespace

QImage KeyedByCoverage(const QImage& drawing, const QColor& edge) {
  if (drawing.format() != QImage::Format_ARGB32_Premultiplied)
    throw std::invalid_argument("KeyedByCoverage needs a premultiplied ARGB drawing");
  QImage keyed(drawing.size(), QImage::Format_RGB32);
  for (int y = 0; y < drawing.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < drawing.width(); ++x) {
      // Alpha 127 becomes magenta, alpha 128 is kept.
      out[x] = qAlpha(in[x]) >= 128 ? NotMagenta(Over(in[x], edge.rgb())) : kMagenta.rgb();
    }
  }
  return keyed;
}

QImage KeyedOver(const QImage& drawing, const QImage& backdrop) {
  if (drawing.format() != QImage::Format_ARGB32_Premultiplied)
    throw std::invalid_argument("KeyedOver needs a premultiplied ARGB drawing");
  if (backdrop.size() != drawing.size())
    throw std::invalid_argument("KeyedOver needs a backdrop of the drawing's size");
  // Gives the backdrop 32-bit pixels, which the QRgb pointer below relies on.
  const QImage under = backdrop.convertToFormat(QImage::Format_RGB32);
  QImage keyed(drawing.size(), QImage::Format_RGB32);
  for (int y = 0; y < drawing.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(drawing.constScanLine(y));
    const QRgb* below = reinterpret_cast<const QRgb*>(under.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < drawing.width(); ++x) {
      // Even alpha 1 counts as touched here.
      out[x] =
          qAlpha(in[x]) == 0 ? kMagenta.rgb() : NotMagenta(Over(in[x], below[x] | 0xFF000000u));
    }
  }
  return keyed;
}

}  // namespace quorvex::art
