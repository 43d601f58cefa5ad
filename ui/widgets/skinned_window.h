#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace quorvex::ui {

// The frameless main window's base: the skin picture gives the window its look
// and its shape, and dragging the skin moves the window.
class SkinnedWindow : public QWidget {
  Q_OBJECT
 public:
  // Frameless (Qt::FramelessWindowHint), fixed client size, the skin drawn at `skin_origin`,
  // and the window's mask = OpaqueRegion(skin, skin_origin) (a real window shape: the desktop
  // shows through the magenta). A left-button press on the window itself (not on a child
  // control) starts the system move (windowHandle()->startSystemMove()); where the
  // desktop cannot move windows for the program, the window follows the pointer itself
  // until the button is released.
  SkinnedWindow(const QImage& skin, QPoint skin_origin, QSize client_size,
                QWidget* parent = nullptr);
  const QImage& Skin() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QImage skin_;
  QImage keyed_skin_;
  QPoint skin_origin_;
  bool dragging_ = false;
  QPoint drag_offset_;  // the pointer's global position minus the window's, while dragging
};

}  // namespace quorvex::ui
