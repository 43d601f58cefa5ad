#include "ui/about_box.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

namespace quorvex::ui {
namespace {

// The designed places (left, top, width, height in the client area).
constexpr QSize kClientSize(342, 258);
constexpr QPoint kIconPlace(17, 15);
constexpr QPoint kLogoPlace(76, 14);
constexpr QRect kNoticePlace(82, 53, 163, 104);
constexpr QRect kLinePlace(82, 169, 251, 2);
constexpr QPoint kSystemPlace(82, 178);
constexpr QRect kMemoryLabelPlace(82, 195, 145, 13);
constexpr int kMemoryRight = 326;  // PhysMem grows to the left from here
constexpr int kMemoryTop = 195;
constexpr int kMemoryGap = 4;  // at least between the memory caption and the number
constexpr QRect kOkPlace(256, 223, 75, 25);

// The notice: a label that reports a click of the left button.
class NoticeLabel : public QLabel {
 public:
  NoticeLabel(const QString& text, std::function<void()> on_click, QWidget* parent)
      : QLabel(text, parent), on_click_(std::move(on_click)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        on_click_) {
      on_click_();
    }
  }

 private:
  std::function<void()> on_click_;
};

// The logo with the greys of its colour table replaced by the colours the
// desktop gives buttons, so that it sits on the dialog like a drawn control.
QImage InSystemColours(const QImage& logo, const QPalette& palette) {
  QImage mapped = logo.colorCount() > 0 ? logo : logo.convertToFormat(QImage::Format_Indexed8);
  const std::pair<QRgb, QPalette::ColorRole> kMapping[] = {
      {qRgb(255, 255, 255), QPalette::Light},
      {qRgb(192, 192, 192), QPalette::Button},
      {qRgb(128, 128, 128), QPalette::Dark},
      {qRgb(0, 0, 0), QPalette::ButtonText},
  };
  QList<QRgb> table = mapped.colorTable();
  for (QRgb& entry : table) {
    for (const auto& [grey, role] : kMapping) {
      if ((entry | 0xFF000000u) == grey) {
        entry = palette.color(QPalette::Active, role).rgb();
        break;
      }
    }
  }
  mapped.setColorTable(table);
  return mapped;
}

QLabel* PictureLabel(const char* name, const QImage& picture, QPoint place, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setPixmap(QPixmap::fromImage(picture));
  label->setGeometry(QRect(place, picture.deviceIndependentSize().toSize()));
  return label;
}

}  // namespace

AboutBox::AboutBox(const SystemFacts& facts, const QLocale& locale, const QImage& icon,
                   const QImage& logo, const QString& notice, std::function<void()> on_notice_click,
                   QWidget* parent)
    : QDialog(parent) {
  setObjectName("TAboutBox");
  setWindowTitle(QStringLiteral("Quorvex"));
  setFixedSize(kClientSize);

  PictureLabel("Image1", icon, kIconPlace, this);
  PictureLabel("Image2", InSystemColours(logo, palette()), kLogoPlace, this);

  auto* copyright = new NoticeLabel(notice, std::move(on_notice_click), this);
  copyright->setObjectName("Copyright");
  copyright->setGeometry(kNoticePlace);
  copyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  copyright->setWordWrap(true);
  copyright->setCursor(Qt::PointingHandCursor);
  QFont notice_font = copyright->font();
  notice_font.setPointSize(8);
  copyright->setFont(notice_font);
  QPalette notice_palette = copyright->palette();
  notice_palette.setColor(QPalette::WindowText, Qt::black);
  copyright->setPalette(notice_palette);

  auto* line = new QFrame(this);
  line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  line->setGeometry(kLinePlace);

  auto* system = new QLabel(OperatingSystemText(facts), this);
  system->setObjectName("OS");
  system->move(kSystemPlace);
  system->adjustSize();

  // Grows past its designed size only where the desktop's font is wider
  // than the designed one.
  auto* memory_label = new QLabel(
      QStringLiteral("Memory Available to ") + facts.kernel_name + QLatin1Char(':'), this);
  memory_label->setObjectName("MemoryLabel");
  memory_label->setGeometry(kMemoryLabelPlace);
  memory_label->resize(memory_label->size().expandedTo(memory_label->sizeHint()));

  auto* memory = new QLabel(MemoryText(facts.memory_bytes, locale), this);
  memory->setObjectName("PhysMem");
  memory->setAlignment(Qt::AlignRight | Qt::AlignTop);
  memory->adjustSize();
  // A caption that grew past the designed place pushes the number right
  // rather than under it.
  const int clear_of_label = memory_label->x() + memory_label->sizeHint().width() + kMemoryGap;
  memory->move(std::max(kMemoryRight - memory->width(), clear_of_label), kMemoryTop);

  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName("OKButton");
  ok->setGeometry(kOkPlace);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
}

void ShowAboutBox(QWidget* parent, const QString& notice, std::function<void()> on_notice_click) {
  const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
  AboutBox box(ReadSystemFacts(), QLocale(), icon, QImage(QStringLiteral(":/art/logo.png")), notice,
               std::move(on_notice_click), parent);
  box.exec();
}

}  // namespace quorvex::ui
