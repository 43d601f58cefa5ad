/*
 * Draws small images in code: two opaque tiles built to repeat without a visible seam, and the
 * chooser buttons' glyphs on a transparent ground. The functions share no state, and each returns
 * a new image.
 */
#include "tools/art/surfaces.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "tools/art/glyphs.h"
#include "tools/art/palette.h"

namespace quorvex::art {

QImage DrawWallpaper() {
  constexpr int kSize = 64;
  QImage tile(kSize, kSize, QImage::Format_RGB32);
  tile.fill(kCream);
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  // Diagonals every 16 pixels meet themselves across the tile's edges.
  p.setPen(QPen(QColor(206, 170, 120, 24), 1));
  // The tile size is a multiple of the step, so a line leaving one edge returns at the opposite
  // one: the line from (16, 0) leaves at (64, 48), and the one started at -48 enters at (0, 48).
  for (int start = -kSize; start < kSize * 2; start += 16) {
    p.drawLine(QPointF(start, 0), QPointF(start + kSize, kSize));
    p.drawLine(QPointF(start + kSize, 0), QPointF(start, kSize));
  }
  return tile;
}

QImage DrawHintTile() {
  constexpr int kWidth = 271, kHeight = 167;
  QImage tile(kWidth, kHeight, QImage::Format_RGB32);
  // Light rises and falls once over the height, so tiles meet without a seam.
  for (int y = 0; y < kHeight; ++y) {
    // One full cosine period over the height: 1 at row 0, almost 0 at rows 83 and 84, and back to
    // 1 where the next tile begins.
    const double wave = (1 + std::cos(2 * std::numbers::pi * y / kHeight)) / 2;
    const QColor colour = Mix(QColor(236, 253, 252), QColor(206, 245, 243), wave);
    QRgb* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
    for (int x = 0; x < kWidth; ++x) row[x] = colour.rgb();
  }
  return tile;
}

QImage DrawChooserGlyph(ChooserGlyph glyph) {
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const QRectF box(-0.5, -0.5, 17, 17);
  switch (glyph) {
    case ChooserGlyph::kFolder:
      DrawClosedFolder(p, box, kSlate);
      break;
    case ChooserGlyph::kPage:
      DrawPage(p, box, kSlate);
      break;
    case ChooserGlyph::kProgram:
      DrawProgramWindow(p, box, kSlate);
      break;
  }
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace quorvex::art
