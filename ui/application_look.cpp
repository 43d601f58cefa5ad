#include "ui/application_look.h"

#include <QApplication>
#include <QFont>

namespace quorvex::ui {

void UseProgramLook() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  QApplication::setFont(font);
}

}  // namespace quorvex::ui
