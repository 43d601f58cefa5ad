/*
 * Draws the mark from a ring, a tail and a dot, alone or on a rounded tile. All measures are
 * fractions of the box's width, so the mark scales freely but expects a square box. Both functions
 * restore the painter's state before they return.
 */
#include "tools/art/emblem.h"

#include <QLinearGradient>

#include "tools/art/palette.h"

namespace quorvex::art {

void DrawEmblem(QPainter& painter, const QRectF& box, const QColor& ring) {
  const double size = box.width();
  const auto at = [&](double x, double y) { return box.topLeft() + QPointF(x * size, y * size); };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);

  const QPointF centre = at(0.47, 0.47);
  const double radius = 0.29 * size;
  painter.setPen(QPen(ring, 0.12 * size, Qt::SolidLine, Qt::FlatCap));
  painter.drawEllipse(centre, radius, radius);

  // The tail starts inside the ring and cuts through it, as a Q's does.
  QLinearGradient tail_shade(at(0.5, 0.6), at(0.84, 0.88));
  tail_shade.setColorAt(0, kOrangeLight);
  tail_shade.setColorAt(1, kOrange);
  painter.setPen(QPen(QBrush(tail_shade), 0.12 * size, Qt::SolidLine, Qt::RoundCap));
  // Painted over the ring: it starts about 0.14 from the centre, within the ring's inner edge at
  // 0.23, and ends near 0.53, past the outer edge at 0.35.
  painter.drawLine(at(0.53, 0.6), at(0.82, 0.87));

  painter.setPen(Qt::NoPen);
  painter.setBrush(kTealLight);
  painter.drawEllipse(at(0.73, 0.21), 0.065 * size, 0.065 * size);
  painter.restore();
}

void DrawEmblemTile(QPainter& painter, const QRectF& box) {
  const double size = box.width();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0, kSlateLight);
  fill.setColorAt(0.55, kNavy);
  fill.setColorAt(1, kNavyDeep);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  const QRectF tile = box.adjusted(size * 0.03, size * 0.03, -size * 0.03, -size * 0.03);
  painter.drawRoundedRect(tile, size * 0.22, size * 0.22);
  // A soft sheen over the upper half.
  QLinearGradient sheen(tile.topLeft(), QPointF(tile.left(), tile.center().y()));
  sheen.setColorAt(0, QColor(255, 255, 255, 46));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setBrush(sheen);
  // The same shape again; below the tile's middle the gradient stays at zero alpha and changes
  // nothing.
  painter.drawRoundedRect(tile, size * 0.22, size * 0.22);
  painter.restore();
  // The inset leaves the mark 0.8 of the width, so a tile box of 120 holds a mark box of 96.
  DrawEmblem(painter, box.adjusted(size * 0.1, size * 0.1, -size * 0.1, -size * 0.1), kCream);
}

}  // namespace quorvex::art
