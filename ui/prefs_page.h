#pragma once

#include <QPushButton>
#include <QWidget>

#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// The preferences page: its OK and Cancel, which accept or drop the working
// copies of the project's preferences.
class PrefsPage final : public QWidget {
  Q_OBJECT

 public:
  PrefsPage(BalloonHint& hints, QWidget* parent);

  QPushButton& OKBtn() { return *ok_btn_; }
  QPushButton& CancelBtn() { return *cancel_btn_; }

 private:
  QPushButton* ok_btn_ = nullptr;
  QPushButton* cancel_btn_ = nullptr;
};

}  // namespace quorvex::ui
