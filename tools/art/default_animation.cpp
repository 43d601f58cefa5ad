/*
 * Builds a short looping animation by drawing its frames one below another on a single tall sheet,
 * reducing the whole sheet at once and cutting it back into frames. DrawFrame depends only on its
 * area and phase, so the motion comes entirely from the phase that MakeDefaultAnimation passes in.
 */
#include "tools/art/default_animation.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

#include "tools/art/colour_reduction.h"
#include "tools/art/glyphs.h"
#include "tools/art/palette.h"

namespace quorvex::art {
namespace {

constexpr int kFrames = 24;
// 24 frames of 70 ms make a loop of 1.68 seconds.
constexpr int64_t kMicrosecondsPerFrame = 70'000;

void DrawSpark(QPainter& p, const QPointF& at, double size) {
  QRadialGradient glow(at, size * 2.2);
  glow.setColorAt(0, kOrangeLight);
  glow.setColorAt(0.45, QColor(242, 133, 36, 120));
  // The same orange at zero alpha, so the glow thins out without changing hue.
  glow.setColorAt(1, QColor(242, 133, 36, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(at, size * 2.2, size * 2.2);
  p.setBrush(QColor(255, 236, 200));
  p.drawEllipse(at, size * 0.7, size * 0.7);
}

// One frame at `phase` (0..1 over the loop).
void DrawFrame(QPainter& p, const QRect& area, double phase) {
  QLinearGradient ground(area.topLeft(), area.bottomLeft());
  ground.setColorAt(0, kSlate);
  ground.setColorAt(1, kNavyDeep);
  p.fillRect(area, ground);

  const QPointF centre = QRectF(area).center();
  constexpr double kOrbitX = 26, kOrbitY = 8.5, kTilt = -14;
  const double angle = 2 * std::numbers::pi * phase;
  // The spark's place on the tilted orbit; it is behind the globe on the far half.
  const QPointF flat(kOrbitX * std::cos(angle), kOrbitY * std::sin(angle));
  const double tilt = kTilt * std::numbers::pi / 180;
  // Turns the point by hand exactly as rotate(kTilt) turns the arcs, which keeps the spark on the
  // line. At phase 0 the point (26, 0) lands about 25.2 right of the centre and 6.3 above it.
  const QPointF spark = centre + QPointF(flat.x() * std::cos(tilt) - flat.y() * std::sin(tilt),
                                         flat.x() * std::sin(tilt) + flat.y() * std::cos(tilt));
  const bool behind = std::sin(angle) < 0;

  // The orbit's far half passes behind the globe, its near half in front.
  const auto draw_orbit_half = [&](int start_degrees) {
    p.save();
    p.translate(centre);
    p.rotate(kTilt);
    p.setPen(QPen(QColor(196, 208, 228, 80), 1));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from the right, so a start of 0
    // gives the upper half. That is the far one, matching the negative sine in `behind`.
    p.drawArc(QRectF(-kOrbitX, -kOrbitY, 2 * kOrbitX, 2 * kOrbitY), start_degrees * 16, 180 * 16);
    p.restore();
  };

  draw_orbit_half(0);
  // Drawn before the globe, which then covers it, and slightly smaller than in front.
  if (behind) DrawSpark(p, spark, 2.2);
  DrawGlobe(p, QRectF(centre.x() - 15, centre.y() - 15, 30, 30), kTeal, kTealLight, phase);
  draw_orbit_half(180);
  if (!behind) DrawSpark(p, spark, 2.6);
}

}  // namespace

AviAnimation MakeDefaultAnimation() {
  // Every frame on one sheet, reduced to one palette for all of them.
  QImage sheet(kAnimationWidth, kAnimationHeight * kFrames, QImage::Format_RGB32);
  {
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < kFrames; ++frame) {
      const QRect area(0, frame * kAnimationHeight, kAnimationWidth, kAnimationHeight);
      p.save();
      p.setClipRect(area);
      // Phases run from 0 to 23/24. Phase 1 would repeat phase 0 and make the loop stall for a
      // frame.
      DrawFrame(p, area, static_cast<double>(frame) / kFrames);
      p.restore();
    }
  }
  // Reducing frame by frame could give each its own palette, and still areas would flicker.
  const QImage reduced = ReduceColours(sheet, 256);

  AviAnimation animation;
  animation.width = kAnimationWidth;
  animation.height = kAnimationHeight;
  animation.microseconds_per_frame = kMicrosecondsPerFrame;
  for (int frame = 0; frame < kFrames; ++frame) {
    AviFrame& out = animation.frames.emplace_back();
    out.pixels.reserve(static_cast<size_t>(kAnimationWidth) * kAnimationHeight);
    for (int y = 0; y < kAnimationHeight; ++y) {
      const QRgb* row =
          reinterpret_cast<const QRgb*>(reduced.constScanLine(frame * kAnimationHeight + y));
      for (int x = 0; x < kAnimationWidth; ++x) out.pixels.push_back(row[x] & 0x00FFFFFFu);
    }
  }
  return animation;
}

}  // namespace quorvex::art
