/*
 * Paints a picture as the window's face and lets a left press on its bare parts drag the window. A
 * press first asks the platform to run the move; when that is refused, dragging_ and drag_offset_
 * carry the drag through the move and release handlers.
 */
#include "ui/widgets/skinned_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {

SkinnedWindow::SkinnedWindow(const QImage& skin, QPoint skin_origin, QSize client_size,
                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      skin_(skin),
      keyed_skin_(KeyOutMagenta(skin)),
      skin_origin_(skin_origin) {
  setFixedSize(client_size);
  setMask(OpaqueRegion(skin_, skin_origin_));
}

const QImage& SkinnedWindow::Skin() const { return skin_; }

void SkinnedWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(skin_origin_, keyed_skin_);
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
  // Presses that a child control let through (a label, a frame) do not move
  // the window: only the uncovered skin is the window's handle.
  const QPoint at = event->position().toPoint();
  if (event->button() != Qt::LeftButton || childAt(at) != nullptr) {
    QWidget::mousePressEvent(event);
    return;
  }
  QWindow* window = windowHandle();
  // Once the system runs the move, dragging_ stays false, so mouseMoveEvent does not position the
  // window a second time.
  if (window != nullptr && window->startSystemMove()) return;
  dragging_ = true;
  // With the window at (100, 80), a press at (130, 95) stores (30, 15); a pointer at (200, 120)
  // then puts the window at (170, 105).
  drag_offset_ = event->globalPosition().toPoint() - pos();
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  move(event->globalPosition().toPoint() - drag_offset_);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

}  // namespace quorvex::ui
