/*
 * Paints the four page pictures in fixed pixel coordinates. DrawPagePicture lays the backdrop,
 * then hands the same painter to the function for the subject, which stacks cards, icons and bars
 * and ends with DrawCaption. DrawCard, DrawTextLine and the icon functions from glyphs restore the
 * painter, while DrawBackdrop, DrawCheckRow and DrawCaption leave their settings behind, so
 * whatever follows those must set its own pen and brush or rely on theirs.
 */
#include "tools/art/page_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "tools/art/emblem.h"
#include "tools/art/glyphs.h"
#include "tools/art/palette.h"
#include "tools/art/typeface.h"

namespace quorvex::art {
namespace {

constexpr QSize kPageSize{418, 285};

void DrawBackdrop(QPainter& p) {
  QLinearGradient paper(0, 0, 0, kPageSize.height());
  paper.setColorAt(0, kCream);
  paper.setColorAt(1, kCreamDeep);
  p.fillRect(QRect(QPoint(0, 0), kPageSize), paper);
  // Two large soft rings for depth.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(242, 133, 36, 22), 26));
  p.drawEllipse(QPointF(360, 40), 120, 120);
  p.setPen(QPen(QColor(44, 68, 112, 14), 40));
  p.drawEllipse(QPointF(40, 270), 110, 110);
}

// A raised card with a soft shadow below it.
void DrawCard(QPainter& p, const QRectF& card, const QColor& fill, double radius = 12) {
  p.save();
  p.setPen(Qt::NoPen);
  // Six faint layers, largest first, overlap and so darken towards the card. Each is shifted
  // downwards as it grows: step 6 moves the top edge 4 down and the bottom edge 7.5 down, and
  // sticks out 3 at each side.
  for (int step = 6; step >= 1; --step) {
    p.setBrush(QColor(24, 40, 74, 9));
    p.drawRoundedRect(card.adjusted(-step / 2.0, step / 2.0 + 1, step / 2.0, step + 1.5),
                      radius + step, radius + step);
  }
  QLinearGradient shade(0, card.top(), 0, card.bottom());
  shade.setColorAt(0, fill.lighter(104));
  shade.setColorAt(1, fill.darker(103));
  p.setBrush(shade);
  p.setPen(QPen(Mix(fill, kSlate, 0.18), 1));
  p.drawRoundedRect(card, radius, radius);
  p.restore();
}

// Sits at the same height on every page. It leaves its font and pen on the painter, and each page
// calls it last.
void DrawCaption(QPainter& p, const QString& title, const QString& line) {
  p.setFont(Typeface(21, QFont::Bold));
  p.setPen(kNavy);
  p.drawText(QRectF(0, 208, kPageSize.width(), 30), Qt::AlignHCenter | Qt::AlignVCenter, title);
  p.setFont(Typeface(12));
  p.setPen(kSlate);
  p.drawText(QRectF(0, 238, kPageSize.width(), 20), Qt::AlignHCenter | Qt::AlignVCenter, line);
  p.setPen(QPen(kOrange, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(kPageSize.width() / 2.0 - 18, 266),
             QPointF(kPageSize.width() / 2.0 + 18, 266));
}

// A radius of half the height gives the bar fully round ends. The painter is restored so callers
// keep their pen and brush.
void DrawTextLine(QPainter& p, const QRectF& line, const QColor& colour) {
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(line, line.height() / 2, line.height() / 2);
  p.restore();
}

void DrawProject(QPainter& p) {
  // The site's folder of pages becomes one program.
  const QRectF site(62, 52, 112, 124);
  DrawCard(p, site, kWhite);
  DrawClosedFolder(p, QRectF(site.left() + 22, site.top() + 14, 68, 68), kSlate);
  DrawGlobe(p, QRectF(site.left() + 64, site.top() + 52, 30, 30), kTeal, kWhite, 0.4);
  for (int line = 0; line < 2; ++line)
    DrawTextLine(p, QRectF(site.left() + 22, site.top() + 92 + line * 11, line ? 44 : 68, 5),
                 kMist);

  // The brush is still the NoBrush set by DrawBackdrop, since the calls above restore the painter;
  // any other brush would fill the open chevrons. Their tips at y 114 match the middle of the
  // cards, 52 + 124 / 2.
  p.setPen(QPen(kOrange, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (double x : {192.0, 208.0}) {
    QPainterPath chevron;
    chevron.moveTo(x, 100);
    chevron.lineTo(x + 12, 114);
    chevron.lineTo(x, 128);
    p.drawPath(chevron);
  }

  const QRectF program(244, 52, 112, 124);
  DrawCard(p, program, kWhite);
  DrawEmblemTile(p, QRectF(program.left() + 22, program.top() + 14, 68, 68));
  DrawTextLine(p, QRectF(program.left() + 22, program.top() + 92, 68, 5), kMist);
  DrawTextLine(p, QRectF(program.left() + 34, program.top() + 103, 44, 5), kOrangeLight);
  DrawCaption(p, QStringLiteral("Project"),
              QStringLiteral("Your site, its start page, a title and the program to write"));
}

void DrawCheckRow(QPainter& p, double x, double y, bool checked, double length) {
  const QRectF box(x, y, 16, 16);
  p.setPen(QPen(checked ? kOrangeDeep : kMist.darker(115), 1.2));
  p.setBrush(checked ? kOrange : kWhite);
  p.drawRoundedRect(box, 4, 4);
  if (checked) {
    QPainterPath tick;
    tick.moveTo(x + 4, y + 8.5);
    tick.lineTo(x + 7, y + 11.5);
    tick.lineTo(x + 12.5, y + 5);
    p.setPen(QPen(kWhite, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
  // The bar is centred on the box: 5.5 + 5 / 2 = 8, half of 16.
  DrawTextLine(p, QRectF(x + 26, y + 5.5, length, 5), kMist.darker(108));
}

void DrawPreferences(QPainter& p) {
  const QRectF panel(92, 40, 234, 150);
  DrawCard(p, panel, kWhite);
  p.save();
  // Clips to the top 26 pixels: the bottom edge moves up by 150 - 26 = 124. The whole panel is
  // then filled with the card's own radius of 12, so the title strip follows the top corners and
  // ends in a straight edge. The restore below also lifts the clip.
  p.setClipRect(panel.adjusted(0, 0, 0, -panel.height() + 26));
  p.setPen(Qt::NoPen);
  p.setBrush(kNavy);
  p.drawRoundedRect(panel, 12, 12);
  p.restore();
  for (int dot = 0; dot < 3; ++dot) {
    p.setPen(Qt::NoPen);
    p.setBrush(dot == 0 ? kOrange : kSlateLight);
    p.drawEllipse(QPointF(panel.left() + 16 + dot * 12, panel.top() + 13), 3.5, 3.5);
  }
  DrawCheckRow(p, panel.left() + 20, panel.top() + 42, true, 90);
  DrawCheckRow(p, panel.left() + 20, panel.top() + 70, true, 70);
  DrawCheckRow(p, panel.left() + 20, panel.top() + 98, false, 82);
  // A slider for the time-out.
  const double track_y = panel.top() + 131;
  DrawTextLine(p, QRectF(panel.left() + 20, track_y - 2, 150, 4), kMist);
  // The filled part is 96 long from left + 20, so it ends at left + 116, where the knob is
  // centred.
  DrawTextLine(p, QRectF(panel.left() + 20, track_y - 2, 96, 4), kTeal);
  p.setPen(QPen(kWhite, 2));
  p.setBrush(kTeal);
  p.drawEllipse(QPointF(panel.left() + 116, track_y), 7, 7);
  // The animation preview in its frame, top right of the panel.
  const QRectF preview(panel.right() - 74, panel.top() + 42, 54, 36);
  p.setPen(QPen(kMist, 1));
  p.setBrush(kNavy);
  p.drawRoundedRect(preview, 4, 4);
  DrawGlobe(p, QRectF(preview.center().x() - 13, preview.center().y() - 13, 26, 26), kTeal, kWhite,
            0.3);

  // The cog badge over the panel's corner.
  const QRectF badge(panel.right() - 30, panel.bottom() - 44, 62, 62);
  p.setPen(QPen(kWhite, 3));
  p.setBrush(kSlate);
  p.drawEllipse(badge);
  DrawCompile(p, badge.adjusted(12, 12, -12, -12), kCream);
  DrawCaption(p, QStringLiteral("Preferences"),
              QStringLiteral("What the people who run your site may do"));
}

void DrawPasswords(QPainter& p) {
  const QRectF list(96, 34, 226, 158);
  DrawCard(p, list, kWhite);
  const bool locked[] = {true, false, true, false};
  for (int row = 0; row < 4; ++row) {
    // Rows are 35 apart; the last starts at 34 + 14 + 105 = 153 and its 26-pixel icon ends at 179,
    // inside the card's bottom at 192. A fifth row would overrun the card and would also need its
    // own entry in `locked`.
    const double y = list.top() + 14 + row * 35;
    if (row > 0) {
      p.setPen(QPen(Mix(kMist, kWhite, 0.5), 1));
      // The icon above ends at y - 9, so this line runs midway through the gap.
      p.drawLine(QPointF(list.left() + 12, y - 4.5), QPointF(list.right() - 12, y - 4.5));
    }
    DrawPage(p, QRectF(list.left() + 14, y, 26, 26), kSlate);
    DrawTextLine(p, QRectF(list.left() + 50, y + 7, 96 - row * 9, 5), kSlate.lighter(150));
    DrawTextLine(p, QRectF(list.left() + 50, y + 16, 58, 4), kMist);
    if (locked[row]) {
      DrawPadlock(p, QRectF(list.right() - 42, y - 1, 28, 28), kOrange, kNavy);
    } else {
      p.setPen(QPen(kMist, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      // Shares its centre with the padlock drawn for locked rows: right - 42 + 14 = right - 28.
      p.drawEllipse(QPointF(list.right() - 28, y + 13), 8, 8);
    }
  }
  DrawCaption(p, QStringLiteral("Page Passwords"),
              QStringLiteral("Protect single pages, or the whole site"));
}

void DrawAddPassword(QPainter& p) {
  const QRectF sheet(150, 30, 118, 156);
  DrawCard(p, sheet, kWhite, 8);
  DrawGlobe(p, QRectF(sheet.left() + 16, sheet.top() + 16, 24, 24), kTeal, kWhite, 0.5);
  DrawTextLine(p, QRectF(sheet.left() + 48, sheet.top() + 21, 52, 6), kSlate.lighter(150));
  DrawTextLine(p, QRectF(sheet.left() + 48, sheet.top() + 32, 36, 4), kMist);
  for (int line = 0; line < 4; ++line)
    DrawTextLine(p, QRectF(sheet.left() + 16, sheet.top() + 56 + line * 12, line == 3 ? 54 : 86, 4),
                 kMist);
  // The password field: dots in a rounded box.
  const QRectF field(sheet.left() + 14, sheet.top() + 116, 90, 24);
  p.setPen(QPen(kSlateLight, 1.4));
  p.setBrush(kCream);
  p.drawRoundedRect(field, 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(kNavy);
  for (int dot = 0; dot < 5; ++dot)
    p.drawEllipse(QPointF(field.left() + 16 + dot * 13, field.center().y()), 3.2, 3.2);

  // The key across the sheet's left edge and the add badge on its right.
  p.save();
  // Moves the origin near the sheet's left edge and turns about it; -35 is anticlockwise, which
  // lifts the key's toothed right end. The restore afterwards lets the badge be placed in page
  // coordinates again.
  p.translate(sheet.left() - 6, sheet.top() + 92);
  p.rotate(-35);
  DrawKey(p, QRectF(-44, -30, 70, 70), kOrange);
  p.restore();
  DrawPlusBadge(p, QRectF(sheet.right() - 24, sheet.top() - 12, 44, 44), kTeal, kWhite);
  DrawCaption(p, QStringLiteral("Add a Page Password"),
              QStringLiteral("Choose a page and the password that opens it"));
}

}  // namespace

const std::vector<PagePicture>& PagePictures() {
  // Built on the first call and shared by later ones, so callers may keep the returned reference.
  static const std::vector<PagePicture> pictures{
      {PageSubject::kProject, "Project.bmp"},
      {PageSubject::kPreferences, "Prefs.bmp"},
      {PageSubject::kPasswords, "Pass.bmp"},
      {PageSubject::kAddPassword, "AddPass.bmp"},
  };
  return pictures;
}

QImage DrawPagePicture(PageSubject subject) {
  QImage picture(kPageSize, QImage::Format_RGB32);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Must come first: a new QImage holds undefined pixels, and the backdrop is what fills all of
  // them.
  DrawBackdrop(p);
  // With no default, a subject without a case would yield the bare backdrop.
  switch (subject) {
    case PageSubject::kProject:
      DrawProject(p);
      break;
    case PageSubject::kPreferences:
      DrawPreferences(p);
      break;
    case PageSubject::kPasswords:
      DrawPasswords(p);
      break;
    case PageSubject::kAddPassword:
      DrawAddPassword(p);
      break;
  }
  return picture;
}

}  // namespace quorvex::art
