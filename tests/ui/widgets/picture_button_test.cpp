// The picture button: its looks under a real pointer, its clicks, and the
// magenta that it leaves out of both its drawing and its shape.
#include "ui/widgets/picture_button.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "tests/ui/widgets/widget_test_support.h"
#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {
namespace {

constexpr QRgb kNormal = qRgb(200, 0, 0);
constexpr QRgb kHot = qRgb(0, 200, 0);
constexpr QRgb kDown = qRgb(0, 0, 200);
constexpr QRgb kDisabled = qRgb(128, 128, 128);
constexpr QRgb kBehind = qRgb(250, 250, 0);  // the parent's background
const QPoint kPlace(20, 10);
const QPoint kMagentaPixel(1, 1);  // in the button's magenta top-left corner
const QPoint kInside(15, 10);

// A 30x20 picture of `colour` with a magenta 4x4 top-left corner.
QImage Picture(QRgb colour) {
  QImage picture = testing::Filled({30, 20}, colour);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) picture.setPixel(x, y, kMagenta);
  }
  return picture;
}

class PictureButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(100, 60);
    parent_.setAutoFillBackground(true);
    QPalette palette = parent_.palette();
    palette.setColor(QPalette::Window, QColor(kBehind));
    parent_.setPalette(palette);
    button_->SetPictures(Picture(kNormal), Picture(kHot), Picture(kDown), Picture(kDisabled));
    button_->move(kPlace);
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
  }

  // The colour the window shows at `at` in the button.
  QRgb Shown(QPoint at) { return parent_.grab().toImage().pixel(kPlace + at); }

  QWidget parent_;
  PictureButton* button_ = new PictureButton(&parent_);
};

TEST_F(PictureButtonTest, TakesTheSizeOfItsNormalPicture) {
  EXPECT_EQ(button_->sizeHint(), QSize(30, 20));
  EXPECT_EQ(button_->size(), QSize(30, 20));
}

TEST_F(PictureButtonTest, LooksFollowThePointerAndTheButton) {
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kNormal);
  EXPECT_EQ(Shown(kInside), kNormal);

  QTest::mouseMove(&parent_, kPlace + kInside);
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kHot);
  EXPECT_EQ(Shown(kInside), kHot);

  QTest::mousePress(&parent_, Qt::LeftButton, {}, kPlace + kInside);
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kDown);
  EXPECT_EQ(Shown(kInside), kDown);

  // Dragged off while pressed it is no longer down; back on, it is again.
  QTest::mouseMove(&parent_, {90, 50});
  EXPECT_NE(button_->CurrentLook(), PictureButton::Look::kDown);
  QTest::mouseMove(&parent_, kPlace + kInside);
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kDown);

  QTest::mouseRelease(&parent_, Qt::LeftButton, {}, kPlace + kInside);
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kHot);

  QTest::mouseMove(&parent_, {90, 50});
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kNormal);
  EXPECT_EQ(Shown(kInside), kNormal);
}

TEST_F(PictureButtonTest, ClicksOnlyWhenReleasedOverIt) {
  QSignalSpy clicks(button_, &QAbstractButton::clicked);
  QTest::mouseClick(&parent_, Qt::LeftButton, {}, kPlace + kInside);
  EXPECT_EQ(clicks.count(), 1);

  QTest::mousePress(&parent_, Qt::LeftButton, {}, kPlace + kInside);
  QTest::mouseMove(&parent_, {90, 50});
  QTest::mouseRelease(&parent_, Qt::LeftButton, {}, {90, 50});
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(PictureButtonTest, MagentaIsNeitherDrawnNorClickable) {
  EXPECT_EQ(Shown(kMagentaPixel), kBehind);
  EXPECT_FALSE(button_->mask().contains(kMagentaPixel));

  QSignalSpy clicks(button_, &QAbstractButton::clicked);
  QTest::mouseMove(&parent_, kPlace + kMagentaPixel);
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kNormal);
  QTest::mouseClick(&parent_, Qt::LeftButton, {}, kPlace + kMagentaPixel);
  EXPECT_EQ(clicks.count(), 0);
}

