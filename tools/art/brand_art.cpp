/*
 * Paints the splash, the logo and the two icons with QPainter, each function building its own
 * image and sharing no state with the others. The splash and the application icon keep full colour
 * and take the mark from DrawEmblemTile. The logo and the project icon are painted with smooth
 * edges first and then go through Reduced, which holds them to a small fixed table, so a new
 * colour in either drawing also needs an entry in its table.
 */
#include "tools/art/brand_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "tools/art/emblem.h"
#include "tools/art/glyphs.h"
#include "tools/art/palette.h"
#include "tools/art/typeface.h"

namespace quorvex::art {
namespace {

// A drawing reduced to the colours of `table`, each pixel to its nearest,
// without dithering.
QImage Reduced(const QImage& drawing, const QList<QRgb>& table) {
  // Qt spreads the colour error over neighbouring pixels unless told otherwise, which would
  // speckle flat areas this small; ThresholdDither asks for the closest match instead.
  return drawing.convertToFormat(QImage::Format_Indexed8, table,
                                 Qt::ThresholdDither | Qt::ThresholdAlphaDither);
}

}  // namespace

QImage DrawSplash() {
  QImage splash(400, 300, QImage::Format_RGB32);
  QPainter p(&splash);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // The radius reaches past the farthest corner: (400, 300) lies about 338 from the centre, so the
  // shade is still changing there and no edge of the gradient shows.
  QRadialGradient ground(QPointF(120, 110), 360);
  ground.setColorAt(0, kSlate);
  ground.setColorAt(0.5, kNavy);
  ground.setColorAt(1, kNavyDeep);
  p.fillRect(splash.rect(), ground);

  // Orbits around the mark.
  p.setBrush(Qt::NoBrush);
  // Radii 92, 126 and 160 with alpha 16, 12 and 8, so the rings fade outwards. Their centre is
  // that of the tile drawn below, 44 + 120 / 2 and 64 + 120 / 2.
  for (int ring = 0; ring < 3; ++ring) {
    p.setPen(QPen(QColor(255, 255, 255, 16 - ring * 4), 1.2));
    p.drawEllipse(QPointF(104, 124), 92 + ring * 34, 92 + ring * 34);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kOrangeLight);
  // Sits on the middle ring, radius 126, at 45 degrees up and to the right; 0.7071 is the sine and
  // cosine of that angle, and y is subtracted because it grows downwards.
  p.drawEllipse(QPointF(104 + 126 * 0.7071, 124 - 126 * 0.7071), 4, 4);

  DrawEmblemTile(p, QRectF(44, 64, 120, 120));

  p.setFont(Typeface(40, QFont::Bold, 0.3));
  p.setPen(kCream);
  p.drawText(QRectF(184, 80, 206, 54), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvex"));
  p.setPen(QPen(kOrange, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(188, 140), QPointF(226, 140));
  p.setFont(Typeface(13));
  p.setPen(kMist);
  p.drawText(QRectF(188, 148, 210, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             QStringLiteral("Your web site, compiled\ninto one program"));

  // The foot: a darker strip with the loading note.
  p.fillRect(QRectF(0, 262, 400, 38), QColor(0, 0, 0, 70));
  p.fillRect(QRectF(0, 262, 400, 1), QColor(255, 255, 255, 22));
  p.setFont(Typeface(11, QFont::Normal, 0.5));
  p.setPen(kMist);
  p.drawText(QRectF(20, 262, 360, 38), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Loading\u2026"));
  for (int dot = 0; dot < 3; ++dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(dot == 0 ? kOrange : QColor(255, 255, 255, 70));
    p.drawEllipse(QPointF(356 + dot * 11, 281), 3, 3);
  }
  return splash;
}

QImage DrawLogo() {
  const QColor silver(192, 192, 192);
  QImage drawing(128, 35, QImage::Format_RGB32);
  drawing.fill(silver);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawEmblem(p, QRectF(1, 1, 33, 33), kNavy);
  const QString name = QStringLiteral("Quorvex");
  // The name is fitted to 90 pixels, one less than the 91 between x = 37 and the right edge.
  p.setFont(ShrunkToFit(Typeface(23, QFont::Bold), name, 90));
  p.setPen(kNavy);
  p.drawText(QRectF(37, 0, 91, 35), Qt::AlignLeft | Qt::AlignVCenter, name);
  p.end();

  // Fourteen entries in all. The mixes with silver are there for the soft edges that antialiasing
  // leaves around the mark and the letters; without them those pixels would jump to a plain
  // colour.
  QList<QRgb> table{qRgb(255, 255, 255), silver.rgb(), qRgb(128, 128, 128), qRgb(0, 0, 0)};
  for (double t : {1.0, 0.75, 0.5, 0.25}) table << Mix(silver, kNavy, t).rgb();
  for (double t : {1.0, 0.6, 0.3}) table << Mix(silver, kOrange, t).rgb();
  table << kOrangeLight.rgb() << kTealLight.rgb() << Mix(silver, kTealLight, 0.5).rgb();
  return Reduced(drawing, table);
}

QImage DrawAppIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  // No render hint is set here, since DrawEmblemTile sets its own and scales all its measures with
  // the box.
  DrawEmblemTile(p, QRectF(0, 0, size, size));
  p.end();
  return icon.convertToFormat(QImage::Format_ARGB32);
}

QImage DrawDefaultProjectIcon() {
  QImage drawing(32, 32, QImage::Format_ARGB32);
  drawing.fill(Qt::transparent);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  // A page with a folded corner and a globe on it.
  QPainterPath sheet;
  sheet.moveTo(6, 2.5);
  sheet.lineTo(19.5, 2.5);
  sheet.lineTo(26.5, 9.5);
  sheet.lineTo(26.5, 29.5);
  sheet.lineTo(6, 29.5);
  sheet.closeSubpath();
  p.setPen(QPen(kNavy, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(kWhite);
  p.drawPath(sheet);
  p.setBrush(kMist);
  // Shares the points (19.5, 2.5) and (26.5, 9.5) with the sheet, so the flap's long side lies
  // exactly on the cut corner.
  p.drawPolygon(QPolygonF({QPointF(19.5, 2.5), QPointF(19.5, 9.5), QPointF(26.5, 9.5)}));
  DrawGlobe(p, QRectF(9, 11, 15, 15), kTeal, kWhite, 0.5);
  p.end();

  // Binary transparency and sixteen colours, as a classic icon has.
  QList<QRgb> table{qRgba(0, 0, 0, 0),
                    kWhite.rgb(),
                    kNavy.rgb(),
                    kSlate.rgb(),
                    kMist.rgb(),
                    kTeal.rgb(),
                    kTealLight.rgb(),
                    Mix(kTeal, kWhite, 0.5).rgb(),
                    Mix(kTeal, kNavy, 0.5).rgb(),
                    Mix(kNavy, kWhite, 0.5).rgb(),
                    kTeal.darker(140).rgb(),
                    Mix(kMist, kWhite, 0.5).rgb(),
                    kSlateLight.rgb(),
                    qRgb(128, 128, 128),
                    qRgb(192, 192, 192),
                    kOrange.rgb()};
  // Antialiased edges must become fully clear or fully opaque before the reduction, as the table
  // holds no alpha between. An edge pixel of alpha 127 is dropped, one of 128 is made solid.
  // Setting the alpha alone is enough because the image is not premultiplied, so the colour was
  // never darkened by it.
  for (int y = 0; y < drawing.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(drawing.scanLine(y));
    for (int x = 0; x < drawing.width(); ++x) {
      row[x] = qAlpha(row[x]) < 128 ? qRgba(0, 0, 0, 0) : (row[x] | 0xFF000000u);
    }
  }
  return Reduced(drawing, table);
}

}  // namespace quorvex::art
