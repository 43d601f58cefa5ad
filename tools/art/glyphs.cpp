/*
 * Draws the icons as vector shapes through the caller's painter. Apart from DrawGlobe, which works
 * straight from the box's centre and width, each Draw function builds a Grid from the box, lays
 * out paths in 24-unit coordinates and strokes them through StrokePath, so shape and line weight
 * scale together. Filled parts set their own pen and brush between save and restore, which leaves
 * the caller's painter as it was. Later shapes cover earlier ones, so the order matters where they
 * overlap.
 */
#include "tools/art/glyphs.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <cmath>
#include <numbers>

namespace quorvex::art {
namespace {

// Icons are designed on a 24-unit grid; a Grid maps it onto the box.
class Grid {
 public:
  // The unit comes from the width alone, so a box that is not square is filled by its width and
  // not its height. A box 48 wide gives a unit of 2, and (12, 12) lands 24 right of and 24 below
  // its top left corner.
  explicit Grid(const QRectF& box) : origin_(box.topLeft()), unit_(box.width() / 24.0) {}
  QPointF operator()(double x, double y) const { return origin_ + QPointF(x * unit_, y * unit_); }
  double operator()(double length) const { return length * unit_; }
  QRectF Rect(double x, double y, double width, double height) const {
    return QRectF((*this)(x, y), QSizeF(width * unit_, height * unit_));
  }
  // Takes points in grid units and maps them itself, so callers must not pass points already
  // mapped. Closing adds the edge back to the first point and gives that corner a round join.
  QPainterPath Polyline(std::initializer_list<QPointF> points, bool closed) const {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
      const QPointF mapped = (*this)(point.x(), point.y());
      if (first)
        path.moveTo(mapped);
      else
        path.lineTo(mapped);
      first = false;
    }
    if (closed) path.closeSubpath();
    return path;
  }

