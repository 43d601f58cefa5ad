#include "ui/prefs_page.h"

#include <QFrame>

#include "ui/sheet.h"

namespace quorvex::ui {
namespace {

QPushButton* AddButton(QWidget* page, const char* name, const char* caption, QRect place,
                       const char* hint, BalloonHint& hints) {
  auto* button = new QPushButton(caption, page);
  button->setObjectName(name);
  button->setGeometry(place);
  MakeRounded(*button);
  hints.Attach(button, hint);
  return button;
}

}  // namespace

PrefsPage::PrefsPage(BalloonHint& hints, QWidget* parent) : QWidget(parent) {
  setObjectName("PrefsSheet");
  UseWallpaper(*this);
  auto* preview_frame = new QFrame(this);
  preview_frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  preview_frame->setGeometry(315, 56, 68, 45);
  preview_ = new AviPlayer(this);
  preview_->setObjectName("Animate1");
  preview_->setGeometry(319, 59, 60, 39);
  hints.Attach(preview_, "The AVI that will be\r\ndisplayed by your browser");
  ok_btn_ = AddButton(this, "OKBtn", "&OK", QRect(7, 245, 68, 30),
                      "Accept changes made to ALL\r\npreferences (including installer etc)",
                      hints);
  cancel_btn_ = AddButton(this, "CancelBtn", "&Cancel", QRect(334, 245, 68, 30),
                          "Ignore changes made to ALL\r\npreferences (including installer etc)",
                          hints);
}

}  // namespace quorvex::ui
