/*
 * Paints the skin in layers on one transparent image, and the order matters because later layers
 * cover earlier ones. A single dark silhouette of rail and body goes down first; the fills on top
 * are inset from it, so the rim they leave uncovered becomes the border. Places of buttons, marks
 * and page frame come from the shell layout through OnSkin, while the outlines of rail and body
 * are constants here, so the two have to be kept in step. The finished drawing passes through
 * KeyedByCoverage to give the returned image.
 */
#include "tools/art/skin.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "tools/art/glyphs.h"
#include "tools/art/keyed_image.h"
#include "tools/art/palette.h"
#include "tools/art/shell_layout.h"
#include "tools/art/typeface.h"

namespace quorvex::art {
namespace {

using shell::OnSkin;

// The rail spans x 3 to 133 and the body starts at x 120, so they overlap by 13 pixels and join
// without a gap behind the rounded corners.
constexpr QRectF kRail{3, 0.5, 130, 398.5};
constexpr double kRailRadius = 16;
constexpr QRectF kBody{120, 36.5, 478, 362};
constexpr double kBodyRadius = 20;
constexpr double kBandBottom = 78;
constexpr double kBorder = 2;

QPainterPath Rounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// Taking the border off the radius too keeps the inner corner concentric with the outer one: the
// body's 20 becomes 18, the rail's 16 becomes 14.
QPainterPath Inset(const QRectF& rect, double radius) {
  return Rounded(rect.adjusted(kBorder, kBorder, -kBorder, -kBorder), radius - kBorder);
}

void DrawBody(QPainter& p) {
  const QPainterPath inner = Inset(kBody, kBodyRadius);
  QLinearGradient paper(0, kBody.top(), 0, kBody.bottom());
  paper.setColorAt(0, kCream);
  paper.setColorAt(1, Mix(kCream, kCreamDeep, 0.7));
  p.fillPath(inner, paper);

  // The title band across the top of the body.
  p.save();
  // The band is a plain rectangle as wide as the body; the clip rounds its upper corners and keeps
  // it off the border. The restore below lifts the clip again.
  p.setClipPath(inner);
  const QRectF band(kBody.left(), kBody.top(), kBody.width(), kBandBottom - kBody.top());
  QLinearGradient band_fill(0, band.top(), 0, band.bottom());
  band_fill.setColorAt(0, kSlate);
  band_fill.setColorAt(1, kNavy);
  p.fillRect(band, band_fill);
  p.fillRect(QRectF(band.left(), band.bottom() - 2.5, band.width(), 2.5), kOrange);
  // Two pixels down is the first line inside the border, at y 38.5; any higher and the clip would
  // cut the highlight away.
  p.fillRect(QRectF(band.left(), band.top() + 2, band.width(), 1), QColor(255, 255, 255, 40));
  p.restore();
}

void DrawTitle(QPainter& p) {
  const QRectF spot = OnSkin(shell::kAboutSpot);
  const QString name = QStringLiteral("Quorvex");
  // Fit the product name into the about spot whatever the font's metrics.
  const QFont font = ShrunkToFit(Typeface(15, QFont::Bold, 0.4), name, spot.width() - 2, 9);
  p.setFont(font);
  p.setPen(kCream);
  p.drawText(spot, Qt::AlignLeft | Qt::AlignVCenter, name);

  // Measured with the font after shrinking, so the tagline starts 10 pixels behind the name at
  // whatever size that ended.
  const double name_end = spot.left() + QFontMetricsF(font).horizontalAdvance(name);
  p.setFont(Typeface(10, QFont::Normal, 0.6));
  p.setPen(kMist);
  p.drawText(QRectF(name_end + 10, spot.top(), 200, spot.height()),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("web site compiler"));
}

void DrawRoundMark(QPainter& p, const QRect& spot, const QColor& fill, bool close) {
  const QRectF area = OnSkin(spot);
  const QPointF centre = area.center();
  const double radius = 8.5;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shade(centre - QPointF(3, 3), radius * 1.6);
  shade.setColorAt(0, fill.lighter(125));
  shade.setColorAt(1, fill);
  p.setPen(QPen(kNavyDeep, 1.2));
  p.setBrush(shade);
  p.drawEllipse(centre, radius, radius);
  p.restore();
  const QRectF glyph(centre.x() - 8, centre.y() - 8, 16, 16);
  if (close)
    DrawCross(p, glyph, kWhite);
  else
    DrawDash(p, glyph.translated(0, -1.5), kWhite);
}

void DrawPageWell(QPainter& p) {
  const QRectF frame = OnSkin(shell::kPageFrame);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // A soft sunken margin around the page frame.
  for (int ring = 6; ring >= 1; --ring) {
    QColor shade = kSand;
    shade.setAlpha(22 * (7 - ring));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(frame.adjusted(-ring, -ring, ring, ring), 4 + ring, 4 + ring);
  }
  p.setPen(QPen(Mix(kSand, kSlate, 0.35), 1));
  p.setBrush(kCreamDeep);
  // Half a pixel inwards puts the 1-pixel pen on pixel centres when the frame has whole
  // coordinates, which keeps the line crisp.
  p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
  p.restore();
}

void DrawRail(QPainter& p) {
  const QPainterPath inner = Inset(kRail, kRailRadius);
  QLinearGradient fill(0, kRail.top(), 0, kRail.bottom());
  fill.setColorAt(0, kSlate);
  fill.setColorAt(0.45, kNavy);
  fill.setColorAt(1, kNavyDeep);
  p.fillPath(inner, fill);
  QLinearGradient side(kRail.left(), 0, kRail.right(), 0);
  side.setColorAt(0, QColor(255, 255, 255, 26));
  side.setColorAt(0.2, QColor(255, 255, 255, 0));
  side.setColorAt(0.85, QColor(0, 0, 0, 0));
  side.setColorAt(1, QColor(0, 0, 0, 50));
  p.fillPath(inner, side);

  // A groove between the project buttons and Exit.
  const double groove =
      (OnSkin(shell::kSaveAsButton).bottom() + OnSkin(shell::kExitButton).top()) / 2.0 + 1;
  p.fillRect(QRectF(22, groove - 1, 92, 1), QColor(0, 0, 0, 90));
  p.fillRect(QRectF(22, groove, 92, 1), QColor(255, 255, 255, 34));

  // The console at the foot of the rail that holds Compile and Help.
  const QRectF compile = OnSkin(shell::kCompileButton);
  const QRectF help = OnSkin(shell::kHelpButton);
  // Starts 13 above Compile and ends 10 below Help (23 - 13); its right edge is x 128, 5 inside
  // the rail's.
  const QRectF console(10, compile.top() - 13, kRail.right() - 10 - 5,
                       help.bottom() - compile.top() + 23);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient well(0, console.top(), 0, console.bottom());
  well.setColorAt(0, QColor(8, 14, 30));
  well.setColorAt(1, QColor(16, 28, 54));
  p.setPen(QPen(QColor(255, 255, 255, 30), 1));
  p.setBrush(well);
  p.drawRoundedRect(console.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.restore();

  p.setFont(Typeface(9, QFont::Bold, 1.4));
  p.setPen(kMist);
  const double label_right = compile.left() - 8;
  p.drawText(QRectF(14, compile.top(), label_right - 14, compile.height()),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("COMPILE"));
  p.drawText(QRectF(14, help.top(), help.left() - 8 - 14, help.height()),
             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("HELP"));
  p.setPen(QPen(kOrange, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(label_right - 44, compile.center().y() + 9),
             QPointF(label_right, compile.center().y() + 9));
}

}  // namespace

QImage DrawSkin() {
  QImage drawing(shell::kSkinSize, QImage::Format_ARGB32_Premultiplied);
  drawing.fill(Qt::transparent);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // United into one outline: merely adding both rectangles to a path would leave their overlap
  // empty under the default odd-even fill.
  p.fillPath(Rounded(kRail, kRailRadius).united(Rounded(kBody, kBodyRadius)), kNavyDeep);
  DrawBody(p);
  DrawPageWell(p);
  DrawTitle(p);
  DrawRoundMark(p, shell::kMinimiseMark, kSlateLight, false);
  DrawRoundMark(p, shell::kCloseMark, kOrange, true);
  // Drawn after the body because the rail's fill reaches x 131 and has to cover the body's, which
  // begins at x 122.
  DrawRail(p);
  p.end();
  return KeyedByCoverage(drawing, kNavyDeep);
}

}  // namespace quorvex::art
