#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <string_view>

#include "ui/widgets/balloon_hint.h"
#include "ui/widgets/path_label.h"

namespace quorvex::ui {

// The compile page: the step that runs, the file being added, the progress of
// that file and of the current run, and the Abort button.
class CompilePage final : public QWidget {
  Q_OBJECT

 public:
  CompilePage(BalloonHint& hints, QWidget* parent);

  void ShowAction(std::string_view text);
  // The file being added, its name shown escaped (platform/shown_text.h).
  void ShowFile(std::string_view text);
  void ShowFileProgress(int percent);
  void ShowTotalProgress(int percent);
  // The button's two uses: Abort while a compile runs, and, once a compile
  // has put its files in place, the way back to the page it started from.
  void OfferAbort();
  void OfferBack();

  // The Abort button ("Compile").
  QPushButton& AbortButton() { return *abort_btn_; }

 private:
  QLabel* action_lbl_ = nullptr;
  PathLabel* file_lbl_ = nullptr;
  QProgressBar* file_progress_ = nullptr;
  QProgressBar* total_progress_ = nullptr;
  QPushButton* abort_btn_ = nullptr;
  BalloonHint& hints_;
};

}  // namespace quorvex::ui
