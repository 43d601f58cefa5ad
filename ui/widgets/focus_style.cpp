#include "ui/widgets/focus_style.h"

#include <QPainter>
#include <QStyleOption>

namespace quorvex::ui {
namespace {

// Draws with `draw` a copy of `option` that has the accent as its selection
// colour, in which the underlying style draws a focused control's frame;
// false when `option` is not an `Option`.
template <typename Option>
bool DrawAccented(const QStyleOption* option, const auto& draw) {
  const auto* typed = qstyleoption_cast<const Option*>(option);
  if (typed == nullptr) return false;
  Option accented = *typed;
  accented.palette.setColor(QPalette::Highlight, kFocusColour);
  draw(&accented);
  return true;
}

// The mark of keyboard focus: a rounded ring in the accent just inside `rect`.
void DrawFocusRing(QPainter* painter, QRect rect) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(kFocusColour, 1.6));
  painter->setBrush(Qt::NoBrush);
  painter->drawRoundedRect(QRectF(rect).adjusted(0.8, 0.8, -0.8, -0.8), 3, 3);
  painter->restore();
}

}  // namespace

FocusStyle::FocusStyle(QStyle* base) : QProxyStyle(base) {}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameFocusRect) {
    if (option->state & State_KeyboardFocusChange) DrawFocusRing(painter, option->rect);
    return;
  }
  if (option->state & State_HasFocus) {
    const auto draw = [&](const QStyleOption* accented) {
      QProxyStyle::drawPrimitive(element, accented, painter, widget);
    };
    if (element == PE_PanelButtonCommand && DrawAccented<QStyleOptionButton>(option, draw)) {
      // A plain button's face gets the ring the rounded buttons wear.
      if (option->state & State_KeyboardFocusChange) {
        DrawFocusRing(painter, option->rect.adjusted(2, 2, -2, -2));
      }
      return;
    }
    if (element == PE_FrameLineEdit && DrawAccented<QStyleOptionFrame>(option, draw)) return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
  if (option->state & State_HasFocus) {
    const auto draw = [&](const QStyleOption* accented) {
      QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(accented),
                                      painter, widget);
    };
    if (control == CC_ComboBox && DrawAccented<QStyleOptionComboBox>(option, draw)) return;
    if (control == CC_SpinBox && DrawAccented<QStyleOptionSpinBox>(option, draw)) return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

}  // namespace quorvex::ui
