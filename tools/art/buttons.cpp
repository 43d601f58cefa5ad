/*
 * Draws the picture buttons, one image for each button and state. PictureButtons gives the table,
 * StatesOf the states to draw for an entry and StateSuffix the ending that tells their names
 * apart. DrawButton picks a drawer by shape, lets it paint on a clear image whose origin is the
 * button's own corner, and finally joins the result with the patch of skin under the button. The
 * drawers show a state by colour, and move the glyph and any caption down one pixel when pressed.
 */
#include "tools/art/buttons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "tools/art/glyphs.h"
#include "tools/art/keyed_image.h"
#include "tools/art/palette.h"
#include "tools/art/shell_layout.h"
#include "tools/art/typeface.h"

namespace quorvex::art {
namespace {

using GlyphDrawer = void (*)(QPainter&, const QRectF&, const QColor&);

// The names must match those in PictureButtons. Any other name gets the power sign, which is how
// "exit" comes by its glyph, so a new rail button needs a line here to have its own.
GlyphDrawer RailGlyph(const std::string& name) {
  if (name == "open") return DrawOpenFolder;
  if (name == "new") return DrawNewPage;
  if (name == "save") return DrawDisk;
  if (name == "saveas") return DrawDiskWithPen;
  return DrawPower;
}

// The fills are translucent white or black, so the skin's shading stays visible through the pill.
// A disabled state would look like the normal one, but StatesOf gives none to rail buttons.
void DrawRailButton(QPainter& p, const PictureButton& button, ButtonState state) {
  const QRectF pill =
      QRectF(0, 0, button.place.width(), button.place.height()).adjusted(3, 3, -3, -3);
  const double shift = state == ButtonState::kDown ? 1 : 0;
  QLinearGradient fill(0, pill.top(), 0, pill.bottom());
  switch (state) {
    case ButtonState::kHot:
      fill.setColorAt(0, QColor(255, 255, 255, 58));
      fill.setColorAt(1, QColor(255, 255, 255, 26));
      break;
    case ButtonState::kDown:
      fill.setColorAt(0, QColor(0, 0, 0, 90));
      fill.setColorAt(1, QColor(0, 0, 0, 50));
      break;
    default:
      fill.setColorAt(0, QColor(255, 255, 255, 30));
      fill.setColorAt(1, QColor(255, 255, 255, 10));
  }
  p.setPen(QPen(QColor(255, 255, 255, state == ButtonState::kDown ? 20 : 44), 1));
  p.setBrush(fill);
  // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it crisp and
  // inside the pill.
  p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
  if (state == ButtonState::kHot) {
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(pill.left() + 3, pill.top() + 8, 3, pill.height() - 16), 1.5, 1.5);
  }

  const QColor glyph_colour =
      state == ButtonState::kHot ? kOrangeLight : Mix(kOrangeLight, kCream, 0.25);
  const QRectF glyph(pill.left() + 9, pill.center().y() - 10 + shift, 20, 20);
  RailGlyph(button.name)(p, glyph, glyph_colour);

  // Runs from 8 right of the glyph to 5 short of the pill's edge. With the pill's inset of 3 the
  // glyph spans x = 12 to 32 and the text starts at 40, so a button 120 wide would leave the
  // caption 72.
  const QRectF text(glyph.right() + 8, pill.top() + shift, pill.right() - 5 - glyph.right() - 8,
                    pill.height());
  const QString caption = QString::fromUtf8(button.caption);
  p.setFont(ShrunkToFit(Typeface(13, QFont::DemiBold), caption, text.width(), 9));
  p.setPen(state == ButtonState::kHot ? kWhite : kCream);
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, caption);
}

