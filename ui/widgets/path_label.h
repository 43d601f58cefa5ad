#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>

namespace quorvex::ui {

// A label that shows a path shortened to its width.
class PathLabel : public QLabel {
  Q_OBJECT
 public:
  explicit PathLabel(QWidget* parent = nullptr);
  void SetPath(const QString& path);  // shows it shortened; re-shortens on resize and font change
  const QString& Path() const;
  // The rule: the whole path when it fits `width` in `metrics`; otherwise its first component
  // with its separator(s) ("/home" of "/home/a/b/c.html", or the first name of a relative path),
  // then "/…" (U+2026), then as many of the path's last folders and its file name as fit,
  // dropping leading folders one at a time ("/home/…/site/index.html"). When even
  // "/home/…/name" does not fit, that form elided at its right end. A path with no folder
  // between its first component and its name has nothing to drop: it is elided at its
  // right end.
  static QString Shortened(const QString& path, const QFontMetrics& metrics, int width);

 protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  void Reshorten();

  QString path_;
};

}  // namespace quorvex::ui
