#include "ui/hot_spot.h"

#include <QMouseEvent>

namespace quorvex::ui {

HotSpot::HotSpot(const char* name, QRect place, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  setGeometry(place);
  setAttribute(Qt::WA_NoSystemBackground);
}

void HotSpot::mousePressEvent(QMouseEvent* event) {
  // Taken here, so that a press on the spot does not move the window.
  event->accept();
}

void HotSpot::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Clicked();
  }
}

}  // namespace quorvex::ui
