#include "ui/sheet.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QPixmap>

namespace quorvex::ui {

void UseWallpaper(QWidget& sheet) {
  QPalette palette = sheet.palette();
  palette.setBrush(QPalette::Window, QBrush(QPixmap(":/art/wallpaper.png")));
  sheet.setPalette(palette);
  sheet.setAutoFillBackground(true);
}

void UseCompactText(QWidget& sheet) {
  QFont font = sheet.font();
  font.setFamily(QStringLiteral("DejaVu Sans"));
  font.setStretch(QFont::SemiCondensed);
  sheet.setFont(font);
  sheet.setStyleSheet("QCheckBox { spacing: 3px; }");
}

void MakeRounded(QPushButton& button) {
  button.setStyleSheet(
      "QPushButton { border: 1px solid #8a6d4b; border-radius: 9px; padding: 2px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff8ee, stop:1 #f1d9b8); }"
      "QPushButton:hover { background: #ffe9c9; }"
      "QPushButton:pressed { background: #e8c99e; }"
      "QPushButton:disabled { color: #a08c74; background: #efe3d2; }");
}

}  // namespace quorvex::ui
