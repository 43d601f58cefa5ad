#include "ui/widgets/picture_button.h"

#include <QEnterEvent>
#include <QPainter>

#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {
namespace {

// How much of its normal picture a disabled button without a disabled picture
// shows.
constexpr double kFadedOpacity = 0.45;

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void PictureButton::SetPictures(const QImage& normal, const QImage& hot, const QImage& down,
                                const QImage& disabled) {
  normal_ = KeyOutMagenta(normal);
  hot_ = KeyOutMagenta(hot);
  down_ = KeyOutMagenta(down);
  disabled_ = disabled.isNull() ? QImage() : KeyOutMagenta(disabled);
  resize(normal_.size());
  setMask(OpaqueRegion(normal));
  updateGeometry();
  update();
}

PictureButton::Look PictureButton::CurrentLook() const {
  if (!isEnabled()) return Look::kDisabled;
  if (isDown()) return Look::kDown;
  if (underMouse()) return Look::kHot;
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
