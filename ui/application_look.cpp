/*
 * Sets the style and font for the whole application.
 */
#include "ui/application_look.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include "ui/widgets/focus_style.h"

namespace quorvex::ui {

void UseProgramLook() {
  // QApplication takes ownership of the style, so nothing here deletes it.
  QApplication::setStyle(new FocusStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  QApplication::setFont(font);
}

}  // namespace quorvex::ui
