#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace quorvex::ui {

// The centre-growing effect shown between two pages: the picture of the page
// being shown grows from the centre over the picture of the page being left.
class PageTransition : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kStepPercent = 4;
  static constexpr int kFrameMilliseconds = 20;
  explicit PageTransition(QWidget* parent = nullptr);
  void SetColor(const QColor& colour);        // background colour
  void SetBackground(const QImage& picture);  // picture of the page being left (may be null)
  void SetPicture(const QImage& picture);     // picture of the page being shown (may be null)
  const QImage& Background() const;
  const QImage& Picture() const;
  // Starts from 0 %: a QTimer (not a thread) steps kStepPercent every kFrameMilliseconds; at
  // 100 % it stops and emits Completed(). A Start while running is ignored (the running one goes
  // on with the pictures it took when it started).
  void Start();
  // Stops at once without emitting Completed(); does nothing when not running.
  void Stop();
  bool Running() const;
  int Progress() const;  // 0..100

 signals:
  void Completed();

 protected:
  // Frame: fill with the colour, draw the background picture (scaled to fit, proportions kept,
  // centred), then the picture scaled (proportions kept) into a rectangle centred on the
  // widget whose size is Progress() % of the picture's fitted size. A null picture draws nothing.
  void paintEvent(QPaintEvent*) override;

 private:
  void Step();

  QColor colour_;
  QImage background_;
  QImage picture_;
  // The pictures the last Start took; frames draw these.
  QImage shown_background_;
  QImage shown_picture_;
  QTimer timer_;
  int progress_ = 0;
};

}  // namespace quorvex::ui
