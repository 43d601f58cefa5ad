// The about box: its texts and places, the logo in the desktop's colours,
// the notice's click, and the keys that close it.
#include "ui/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::ui {
namespace {

// The last value is the memory in bytes: 133746688 / 1024 = 130612, the KB figure expected below.
const SystemFacts kFacts{QStringLiteral("Linux"), QStringLiteral("6.1.0-18-amd64"), 133746688};
const QString kNotice = QStringLiteral(
    "Quorvex Software Ltd.\nUnit 4, Harbour Works\nPort Elwyn PE1 2QV\nTel. +44 1632 960123\n"
    "www.quorvex.example");

// The path is joined from adjacent literals at compile time, so QUORVEX_ART_DIR has to be a string
// literal.
QImage Icon() { return QImage(QStringLiteral(QUORVEX_ART_DIR "/icon-32.png")); }
QImage Logo() { return QImage(QStringLiteral(QUORVEX_ART_DIR "/logo.png")); }

// Looks a control up by both its type and its object name. A missing one is recorded as a failure,
// which does not end the test, and null is returned.
template <typename Widget>
Widget* Child(const QWidget& box, const char* name) {
  auto* child = box.findChild<Widget*>(QLatin1String(name));
  if (child == nullptr) ADD_FAILURE() << "no control " << name;
  return child;
}

class AboutBoxTest : public ::testing::Test {
 protected:
  // The callback is handed over before `notice_clicks_` is initialised, because members are built
  // in order of declaration. It must therefore not run during construction; the tests set it off
  // later with a click.
  AboutBox box_{kFacts,  QLocale(QLocale::English),   Icon(), Logo(),
                kNotice, [this] { ++notice_clicks_; }};
  int notice_clicks_ = 0;
};

TEST_F(AboutBoxTest, IsTheFixedBoxCalledQuorvex) {
  EXPECT_EQ(box_.objectName(), QStringLiteral("TAboutBox"));
  EXPECT_EQ(box_.windowTitle(), QStringLiteral("Quorvex"));
  EXPECT_EQ(box_.size(), QSize(342, 258));
  // Equal minimum and maximum sizes are what keep the user from resizing the box.
  EXPECT_EQ(box_.minimumSize(), box_.maximumSize());
}

TEST_F(AboutBoxTest, ShowsTheSystemAndItsMemory) {
  // The release 6.1.0-18-amd64 is taken apart: 6.1 is the version, the third number, 0, is the
  // build, and what follows the first hyphen comes after the colon.
  EXPECT_EQ(Child<QLabel>(box_, "OS")->text(), QStringLiteral("Linux 6.1 (Build 0: 18-amd64)"));
  EXPECT_EQ(Child<QLabel>(box_, "MemoryLabel")->text(),
            QStringLiteral("Memory Available to Linux:"));
  // The thousands comma comes from the English locale given to the box, not from the machine's
  // own.
  EXPECT_EQ(Child<QLabel>(box_, "PhysMem")->text(), QStringLiteral("130,612 KB"));
  EXPECT_EQ(Child<QLabel>(box_, "Copyright")->text(), kNotice);
}

TEST_F(AboutBoxTest, PlacesItsControlsWhereDesigned) {
  EXPECT_EQ(Child<QLabel>(box_, "Image1")->geometry(), QRect(17, 15, 32, 32));
  EXPECT_EQ(Child<QLabel>(box_, "Image2")->geometry(), QRect(76, 14, 128, 35));
  EXPECT_EQ(Child<QLabel>(box_, "Copyright")->geometry(), QRect(82, 53, 163, 104));
  EXPECT_EQ(Child<QLabel>(box_, "OS")->pos(), QPoint(82, 178));
  EXPECT_EQ(Child<QLabel>(box_, "MemoryLabel")->pos(), QPoint(82, 195));
  // The right edge is checked as x plus width, because the left edge shifts with the length of the
  // number.
  const QLabel* memory = Child<QLabel>(box_, "PhysMem");
  EXPECT_EQ(memory->x() + memory->width(), 326);  // grows to the left
  EXPECT_EQ(memory->y(), 195);
  EXPECT_EQ(Child<QPushButton>(box_, "OKButton")->geometry(), QRect(256, 223, 75, 25));
}

TEST_F(AboutBoxTest, MemoryGrowsToTheLeftOfItsRightEdge) {
  // The shift needs the ull suffix, as 64 << 30 does not fit an int. It gives 68719476736 bytes,
  // and divided by 1024 that is 67108864 KB.
  const AboutBox large({QStringLiteral("Linux"), QStringLiteral("6.1"), 64ull << 30},
                       QLocale(QLocale::English), Icon(), Logo(), kNotice, {});
  const QLabel* memory = Child<QLabel>(large, "PhysMem");
  EXPECT_EQ(memory->text(), QStringLiteral("67,108,864 KB"));
  EXPECT_EQ(memory->x() + memory->width(), 326);
  // A label narrower than its size hint would cut the number off.
  EXPECT_GE(memory->width(), memory->sizeHint().width());
}

TEST_F(AboutBoxTest, AWideCaptionPushesTheMemoryRightInsteadOfUnderIt) {
  // Both texts are long here: the system's name widens the caption, and 2^40 bytes make a
  // ten-digit KB figure.
  const AboutBox wide(
      {QStringLiteral("A kernel with a rather long name"), QStringLiteral("6.1"), 1ull << 40},
      QLocale(QLocale::English), Icon(), Logo(), kNotice, {});
  const QLabel* label = Child<QLabel>(wide, "MemoryLabel");
  const QLabel* memory = Child<QLabel>(wide, "PhysMem");
  EXPECT_EQ(label->text(), QStringLiteral("Memory Available to A kernel with a rather long name:"));
  EXPECT_GE(label->width(), label->sizeHint().width());
  // The number has to start past the end of the caption's text, so the fixed right edge of 326 is
  // not demanded in this case.
  EXPECT_GT(memory->x(), label->x() + label->sizeHint().width());
  EXPECT_EQ(memory->y(), 195);
}

TEST_F(AboutBoxTest, TheNoticeIsAHandThatCallsBack) {
  QLabel* notice = Child<QLabel>(box_, "Copyright");
  EXPECT_EQ(notice->cursor().shape(), Qt::PointingHandCursor);
  box_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box_));
  QTest::mouseClick(notice, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(notice_clicks_, 1);
  // A click on another label must leave the count at 1, which shows that the callback belongs to
  // the notice and not to the whole box.
  QTest::mouseClick(Child<QLabel>(box_, "OS"), Qt::LeftButton);
  EXPECT_EQ(notice_clicks_, 1);
}