TEST_F(PictureButtonTest, DisabledDrawsTheDisabledPictureOrElseTheNormalOneFaded) {
  button_->setEnabled(false);
  QTest::mouseMove(&parent_, kPlace + kInside);
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kDisabled);
  EXPECT_EQ(Shown(kInside), kDisabled);

  QSignalSpy clicks(button_, &QAbstractButton::clicked);
  QTest::mouseClick(&parent_, Qt::LeftButton, {}, kPlace + kInside);
  EXPECT_EQ(clicks.count(), 0);

  // Without a disabled picture the normal one lies faded over the parent.
  button_->SetPictures(Picture(kNormal), Picture(kHot), Picture(kDown));
  const QRgb faded = Shown(kInside);
  const QRgb beneath = parent_.palette().color(QPalette::Window).rgb();
  const auto between = [](int value, int a, int b) {
    return std::min(a, b) <= value && value <= std::max(a, b);
  };
  EXPECT_TRUE(between(qRed(faded), qRed(kNormal), qRed(beneath)));
  EXPECT_TRUE(between(qGreen(faded), qGreen(kNormal), qGreen(beneath)));
  EXPECT_TRUE(between(qBlue(faded), qBlue(kNormal), qBlue(beneath)));
  EXPECT_NE(faded, kNormal);
  button_->setEnabled(true);
  EXPECT_EQ(Shown(kInside), kHot);  // the pointer still rests on it
}

TEST_F(PictureButtonTest, TakesTheFocusFromTabAndShowsItOnlyThen) {
  auto* field = new QLineEdit(&parent_);  // where the focus is before
  field->move(60, 30);
  field->show();
  parent_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&parent_));
  field->setFocus(Qt::MouseFocusReason);

  // A click presses it and leaves the focus where it was.
  QTest::mouseClick(&parent_, Qt::LeftButton, {}, kPlace + kInside);
  EXPECT_TRUE(field->hasFocus());
  QTest::mouseMove(&parent_, {90, 50});

  // Given the focus without the keyboard, it looks as ever.
  button_->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(button_->hasFocus());
  EXPECT_FALSE(button_->ShowsFocus());
  EXPECT_EQ(Shown(kInside), kNormal);

  // Reached by Tab, it draws its hot picture inside a ring that is neither.
  field->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_TRUE(button_->hasFocus());
  EXPECT_TRUE(button_->ShowsFocus());
  EXPECT_EQ(button_->CurrentLook(), PictureButton::Look::kHot);
  EXPECT_EQ(Shown(kInside), kHot);
  const QRgb ring = Shown({15, 2});  // inside the top edge
  EXPECT_NE(ring, kHot);
  EXPECT_NE(ring, kNormal);

  // Space presses it.
  QSignalSpy clicks(button_, &QAbstractButton::clicked);
  QTest::keyClick(button_, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(PictureButtonArtTest, DrawsTheProgramsButtons) {
  const QString art = QStringLiteral(QUORVEX_ART_DIR "/");
  QWidget parent;
  parent.resize(130, 60);
  PictureButton button(&parent);
  button.SetPictures(QImage(art + "button-compile.png"), QImage(art + "button-compile-hot.png"),
                     QImage(art + "button-compile-down.png"),
                     QImage(art + "button-compile-disabled.png"));
  EXPECT_EQ(button.size(), QSize(39, 59));
  PictureButton open(&parent);
  open.SetPictures(QImage(art + "button-open.png"), QImage(art + "button-open-hot.png"),
                   QImage(art + "button-open-down.png"));
  open.move(40, 10);
  testing::SaveShot(parent.grab().toImage(), QStringLiteral("picture_buttons"));
}

}  // namespace
}  // namespace quorvex::ui
