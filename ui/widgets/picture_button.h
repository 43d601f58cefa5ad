#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QRegion>

namespace quorvex::ui {

// A button drawn from pictures, magenta left out; its mask is the normal
// picture's opaque region (clicks on magenta fall through to what lies below).
// It takes the keyboard focus from Tab only (a click leaves the focus where it
// was), and Space presses it. While it has the focus and the focus last moved
// by keyboard, it draws its hot picture with a ring in the skin's accent just
// inside its outline.
class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Look { kNormal, kHot, kDown, kDisabled };
  explicit PictureButton(QWidget* parent = nullptr);
  // `disabled` may be null: a disabled button then draws its normal picture
  // faded into what lies beneath it, so that it still looks unavailable.
  // Resizes the button to the normal picture.
  void SetPictures(const QImage& normal, const QImage& hot, const QImage& down,
                   const QImage& disabled = {});
  // What it draws now: down while pressed with the pointer over it, hot while the pointer is over
  // it or it shows the focus, disabled when not enabled, else normal.
  Look CurrentLook() const;
  // Whether it draws the focus mark now.
  bool ShowsFocus() const;
  QSize sizeHint() const override;  // the normal picture's size

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  // Only the opaque part of the picture is the button.
  bool hitButton(const QPoint& pos) const override;

 private:
  const QImage& PictureOf(Look look) const;
  void DrawFocusMark(QPainter& painter) const;

  QImage normal_;
  QImage hot_;
  QImage down_;
  QImage disabled_;
  // The focus mark's two rings, inside the picture's own outline.
  QRegion focus_ring_;
  QRegion focus_inner_ring_;
};

}  // namespace quorvex::ui
