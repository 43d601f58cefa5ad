#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

namespace quorvex::ui {

// Cloud-shaped hints: one balloon at a time, for whichever attached widget the
// pointer rests on.
class BalloonHint : public QObject {
  Q_OBJECT
 public:
  static constexpr int kShowDelayMilliseconds = 200;
  static constexpr int kLifeMilliseconds = 5000;
  // `tile`: the 271x167 picture tiled inside each balloon (":/art/hint.png"); fill colour aqua
  // (0, 255, 255) where the tile leaves room; font = the widget's font.
  explicit BalloonHint(const QImage& tile, QObject* parent = nullptr);
  ~BalloonHint() override;
  // `widget` shows `hint` (lines broken at each CR LF pair, "\r\n") when the pointer rests on it
  // for kShowDelayMilliseconds; the balloon goes after kLifeMilliseconds, or when the pointer
  // leaves or presses. Attaching again replaces the text; an empty hint detaches. The widget's own
  // Qt tooltip is not shown. Disabled widgets show their hint too.
  void Attach(QWidget* widget, const QString& hint);
  QString HintOf(const QWidget* widget) const;  // as attached, with its CR LF
  bool Showing() const;
  QString ShownText() const;                      // lines joined by "\n" while showing, else ""
  static QStringList Lines(const QString& hint);  // split at "\r\n" only

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arm(QWidget* widget, QPoint global_pointer);
  void Disarm();
  void ShowBalloon();
  void HideBalloon();

  QImage tile_;
  std::map<const QWidget*, QString> hints_;
  QPointer<QWidget>
      resting_on_;  // the attached widget under the pointer, until it leaves or presses
  QPoint pointer_;  // global position of the pointer on `resting_on_`
  QTimer delay_;
  QTimer life_;
  std::unique_ptr<QWidget> balloon_;  // the balloon window, while one is shown
  QString shown_text_;
};

}  // namespace quorvex::ui