TEST_F(AboutBoxTest, EnterAndEscapeBothCloseIt) {
  QPushButton* ok = Child<QPushButton>(box_, "OKButton");
  EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
  EXPECT_TRUE(ok->isDefault());
  // The same box is shown again for each key, so closing must leave it reusable. Return and Enter
  // accept it through the default button, and Escape rejects it.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    box_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box_));
    // Without an active window the application has no focus widget to send the key to.
    box_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box_));
    QWidget* focus = QApplication::focusWidget();
    // If nothing has the focus, the key goes to the box itself.
    QTest::keyClick(focus != nullptr ? focus : &box_, key);
    EXPECT_FALSE(box_.isVisible()) << "key " << key;
    EXPECT_EQ(box_.result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted);
  }
}

TEST(AboutBoxLogoTest, TakesTheDesktopsButtonColoursForItsGreys) {
  QImage logo(4, 1, QImage::Format_Indexed8);
  logo.setColorTable({qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(0, 0, 0),
                      qRgb(255, 128, 0)});
  // In an indexed image the pixel value is a place in the colour table, so pixel x gets colour x:
  // white, light grey, dark grey, black. The fifth entry is in the table but on no pixel.
  for (int x = 0; x < 4; ++x) logo.setPixel(x, 0, x);

  const QPalette saved = QApplication::palette();
  QPalette desktop = saved;
  desktop.setColor(QPalette::Light, QColor(250, 240, 230));
  desktop.setColor(QPalette::Button, QColor(200, 210, 220));
  desktop.setColor(QPalette::Dark, QColor(90, 100, 110));
  desktop.setColor(QPalette::ButtonText, QColor(20, 30, 40));
  // The application's palette is shared by the whole test program. It is replaced just while the
  // box is built and put back before the first check, so a failed ASSERT cannot leave it behind
  // for later tests. The logo must keep the colours it was built with.
  QApplication::setPalette(desktop);
  const AboutBox box(kFacts, QLocale(QLocale::English), Icon(), logo, kNotice, {});
  QApplication::setPalette(saved);

  const QImage shown = Child<QLabel>(box, "Image2")->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(4, 1));
  // The four replacements in order: white becomes Light, 192 grey Button, 128 grey Dark, and black
  // ButtonText.
  EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(250, 240, 230));
  EXPECT_EQ(QColor(shown.pixel(1, 0)), QColor(200, 210, 220));
  EXPECT_EQ(QColor(shown.pixel(2, 0)), QColor(90, 100, 110));
  EXPECT_EQ(QColor(shown.pixel(3, 0)), QColor(20, 30, 40));
}

TEST(AboutBoxLogoTest, KeepsTheLogosOtherColours) {
  // Pixel 0 is one of the greys that get replaced and pixel 1 an orange that is not; the orange
  // must come out unchanged.
  QImage logo(2, 1, QImage::Format_Indexed8);
  logo.setColorTable({qRgb(192, 192, 192), qRgb(255, 128, 0)});
  logo.setPixel(0, 0, 0);
  logo.setPixel(1, 0, 1);
  const AboutBox box(kFacts, QLocale(QLocale::English), Icon(), logo, kNotice, {});
  const QImage shown = Child<QLabel>(box, "Image2")->pixmap().toImage();
  EXPECT_EQ(QColor(shown.pixel(1, 0)), QColor(255, 128, 0));
}

TEST(AboutBoxShotTest, WithTheProgramsArt) {
  // Uses the facts of the machine it runs on, so the picture differs between machines and no text
  // is checked.
  AboutBox box(ReadSystemFacts(), QLocale(QLocale::English), Icon(), Logo(), kNotice, {});
  testing::SaveShot(box.grab().toImage(), QStringLiteral("about_box"));
}

}  // namespace
}  // namespace quorvex::ui
