#include "ui/widgets/path_label.h"

#include <QEvent>
#include <vector>

namespace quorvex::ui {
namespace {

constexpr QChar kSeparator = QLatin1Char('/');

int SkipSeparators(const QString& path, int at) {
  while (at < path.size() && path[at] == kSeparator) ++at;
  return at;
}

int SkipName(const QString& path, int at) {
  while (at < path.size() && path[at] != kSeparator) ++at;
  return at;
}

}  // namespace

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  // The shown text follows the width, so the text must not set the width.
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void PathLabel::SetPath(const QString& path) {
  path_ = path;
  Reshorten();
}

const QString& PathLabel::Path() const { return path_; }

QString PathLabel::Shortened(const QString& path, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(path) <= width) return path;

  // The head: leading separators and the first name. Then the start of each
  // separator run that comes before a later component, so that what follows
  // the ellipsis keeps the path's own separators.
  const int head_end = SkipName(path, SkipSeparators(path, 0));
  std::vector<int> tails;
  for (int at = head_end; at < path.size();) {
    const int name = SkipSeparators(path, at);
    if (name == path.size()) break;  // trailing separators end the last component
    tails.push_back(at);
    at = SkipName(path, name);
  }
  if (tails.size() < 2) return metrics.elidedText(path, Qt::ElideRight, width);

  const QString head = path.left(head_end) + QStringLiteral("/\u2026");
  // Drop the first folder after the head, then the next, down to the name.
  for (size_t i = 1; i < tails.size(); ++i) {
    const QString shortened = head + path.mid(tails[i]);
    if (metrics.horizontalAdvance(shortened) <= width) return shortened;
  }
  return metrics.elidedText(head + path.mid(tails.back()), Qt::ElideRight, width);
}

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Reshorten();
}

void PathLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) Reshorten();
}

void PathLabel::Reshorten() {
  // QLabel's own margin lies inside the contents on every side; its indent on
  // the aligned side only, half an "x" by default when the label has a frame.
  int indent_width = indent();
  if (indent_width < 0)
    indent_width = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  const int room = contentsRect().width() - 2 * margin() - indent_width;
  setText(Shortened(path_, fontMetrics(), room));
}

}  // namespace quorvex::ui
