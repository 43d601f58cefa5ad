#include "ui/widgets/magenta_key.h"

#include <QRect>
#include <vector>

namespace quorvex::ui {
namespace {

// Compares colour only: a pixel's alpha does not make it more or less magenta.
bool IsMagenta(QRgb pixel) { return (pixel | 0xFF000000u) == kMagenta; }

// The runs of non-magenta pixels of one row of an RGB32 or ARGB32 picture, as
// rectangles of height 1 at `y`, left to right.
std::vector<QRect> OpaqueRuns(const QImage& picture, int y) {
  std::vector<QRect> runs;
  const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
  int x = 0;
  while (x < picture.width()) {
    while (x < picture.width() && IsMagenta(row[x])) ++x;
    const int start = x;
    while (x < picture.width() && !IsMagenta(row[x])) ++x;
    if (x > start) runs.emplace_back(start, y, x - start, 1);
  }
  return runs;
}

bool SameColumns(const std::vector<QRect>& a, const std::vector<QRect>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].left() != b[i].left() || a[i].width() != b[i].width()) return false;
  }
  return true;
}

}  // namespace

QImage KeyOutMagenta(const QImage& picture) {
  QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x) {
      if (IsMagenta(row[x])) row[x] = qRgba(0, 0, 0, 0);
    }
  }
  return keyed;
}

QRegion OpaqueRegion(const QImage& picture, QPoint origin) {
  const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
  // Rows with the same runs as the row above extend that row's band, so a
  // skin of a few hundred rows becomes a region of a few dozen bands.
  std::vector<QRect> bands;
  std::vector<QRect> previous;
  size_t previous_start = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    std::vector<QRect> runs = OpaqueRuns(pixels, y);
    if (!runs.empty() && SameColumns(runs, previous)) {
      for (size_t i = previous_start; i < bands.size(); ++i) bands[i].setBottom(y);
    } else {
      previous_start = bands.size();
      bands.insert(bands.end(), runs.begin(), runs.end());
    }
    previous = std::move(runs);
  }
  for (QRect& band : bands) band.translate(origin);
  QRegion region;
  // The bands are in the y-x order and band layout that setRects requires.
  region.setRects(bands.data(), static_cast<int>(bands.size()));
  return region;
}

}  // namespace quorvex::ui