 private:
  QPointF origin_;
  double unit_;
};

// The width is in grid units: the default 2.0 comes out as 4 on a 48-wide box.
QPen Stroke(const Grid& grid, const QColor& colour, double width = 2.0) {
  return QPen(colour, grid(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void StrokePath(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  // Without this an open path would be filled with whatever brush the caller had set.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

QPainterPath Sheet(const Grid& g) {
  QPainterPath sheet = g.Polyline({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}}, true);
  // The fold is an open second subpath whose ends meet the outline's cut corner at (14, 3) and
  // (19, 8).
  sheet.addPath(g.Polyline({{14, 3}, {14, 8}, {19, 8}}, false));
  return sheet;
}

QPainterPath DiskOutline(const Grid& g) {
  QPainterPath disk = g.Polyline({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}}, true);
  disk.addPath(g.Polyline({{8, 4}, {8, 9}, {15, 9}, {15, 4}}, false));
  disk.addPath(g.Polyline({{7.5, 20}, {7.5, 13.5}, {16.5, 13.5}, {16.5, 20}}, false));
  return disk;
}

}  // namespace

void DrawOpenFolder(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  QPainterPath back =
      g.Polyline({{3, 18}, {3, 5}, {9, 5}, {11, 7.5}, {19, 7.5}, {19, 10.5}}, false);
  QPainterPath front = g.Polyline({{3, 19}, {6.5, 11}, {22, 11}, {18.5, 19}}, true);
  StrokePath(painter, back, Stroke(g, colour));
  StrokePath(painter, front, Stroke(g, colour));
}

void DrawClosedFolder(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  StrokePath(painter, g.Polyline({{3, 19}, {3, 5}, {9, 5}, {11, 7.5}, {21, 7.5}, {21, 19}}, true),
             Stroke(g, colour));
  StrokePath(painter, g.Polyline({{3, 10.5}, {21, 10.5}}, false), Stroke(g, colour, 1.5));
}

void DrawNewPage(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  StrokePath(painter, Sheet(g), Stroke(g, colour));
  QPainterPath plus = g.Polyline({{12.5, 11.5}, {12.5, 18}}, false);
  plus.addPath(g.Polyline({{9.25, 14.75}, {15.75, 14.75}}, false));
  StrokePath(painter, plus, Stroke(g, colour));
}

void DrawDisk(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  StrokePath(painter, DiskOutline(g), Stroke(g, colour));
}

void DrawDiskWithPen(QPainter& painter, const QRectF& box, const QColor& colour) {
  // The disk a little smaller, towards the top left, and a pen across its corner.
  const Grid g(box);
  const QRectF small(g(0, 0), QSizeF(g(20.0), g(20.0)));
  // The disk gets a grid of its own, 20/24 of the full one. Its pen shrinks with it, so 2.2 here
  // is about 1.83 units of the outer grid, close to the default weight of 2.
  const Grid d(small);
  StrokePath(painter, DiskOutline(d), Stroke(d, colour, 2.2));
  QPainterPath pen = g.Polyline({{22.5, 13}, {15, 20.5}}, false);
  StrokePath(painter, pen, Stroke(g, colour, 3.2));
  StrokePath(painter, g.Polyline({{14.2, 21.3}, {13.2, 22.6}}, false), Stroke(g, colour, 1.6));
}

void DrawPower(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  QPainterPath ring;
  const QRectF circle = g.Rect(4.5, 5, 15, 15);
  // Qt counts arc angles in degrees anticlockwise from three o'clock. Starting at 125 and sweeping
  // 290 ends at 415, that is 55, which leaves a 70 degree gap centred on the top for the bar.
  // Without arcMoveTo, arcTo would first add a line from the path's origin.
  ring.arcMoveTo(circle, 125);
  ring.arcTo(circle, 125, 290);
  StrokePath(painter, ring, Stroke(g, colour));
  StrokePath(painter, g.Polyline({{12, 2.5}, {12, 11.5}}, false), Stroke(g, colour));
}

void DrawQuestion(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  QPainterPath hook;
  hook.moveTo(g(8, 8.5));
  hook.cubicTo(g(8, 5.2), g(10, 3.5), g(12.2, 3.5));
  hook.cubicTo(g(14.8, 3.5), g(16.5, 5.3), g(16.5, 7.6));
  hook.cubicTo(g(16.5, 10.6), g(12.4, 11.2), g(12.4, 14.5));
  StrokePath(painter, hook, Stroke(g, colour, 2.6));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(g(12.4, 19.2), g(1.7), g(1.7));
  painter.restore();
}

void DrawCross(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  QPainterPath cross = g.Polyline({{7, 7}, {17, 17}}, false);
  cross.addPath(g.Polyline({{17, 7}, {7, 17}}, false));
  StrokePath(painter, cross, Stroke(g, colour, 2.6));
}

void DrawDash(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  StrokePath(painter, g.Polyline({{6.5, 14}, {17.5, 14}}, false), Stroke(g, colour, 2.6));
}

void DrawCompile(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  constexpr int kTeeth = 8;
  constexpr double kOuter = 10.2, kInner = 7.6;
  QPolygonF outline;
  for (int tooth = 0; tooth < kTeeth; ++tooth) {
    // Teeth are 45 degrees apart, so half is 22.5. Each gives four corners: two in the valleys at
    // plus and minus 22.5 degrees, and two on the tip at plus and minus 12.375. A tooth's last
    // corner falls on the next one's first (45 - 22.5 = 22.5), so the outline runs on without
    // gaps.
    const double centre = 2 * std::numbers::pi * tooth / kTeeth;
    const double half = std::numbers::pi / kTeeth;
    for (const auto& [offset, radius] : {std::pair{-half, kInner}, std::pair{-half * 0.55, kOuter},
                                         std::pair{half * 0.55, kOuter}, std::pair{half, kInner}}) {
      outline << g(12 + radius * std::cos(centre + offset),
                   12 + radius * std::sin(centre + offset));
    }
  }
  QPainterPath cog;
  cog.addPolygon(outline);
  cog.closeSubpath();
  StrokePath(painter, cog, Stroke(g, colour, 1.9));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The mark is filled and outlined in the same colour: the one-unit pen rounds its corners and
  // makes it half a unit larger on each side.
  painter.setPen(QPen(colour, g(1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(colour);
  painter.drawPath(g.Polyline({{10, 8.6}, {15.6, 12}, {10, 15.4}}, true));
  painter.restore();
}

void DrawPage(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  StrokePath(painter, Sheet(g), Stroke(g, colour, 1.8));
  QPainterPath lines = g.Polyline({{9, 12}, {16, 12}}, false);
  lines.addPath(g.Polyline({{9, 15}, {16, 15}}, false));
  lines.addPath(g.Polyline({{9, 18}, {13.5, 18}}, false));
  StrokePath(painter, lines, Stroke(g, colour, 1.4));
}

void DrawProgramWindow(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  QPainterPath frame;
  frame.addRoundedRect(g.Rect(3, 5, 18, 14), g(2.0), g(2.0));
  frame.addPath(g.Polyline({{3, 9.5}, {21, 9.5}}, false));
  StrokePath(painter, frame, Stroke(g, colour, 1.8));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // 7.25 is midway between the frame's top at 5 and the title line at 9.5.
  for (double x : {5.8, 8.0, 10.2}) painter.drawEllipse(g(x, 7.25), g(0.8), g(0.8));
  painter.restore();
}

void DrawPadlock(QPainter& painter, const QRectF& box, const QColor& body, const QColor& shackle) {
  const Grid g(box);
  QPainterPath loop;
  loop.moveTo(g(7.5, 11.5));
  loop.lineTo(g(7.5, 8));
  // The arc's circle is centred on (12, 8) with radius 4.5, so 180 degrees is (7.5, 8), where the
  // left leg ended. The negative sweep runs clockwise over the top to (16.5, 8); a positive one
  // would hang below.
  loop.arcTo(g.Rect(7.5, 3.5, 9, 9), 180, -180);
  loop.lineTo(g(16.5, 11.5));
  StrokePath(painter, loop, Stroke(g, shackle, 2.4));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(g(0, 11), g(0, 21));
  shade.setColorAt(0, body.lighter(118));
  shade.setColorAt(1, body.darker(112));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  // The body starts at 10.5 and is painted after the shackle, so it hides the ends of the legs at
  // 11.5.
  painter.drawRoundedRect(g.Rect(4.5, 10.5, 15, 11), g(2.2), g(2.2));
  painter.setBrush(shackle);
  painter.drawEllipse(g(12, 15), g(1.6), g(1.6));
  painter.drawRoundedRect(g.Rect(11.35, 15, 1.3, 3.6), g(0.6), g(0.6));
  painter.restore();
}

void DrawKey(QPainter& painter, const QRectF& box, const QColor& colour) {
  const Grid g(box);
  QPainterPath ring;
  ring.addEllipse(g(7.5, 12), g(4.3), g(4.3));
  StrokePath(painter, ring, Stroke(g, colour, 2.6));
  QPainterPath shaft = g.Polyline({{11.8, 12}, {21.5, 12}}, false);
  shaft.addPath(g.Polyline({{18.2, 12}, {18.2, 15.6}}, false));
  shaft.addPath(g.Polyline({{21.2, 12}, {21.2, 14.8}}, false));
  StrokePath(painter, shaft, Stroke(g, colour, 2.6));
}

void DrawPlusBadge(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& mark) {
  const Grid g(box);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shade(g(9, 8), g(15.0));
  shade.setColorAt(0, fill.lighter(120));
  shade.setColorAt(1, fill);
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawEllipse(g.Rect(1, 1, 22, 22));
  painter.restore();
  QPainterPath plus = g.Polyline({{12, 6.5}, {12, 17.5}}, false);
  plus.addPath(g.Polyline({{6.5, 12}, {17.5, 12}}, false));
  StrokePath(painter, plus, Stroke(g, mark, 3.0));
}

void DrawGlobe(QPainter& painter, const QRectF& box, const QColor& sea, const QColor& lines,
               double turn) {
  const QPointF centre = box.center();
  const double radius = box.width() / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  QRadialGradient shade(centre - QPointF(radius * 0.35, radius * 0.4), radius * 1.35);
  shade.setColorAt(0, sea.lighter(135));
  shade.setColorAt(0.7, sea);
  shade.setColorAt(1, sea.darker(140));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shade);
  painter.drawEllipse(centre, radius, radius);

  // The floor keeps lines visible on small globes: a 24-wide box has radius 12, and 12 / 14 is
  // about 0.86, so 0.9 is used.
  const double line_width = std::max(0.9, radius / 14);
  painter.setPen(QPen(lines, line_width, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // Parallels: chords at 30 degrees of latitude.
  for (double latitude : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
    const double angle = latitude * std::numbers::pi / 180;
    // Seen from the side, a parallel is a flat line: at 30 degrees on a radius of 12 it lies 6
    // above the centre and reaches about 10.4 to either side.
    const double y = centre.y() - radius * std::sin(angle);
    const double half = radius * std::cos(angle);
    painter.drawLine(QPointF(centre.x() - half, y), QPointF(centre.x() + half, y));
  }
  // Meridians every 30 degrees, turned by `turn` of that spacing; only the
  // half facing the viewer is drawn.
  for (int k = -3; k <= 3; ++k) {
    const double longitude = (k + turn) * 30.0 * std::numbers::pi / 180;
    // A negative cosine means the far side. With turn 0.5 the seven candidates run from -75 to 105
    // degrees, and the one at 105 is dropped.
    if (std::cos(longitude) <= 0) continue;
    const double half_width = radius * std::sin(longitude);
    QPainterPath meridian;
    meridian.moveTo(centre.x(), centre.y() - radius);
    // An ellipse under a pixel wide is replaced by a straight line from pole to pole.
    if (std::abs(half_width) < 0.5) {
      meridian.lineTo(centre.x(), centre.y() + radius);
    } else {
      const QRectF ellipse(centre.x() - std::abs(half_width), centre.y() - radius,
                           2 * std::abs(half_width), 2 * radius);
      // The path already stands at the top, which is 90 degrees, so no joining line appears.
      // Sweeping -180 follows the right half of the ellipse and 180 the left, matching the sign of
      // half_width.
      meridian.arcTo(ellipse, 90, half_width > 0 ? -180 : 180);
    }
    painter.drawPath(meridian);
  }
  // The rim is drawn last, over the line ends. Its pen is 1.2 line widths, so pulling the radius
  // in by 0.6 puts the outer edge exactly on the globe's radius.
  painter.setPen(QPen(lines, line_width * 1.2));
  painter.drawEllipse(centre, radius - line_width * 0.6, radius - line_width * 0.6);
  painter.restore();
}

}  // namespace quorvex::art
