#pragma once

#include <QPushButton>
#include <QWidget>

#include "ui/widgets/avi_player.h"
#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// The preferences page: the preview of the project's animation, and OK and
// Cancel, which accept or drop the working copies of the project's
// preferences.
class PrefsPage final : public QWidget {
  Q_OBJECT

 public:
  PrefsPage(BalloonHint& hints, QWidget* parent);

  QPushButton& OKBtn() { return *ok_btn_; }
  QPushButton& CancelBtn() { return *cancel_btn_; }
  // Animate1.
  AviPlayer& Preview() { return *preview_; }

 private:
  QPushButton* ok_btn_ = nullptr;
  QPushButton* cancel_btn_ = nullptr;
  AviPlayer* preview_ = nullptr;
};

}  // namespace quorvex::ui
