#pragma once

#include <QColor>
#include <QProxyStyle>

namespace quorvex::ui {

// The skin's accent, in which every control shows that it has the keyboard
// focus.
inline constexpr QColor kFocusColour{255, 166, 48};

// A style that draws the keyboard focus of the standard controls in the
// skin's accent instead of the desktop's selection colour: the frame of a
// focused field, drop-down or button, and the rounded mark around a focused
// check box's caption or button's face. As the underlying style does, the
// mark around a caption shows only after the focus moved by keyboard.
class FocusStyle final : public QProxyStyle {
 public:
  // Takes ownership of `base`.
  explicit FocusStyle(QStyle* base);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
};

}  // namespace quorvex::ui
