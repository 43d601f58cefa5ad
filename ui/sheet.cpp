/*
 * Gives the pages their shared look and builds their buttons from tables. AddButtons turns each
 * row into a child button, fits its caption, rounds it if asked and attaches its hint. FindButton
 * and SetTabOrder look controls up by object name, so the controls must have been made and named
 * before.
 */
#include "ui/sheet.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <stdexcept>
#include <string>

namespace quorvex::ui {

void UseWallpaper(QWidget& sheet) {
  // The brush goes into a copy of the palette, which takes effect only once it is set back.
  // Without the automatic fill a child widget would not paint its window brush.
  QPalette palette = sheet.palette();
  palette.setBrush(QPalette::Window, QBrush(QPixmap(":/art/wallpaper.png")));
  sheet.setPalette(palette);
  sheet.setAutoFillBackground(true);
}

void FitCaption(QWidget& control, QString caption, int room) {
  // The mnemonic mark is not drawn as a character, so it must not count towards the width.
  caption.remove('&');
  QFont font = control.font();
  // Each pass measures the font as the previous pass left it. A caption that fits at 90 gets 95,
  // then 90, and the loop stops; one still too wide at 75 gets 70 and is not measured again, so it
  // may overflow.
  for (int stretch = 95; stretch >= 70 && QFontMetrics(font).horizontalAdvance(caption) > room;
       stretch -= 5) {
    font.setStretch(stretch);
  }
  control.setFont(font);
}

void FitCaption(QCheckBox& box) {
  const QStyle* style = box.style();
  FitCaption(box, box.text(),
             box.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box) -
                 style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &box));
}

void FitCaption(QPushButton& button) { FitCaption(button, button.text(), button.width() - 10); }

void MakeCaptionBar(QLabel& bar) {
  bar.setIndent(4);
  bar.setStyleSheet(
      "QLabel { color: white; font-weight: bold;"
      " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0a246a, stop:1 #a6caf0);"
      " }");
}

void MakeRounded(QPushButton& button) {
  button.setStyleSheet(
      "QPushButton { border: 1px solid #8a6d4b; border-radius: 9px; padding: 2px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff8ee, stop:1 #f1d9b8); }"
      "QPushButton:hover { background: #ffe9c9; }"
      "QPushButton:pressed { background: #e8c99e; }"
      "QPushButton:disabled { color: #a08c74; background: #efe3d2; }");
}

void AddButtons(QWidget& page, std::span<const ButtonRow> rows, BalloonHint& hints) {
  for (const ButtonRow& row : rows) {
    auto* button = new QPushButton(row.caption, &page);
    button->setObjectName(row.name);
    // FitCaption reads the button's width, so the place has to be set first.
    button->setGeometry(row.place);
    FitCaption(*button);
    if (row.rounded) MakeRounded(*button);
    hints.Attach(button, row.hint);
  }
}

QPushButton& FindButton(const QWidget& page, const char* name) {
  auto* button = page.findChild<QPushButton*>(name);
  if (button == nullptr) throw std::logic_error(std::string("no button ") + name);
  return *button;
}

void AddFrame(QWidget& page, QRect place) {
  auto* frame = new QFrame(&page);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame->setGeometry(place);
}

void SetTabOrder(QWidget& page, std::initializer_list<const char*> names) {
  QWidget* previous = nullptr;
  for (const char* name : names) {
    QWidget* control = page.findChild<QWidget*>(name);
    if (previous != nullptr) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace quorvex::ui
