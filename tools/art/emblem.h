#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// The product's mark: a ring with a bold tail (the letter Q) and a small
// satellite on its rim, drawn into a square box.
namespace quorvex::art {

// `ring` is the colour of the letter; the tail is always orange and the
// satellite teal.
void DrawEmblem(QPainter& painter, const QRectF& box, const QColor& ring);

// The mark on its tile: a rounded navy square, as in the application icon.
void DrawEmblemTile(QPainter& painter, const QRectF& box);

}  // namespace quorvex::art
