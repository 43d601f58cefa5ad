/*
 * Animates one picture growing over another, driven by a timer. The setters store pictures for the
 * next run, and Start copies them and resets the percentage. Each tick runs Step, which advances
 * the percentage and requests a repaint, and paintEvent draws from those copies.
 */
#include "ui/widgets/page_transition.h"

#include <QPainter>
#include <algorithm>

namespace quorvex::ui {
namespace {

// `picture` scaled to fit `area` with its proportions kept, then to `percent`
// of that size, centred on `area`.
QRect CentredRect(const QImage& picture, const QRect& area, int percent) {
  const QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
  // A 200x100 picture in a 100x100 area fits as 100x50, so 4 percent gives 4x2.
  const QSize size = fitted * (percent / 100.0);
  QRect rect(QPoint(), size);
  rect.moveCenter(area.center());
  return rect;
}

}  // namespace

PageTransition::PageTransition(QWidget* parent) : QWidget(parent), colour_(Qt::white) {
  timer_.setInterval(kFrameMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &PageTransition::Step);
}

// Unlike the pictures, the colour is not copied by Start, so a change shows even mid-run.
void PageTransition::SetColor(const QColor& colour) {
  colour_ = colour;
  update();
}

void PageTransition::SetBackground(const QImage& picture) { background_ = picture; }

void PageTransition::SetPicture(const QImage& picture) { picture_ = picture; }

const QImage& PageTransition::Background() const { return background_; }

const QImage& PageTransition::Picture() const { return picture_; }

void PageTransition::Start() {
  if (Running()) return;
  // QImage shares its pixels until either side writes, so these are copies
  // that later Set calls cannot reach.
  shown_background_ = background_;
  shown_picture_ = picture_;
  progress_ = 0;
  timer_.start();
  update();
}

// Progress and the copied pictures stay, so repaints keep showing the frame reached.
void PageTransition::Stop() { timer_.stop(); }

bool PageTransition::Running() const { return timer_.isActive(); }

int PageTransition::Progress() const { return progress_; }

void PageTransition::Step() {
  // Steps of 4 reach 100 on the 25th tick.
  progress_ = std::min(progress_ + kStepPercent, 100);
  update();
  if (progress_ < 100) return;
  // Stopping before the signal lets a directly connected slot call Start, which returns early
  // while the timer is active.
  timer_.stop();
  emit Completed();
}

void PageTransition::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(rect(), colour_);
  if (!shown_background_.isNull()) {
    painter.drawImage(CentredRect(shown_background_, rect(), 100), shown_background_);
  }
  if (!shown_picture_.isNull() && progress_ > 0) {
    painter.drawImage(CentredRect(shown_picture_, rect(), progress_), shown_picture_);
  }
}

}  // namespace quorvex::ui
