#pragma once

#include <QWidget>

namespace quorvex::ui {

// An invisible place on the skin that acts as a button: a left click inside
// it, while it is enabled, emits Clicked().
class HotSpot final : public QWidget {
  Q_OBJECT

 public:
  HotSpot(const char* name, QRect place, QWidget* parent);

 signals:
  void Clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace quorvex::ui
