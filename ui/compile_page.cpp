/*
 * Lays out the compile page at fixed places and passes what the compile reports on to its labels
 * and gauges. The page neither runs a compile nor connects the button's click; its owner does that
 * through AbortButton(). One button serves for both aborting and going back, with OfferAbort and
 * OfferBack switching its text and hint.
 */
#include "ui/compile_page.h"

#include "app/run_state.h"
#include "platform/shown_text.h"
#include "ui/sheet.h"
#include "ui/text.h"

namespace quorvex::ui {
namespace {

// A gauge from 0 to 100 that shows its percentage, in `colour`.
QProgressBar* AddGauge(QWidget* parent, const char* name, QRect place, const char* colour,
                       bool bold) {
  auto* gauge = new QProgressBar(parent);
  gauge->setObjectName(name);
  gauge->setGeometry(place);
  gauge->setRange(0, 100);
  gauge->setValue(0);
  gauge->setTextVisible(true);
  gauge->setAlignment(Qt::AlignCenter);
  // %1 is the optional bold rule, empty for a plain gauge, and %2 is the colour of the filled
  // part.
  gauge->setStyleSheet(QString("QProgressBar { border: 1px solid #8a6d4b; border-radius: 3px;"
                               " background: #fffaf2; color: #1d2433; %1 }"
                               "QProgressBar::chunk { background: %2; }")
                           .arg(bold ? "font-weight: bold;" : "", colour));
  return gauge;
}

}  // namespace

CompilePage::CompilePage(BalloonHint& hints, QWidget* parent) : QWidget(parent), hints_(hints) {
  setObjectName("CompileSheet");
  UseWallpaper(*this);
  action_lbl_ = new QLabel(kPreparingForCompilation, this);
  action_lbl_->setObjectName("ActionLbl");
  action_lbl_->setGeometry(9, 28, 400, 26);
  action_lbl_->setAlignment(Qt::AlignCenter);
  QFont action_font = action_lbl_->font();
  action_font.setPixelSize(16);
  action_lbl_->setFont(action_font);

  file_lbl_ = new PathLabel(this);
  file_lbl_->setObjectName("FileLbl");
  file_lbl_->setGeometry(30, 78, 358, 17);

  file_progress_ = AddGauge(this, "FileProgress", QRect(30, 100, 358, 20), "#2f6fd6", false);

  auto* total_caption = new QLabel("Total Progress For Compilation", this);
  total_caption->setObjectName("TotalCaptionLbl");
  total_caption->setGeometry(30, 146, 358, 17);

  total_progress_ = AddGauge(this, "TotalProgress", QRect(30, 166, 358, 22), "#d43a2f", true);

  abort_btn_ = new QPushButton(this);
  abort_btn_->setObjectName("Compile");
  abort_btn_->setGeometry(160, 222, 98, 35);
  MakeRounded(*abort_btn_);
  // Needs abort_btn_ to exist, so it comes last; it gives the new button the same text and hint as
  // a later return to Abort.
  OfferAbort();
}

// The page keeps no flag for which use is on offer, so the code that handles the click has to know
// it.
void CompilePage::OfferAbort() {
  abort_btn_->setText("&Abort");
  hints_.Attach(abort_btn_, "Click to abort");
}

void CompilePage::OfferBack() {
  abort_btn_->setText("&Back");
  hints_.Attach(abort_btn_, "Click to go back");
}

void CompilePage::ShowAction(std::string_view text) { action_lbl_->setText(ToQString(text)); }

void CompilePage::ShowFile(std::string_view text) {
  file_lbl_->SetPath(ToQString(ShownText(text)));
}

// QProgressBar ignores a value outside its range, so a percentage below 0 or above 100 leaves the
// gauge where it was.
void CompilePage::ShowFileProgress(int percent) { file_progress_->setValue(percent); }

void CompilePage::ShowTotalProgress(int percent) { total_progress_->setValue(percent); }

}  // namespace quorvex::ui
