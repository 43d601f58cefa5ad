#include "ui/widgets/balloon_hint.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>

#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {
namespace {

constexpr QRgb kAqua = qRgb(0, 255, 255);
constexpr QRgb kOutline = qRgb(0, 128, 128);
constexpr int kPaddingX = 6;  // text to the edge of the tiled body
constexpr int kPaddingY = 3;
constexpr int kBumpRadius = 11;  // the cloud's lobes around the body
constexpr int kTail = 22;        // room above and left of the cloud for its bubbles
const QPoint kOffset(6, 14);     // the balloon's top left from the pointer, below its arrow

// The cloud around `body`: the rounded body with a ring of lobes centred on
// its edges, corners included.
QPainterPath CloudAround(const QRect& body) {
  QPainterPath cloud;
  cloud.setFillRule(Qt::WindingFill);
  cloud.addRoundedRect(body, kBumpRadius, kBumpRadius);
  const QRectF edges = QRectF(body).adjusted(0, 0, 1, 1);
  auto add_bump = [&](QPointF centre) { cloud.addEllipse(centre, kBumpRadius, kBumpRadius); };
  const int across = std::max(1, qRound(edges.width() / (kBumpRadius * 1.7)));
  for (int i = 0; i <= across; ++i) {
    const qreal x = edges.left() + edges.width() * i / across;
    add_bump({x, edges.top()});
    add_bump({x, edges.bottom()});
  }
  const int down = std::max(1, qRound(edges.height() / (kBumpRadius * 1.7)));
  for (int i = 1; i < down; ++i) {
    const qreal y = edges.top() + edges.height() * i / down;
    add_bump({edges.left(), y});
    add_bump({edges.right(), y});
  }
  return cloud.simplified();
}

// The balloon for `lines` on magenta, its bubbles leading up and left to the
// picture's top left corner, where the pointer is.
QImage DrawBalloon(const QStringList& lines, const QFont& font, const QImage& tile) {
  const QFontMetrics metrics(font);
  int text_width = 0;
  for (const QString& line : lines)
    text_width = std::max(text_width, metrics.horizontalAdvance(line));
  const QSize text_size(text_width, metrics.lineSpacing() * static_cast<int>(lines.size()));
  const QRect body(QPoint(kTail + kBumpRadius, kTail + kBumpRadius),
                   text_size + QSize(2 * kPaddingX, 2 * kPaddingY));

  QImage picture(body.right() + kBumpRadius + 2, body.bottom() + kBumpRadius + 2,
                 QImage::Format_RGB32);
  picture.fill(kMagenta);
  QPainter painter(&picture);
  // No antialiasing on the outline: its pixels must not blend into the magenta.
  painter.setPen(QColor(kOutline));
  painter.setBrush(QColor(kAqua));
  painter.drawPath(CloudAround(body));
  painter.drawEllipse(QPointF(15, 15), 5, 5);
  painter.drawEllipse(QPointF(5, 5), 3, 3);

  painter.setPen(Qt::NoPen);
  painter.setBrush(QBrush(tile));
  painter.setBrushOrigin(body.topLeft());
  painter.drawRoundedRect(body, kBumpRadius, kBumpRadius);

  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(Qt::black);
  painter.setFont(font);
  QPoint baseline = body.topLeft() + QPoint(kPaddingX, kPaddingY + metrics.ascent());
  for (const QString& line : lines) {
    painter.drawText(baseline, line);
    baseline.ry() += metrics.lineSpacing();
  }
  return picture;
}

// A window shaped like the balloon picture it shows. It never takes the focus
// or the pointer, so the widget under it keeps its enter and leave events.
class BalloonWindow : public QWidget {
 public:
  explicit BalloonWindow(const QImage& picture)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus),
        picture_(KeyOutMagenta(picture)) {
    setObjectName("BalloonHint");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(picture.size());
    setMask(OpaqueRegion(picture));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
};

// Where a balloon of `size` goes for the pointer at `pointer`: below and right
// of it, moved back onto the pointer's screen where it would stick out.
QPoint BalloonPlace(QPoint pointer, QSize size) {
  QPoint place = pointer + kOffset;
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return place;
  const QRect area = screen->availableGeometry();
  place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width())));
  place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height())));
  return place;
}

}  // namespace

BalloonHint::BalloonHint(const QImage& tile, QObject* parent) : QObject(parent), tile_(tile) {
  delay_.setSingleShot(true);
  delay_.setInterval(kShowDelayMilliseconds);
  life_.setSingleShot(true);
  life_.setInterval(kLifeMilliseconds);
  connect(&delay_, &QTimer::timeout, this, [this] {
    ShowBalloon();
    life_.start();
  });
  // Once its life is over the hint stays away until the pointer comes back.
  connect(&life_, &QTimer::timeout, this, &BalloonHint::Disarm);
}

BalloonHint::~BalloonHint() = default;

void BalloonHint::Attach(QWidget* widget, const QString& hint) {
  if (hint.isEmpty()) {
    if (hints_.erase(widget) == 0) return;
    widget->removeEventFilter(this);
    disconnect(widget, &QObject::destroyed, this, nullptr);
    if (widget == resting_on_) Disarm();
    return;
  }
  const bool attached = !hints_.insert_or_assign(widget, hint).second;
  if (attached) {
    if (widget == resting_on_ && Showing()) ShowBalloon();
    return;
  }
  widget->installEventFilter(this);
  connect(widget, &QObject::destroyed, this, [this, widget] {
    hints_.erase(widget);
    if (resting_on_.isNull()) Disarm();
  });
}

QString BalloonHint::HintOf(const QWidget* widget) const {
  const auto found = hints_.find(widget);
  return found == hints_.end() ? QString() : found->second;
}

bool BalloonHint::Showing() const { return balloon_ != nullptr; }

QString BalloonHint::ShownText() const { return shown_text_; }

QStringList BalloonHint::Lines(const QString& hint) { return hint.split(QStringLiteral("\r\n")); }

bool BalloonHint::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = static_cast<QWidget*>(watched);  // only attached widgets are watched
  switch (event->type()) {
    case QEvent::ToolTip:
      return true;  // the balloon replaces the widget's own tooltip
    case QEvent::Enter:
      Arm(widget, static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
      break;
    case QEvent::MouseMove:
      // The pointer has not come to rest yet: the delay starts again.
      if (widget == resting_on_ && !Showing()) {
        Arm(widget, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      }
      break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (widget == resting_on_) Disarm();
      break;
    default:
      break;
  }
  return false;
}

void BalloonHint::Arm(QWidget* widget, QPoint global_pointer) {
  if (widget != resting_on_) {
    life_.stop();
    HideBalloon();
  }
  resting_on_ = widget;
  pointer_ = global_pointer;
  delay_.start();
}

void BalloonHint::Disarm() {
  delay_.stop();
  life_.stop();
  HideBalloon();
  resting_on_ = nullptr;
}

void BalloonHint::ShowBalloon() {
  if (resting_on_.isNull()) return;
  const QStringList lines = Lines(hints_.at(resting_on_));
  balloon_ = std::make_unique<BalloonWindow>(DrawBalloon(lines, resting_on_->font(), tile_));
  balloon_->move(BalloonPlace(pointer_, balloon_->size()));
  balloon_->show();
  shown_text_ = lines.join(QLatin1Char('\n'));
}

void BalloonHint::HideBalloon() {
  balloon_.reset();
  shown_text_.clear();
}

}  // namespace quorvex::ui