// The state only chooses colours and the shift; the painting below is common to all four. The
// glyph keeps its white except when disabled, where it is dulled along with the capsule.
void DrawCompileButton(QPainter& p, const PictureButton& button, ButtonState state) {
  const QRectF capsule =
      QRectF(0, 0, button.place.width(), button.place.height()).adjusted(2, 2, -2, -2);
  QColor top = kOrangeLight, middle = kOrange, bottom = kOrangeDeep, glyph = kWhite;
  switch (state) {
    case ButtonState::kHot:
      top = top.lighter(112), middle = middle.lighter(112), bottom = bottom.lighter(110);
      break;
    case ButtonState::kDown:
      top = kOrange, middle = kOrangeDeep, bottom = kOrangeDeep.darker(120);
      break;
    case ButtonState::kDisabled:
      top = Mix(kSlateLight, kMist, 0.3), middle = kSlateLight, bottom = kSlate;
      glyph = Mix(kMist, kSlate, 0.35);
      break;
    case ButtonState::kNormal:
      break;
  }
  QLinearGradient fill(0, capsule.top(), 0, capsule.bottom());
  fill.setColorAt(0, top);
  fill.setColorAt(0.45, middle);
  fill.setColorAt(1, bottom);
  p.setPen(QPen(kNavyDeep, 1));
  p.setBrush(fill);
  p.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  QLinearGradient sheen(0, capsule.top(), 0, capsule.center().y());
  sheen.setColorAt(0, QColor(255, 255, 255, state == ButtonState::kDown ? 20 : 70));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(sheen);
  // Covers the upper half only. The sheen reaches zero alpha at the centre line, where this shape
  // ends, so its lower edge leaves no seam.
  p.drawRoundedRect(capsule.adjusted(2, 2, -2, -capsule.height() / 2), 10, 10);

  const double shift = state == ButtonState::kDown ? 1 : 0;
  const double size = 29;
  DrawCompile(
      p,
      QRectF(capsule.center().x() - size / 2, capsule.center().y() - size / 2 + shift, size, size),
      glyph);
}

// The radius is fixed and does not follow the button's size: with its outline the disc is 32
// across, and a smaller place would cut it off.
void DrawHelpButton(QPainter& p, const PictureButton& button, ButtonState state) {
  const QRectF area(0, 0, button.place.width(), button.place.height());
  const QPointF centre = area.center();
  const double radius = 15.5;
  QColor fill = kTeal;
  if (state == ButtonState::kHot) fill = fill.lighter(118);
  if (state == ButtonState::kDown) fill = fill.darker(125);
  // Moving the gradient's centre left and up makes the light seem to come from the upper left.
  QRadialGradient shade(centre - QPointF(5, 6), radius * 1.7);
  shade.setColorAt(0, fill.lighter(130));
  shade.setColorAt(1, fill.darker(115));
  p.setPen(QPen(kNavyDeep, 1));
  p.setBrush(shade);
  p.drawEllipse(centre, radius, radius);
  const double shift = state == ButtonState::kDown ? 1 : 0;
  DrawQuestion(p, QRectF(centre.x() - 11, centre.y() - 11 + shift, 22, 22), kWhite);
}

}  // namespace

// Built on the first call and kept for the whole run, so references to its entries stay valid. The
// name serves both as file stem and as the key for RailGlyph; captions are read for rail buttons
// only.
const std::vector<PictureButton>& PictureButtons() {
  static const std::vector<PictureButton> buttons{
      {"open", shell::kOpenButton, "Open", ButtonShape::kRail},
      {"new", shell::kNewButton, "New", ButtonShape::kRail},
      {"save", shell::kSaveButton, "Save", ButtonShape::kRail},
      {"saveas", shell::kSaveAsButton, "Save As", ButtonShape::kRail},
      {"exit", shell::kExitButton, "Exit", ButtonShape::kRail},
      {"compile", shell::kCompileButton, "", ButtonShape::kCompile},
      {"help", shell::kHelpButton, "", ButtonShape::kHelp},
  };
  return buttons;
}

// Only DrawCompileButton has colours for the disabled state, so adding it for another shape needs
// work in that drawer too.
std::vector<ButtonState> StatesOf(const PictureButton& button) {
  std::vector<ButtonState> states{ButtonState::kNormal, ButtonState::kHot, ButtonState::kDown};
  if (button.shape == ButtonShape::kCompile) states.push_back(ButtonState::kDisabled);
  return states;
}

std::string StateSuffix(ButtonState state) {
  switch (state) {
    case ButtonState::kHot:
      return "-hot";
    case ButtonState::kDown:
      return "-down";
    case ButtonState::kDisabled:
      return "-disabled";
    case ButtonState::kNormal:
      break;
  }
  return "";
}

QImage DrawButton(const PictureButton& button, ButtonState state, const QImage& skin) {
  QImage drawing(button.place.size(), QImage::Format_ARGB32_Premultiplied);
  drawing.fill(Qt::transparent);
  QPainter p(&drawing);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  switch (button.shape) {
    case ButtonShape::kRail:
      DrawRailButton(p, button, state);
      break;
    case ButtonShape::kCompile:
      DrawCompileButton(p, button, state);
      break;
    case ButtonShape::kHelp:
      DrawHelpButton(p, button, state);
      break;
  }
  p.end();
  // The painter has to be finished before the drawing is read. QImage::copy does not fail for a
  // place beyond the skin's edge; it fills the part outside with zero pixels.
  return KeyedOver(drawing, skin.copy(shell::OnSkin(button.place)));
}

}  // namespace quorvex::art
