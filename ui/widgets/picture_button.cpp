#include "ui/widgets/picture_button.h"

#include <QEnterEvent>
#include <QPainter>

#include "ui/widgets/focus_style.h"
#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {
namespace {

// How much of its normal picture a disabled button without a disabled picture
// shows.
constexpr double kFadedOpacity = 0.45;
// The focus mark is a ring in the skin's accent with a light line inside it,
// so that it shows on dark and on orange buttons alike.
constexpr QColor kFocusInnerRing{255, 244, 222};

// `region` shrunk by `by` pixels on every side.
QRegion Eroded(const QRegion& region, int by) {
  QRegion eroded = region;
  for (const QPoint shift : {QPoint(by, 0), QPoint(-by, 0), QPoint(0, by), QPoint(0, -by),
                             QPoint(by, by), QPoint(-by, by), QPoint(by, -by), QPoint(-by, -by)}) {
    eroded &= region.translated(shift);
  }
  return eroded;
}

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::TabFocus);
}

void PictureButton::SetPictures(const QImage& normal, const QImage& hot, const QImage& down,
                                const QImage& disabled) {
  normal_ = KeyOutMagenta(normal);
  hot_ = KeyOutMagenta(hot);
  down_ = KeyOutMagenta(down);
  disabled_ = disabled.isNull() ? QImage() : KeyOutMagenta(disabled);
  resize(normal_.size());
  const QRegion shape = OpaqueRegion(normal);
  setMask(shape);
  // Inside the picture's one-pixel outline: two pixels of amber, one of light.
  focus_ring_ = Eroded(shape, 1) - Eroded(shape, 3);
  focus_inner_ring_ = Eroded(shape, 3) - Eroded(shape, 4);
  updateGeometry();
  update();
}

PictureButton::Look PictureButton::CurrentLook() const {
  if (!isEnabled()) return Look::kDisabled;
  if (isDown()) return Look::kDown;
  if (underMouse() || ShowsFocus()) return Look::kHot;
  return Look::kNormal;
}

QSize PictureButton::sizeHint() const { return normal_.size(); }

const QImage& PictureButton::PictureOf(Look look) const {
  switch (look) {
    case Look::kHot:
      return hot_;
    case Look::kDown:
      return down_;
    case Look::kDisabled:
      return disabled_.isNull() ? normal_ : disabled_;
    case Look::kNormal:
      break;
  }
  return normal_;
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Look look = CurrentLook();
  if (look == Look::kDisabled && disabled_.isNull()) painter.setOpacity(kFadedOpacity);
  painter.drawImage(0, 0, PictureOf(look));
  if (ShowsFocus() && look != Look::kDisabled) DrawFocusMark(painter);
}

bool PictureButton::ShowsFocus() const {
  return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void PictureButton::DrawFocusMark(QPainter& painter) const {
  painter.setOpacity(1.0);
  painter.setClipRegion(focus_ring_);
  painter.fillRect(rect(), kFocusColour);
  painter.setClipRegion(focus_inner_ring_);
  painter.fillRect(rect(), kFocusInnerRing);
}

void PictureButton::enterEvent(QEnterEvent* event) {
  update();
  QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

bool PictureButton::hitButton(const QPoint& pos) const {
  return mask().isEmpty() ? rect().contains(pos) : mask().contains(pos);
}

}  // namespace quorvex::ui
