#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace quorvex::ui {

// The picture shown while the program loads. Owned by nobody: it deletes
// itself once the main window has come up.
class Splash : public QWidget {  // objectName "TSplashForm"
  Q_OBJECT
 public:
  // 410x310, no caption (Qt::SplashScreen | FramelessWindowHint | WindowStaysOnTopHint), centred
  // on the primary screen, busy cursor (Qt::BusyCursor), a panel with a 4-pixel raised border
  // holding the 400x300 picture. Shown and painted at once (show + repaint + processEvents).
  explicit Splash(const QImage& picture);
  // Hides and deletes itself (deleteLater) the first time `main_window` becomes active
  // (QEvent::WindowActivate on it, or QGuiApplication::focusWindowChanged to its window),
  // at once when it is active already, and when `main_window` goes without ever becoming
  // active.
  void CloseWhenActive(QWidget* main_window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Close();

  QPointer<QWidget> main_window_;
  bool closing_ = false;
};

}  // namespace quorvex::ui
