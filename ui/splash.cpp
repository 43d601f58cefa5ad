/*
 * Shows a picture in a frameless window until the main window is active. The constructor builds
 * and paints it; CloseWhenActive then watches the main window through an event filter and two
 * signals, which lead to Close.
 */
#include "ui/splash.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

namespace quorvex::ui {
namespace {

constexpr QSize kClientSize(410, 310);
constexpr int kPanelBorder = 4;
constexpr QRect kPicturePlace(5, 5, 400, 300);  // inside the panel's raised border

}  // namespace

Splash::Splash(const QImage& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("TSplashForm");
  setFixedSize(kClientSize);
  setCursor(Qt::BusyCursor);

  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(kPanelBorder);
  panel->setGeometry(rect());

  auto* image = new QLabel(panel);
  image->setObjectName("Image1");
  image->setPixmap(QPixmap::fromImage(picture));
  image->setGeometry(kPicturePlace);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // rect().center() is (204, 154), so on a 1920x1080 screen at the origin the window moves to
    // (959 - 204, 539 - 154) = (755, 385).
    move(screen->geometry().center() - rect().center());
  }
  show();
  repaint();
  QCoreApplication::processEvents();
}

void Splash::CloseWhenActive(QWidget* main_window) {
  if (main_window->isActiveWindow()) {
    Close();
    return;
  }
  main_window_ = main_window;
  main_window->installEventFilter(this);
  // QPointers are cleared before destroyed is emitted, so Close then finds main_window_ null and
  // skips removing the filter.
  connect(main_window, &QObject::destroyed, this, &Splash::Close);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
    if (window != nullptr && main_window_ && window == main_window_->windowHandle()) Close();
  });
}

bool Splash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == main_window_ && event->type() == QEvent::WindowActivate) Close();
  return false;
}

void Splash::Close() {
  // One activation can arrive both as WindowActivate and as a focus change, and deleteLater keeps
  // the object alive for a while, so a second call must do nothing.
  if (closing_) return;
  closing_ = true;
  if (main_window_) main_window_->removeEventFilter(this);
  disconnect(qGuiApp, nullptr, this, nullptr);
  hide();
  deleteLater();
}

}  // namespace quorvex::ui
