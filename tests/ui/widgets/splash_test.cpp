// The splash window: how it looks, and that it goes by itself once the main
// window has become active.
#include "ui/splash.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <memory>

#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::ui {
namespace {

// Follows a splash window from construction to its own deletion. The fixture creates it, and each
// test either inspects it while it is up or hands it a main window and waits for the guarded
// pointer to turn null. That null is the sign that the splash has really been destroyed and not
// just hidden. The closing tests cover a main window that becomes active later, is active already,
// or is destroyed first, and another window that must not count.
QImage SplashPicture() { return QImage(QStringLiteral(QUORVEX_ART_DIR "/splash.png")); }

// The splash owns itself; the test holds a guarded pointer to see it go.
class SplashTest : public ::testing::Test {
 protected:
  // The guarded pointer is null when the splash has already gone, and deleting null does nothing;
  // otherwise the test frees it here.
  void TearDown() override { delete splash_.data(); }

  bool WaitUntilGone() {
    // Waiting runs the event loop, which the splash needs for its deletion, and gives up after
    // three seconds.
    return QTest::qWaitFor([&] { return splash_.isNull(); }, 3000);
  }

  QPointer<Splash> splash_ = new Splash(SplashPicture());
};

TEST_F(SplashTest, IsShownAtOnceWithoutCaptionOnTopWithABusyCursor) {
  // No test calls show(): the constructor must do it.
  EXPECT_TRUE(splash_->isVisible());
  EXPECT_EQ(splash_->objectName(), QStringLiteral("TSplashForm"));
  EXPECT_EQ(splash_->size(), QSize(410, 310));
  const Qt::WindowFlags flags = splash_->windowFlags();
  // The window type shares bits with other types, so it is masked out and compared whole.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::SplashScreen);
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(splash_->cursor().shape(), Qt::BusyCursor);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(splash_->geometry().center(), screen.center());
}

TEST_F(SplashTest, ShowsThePictureInsideTheRaisedBorder) {
  const QImage shown = splash_->grab().toImage();
  const QImage picture = SplashPicture().convertToFormat(QImage::Format_RGB32);
  testing::SaveShot(shown, QStringLiteral("splash"));
  for (const QPoint at : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299), QPoint(10, 290)}) {
    // The border is five pixels wide, so picture pixel (399, 299) appears at (404, 304) in the
    // 410x310 window.
    EXPECT_EQ(shown.pixel(at + QPoint(5, 5)), picture.pixel(at)) << at.x() << "," << at.y();
  }
  // The border: lighter on the top and left than on the bottom and right.
  EXPECT_GT(qGray(shown.pixel(1, 100)), qGray(shown.pixel(408, 100)));
  EXPECT_GT(qGray(shown.pixel(200, 1)), qGray(shown.pixel(200, 308)));
}

TEST_F(SplashTest, GoesWhenTheMainWindowBecomesActive) {
  QWidget main_window;
  main_window.resize(602, 400);
  splash_->CloseWhenActive(&main_window);
  // Lets events run while the main window is still hidden, to show that the request alone does not
  // close the splash.
  QTest::qWait(50);
  ASSERT_FALSE(splash_.isNull());
  EXPECT_TRUE(splash_->isVisible());

  main_window.show();
  main_window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main_window));
  EXPECT_TRUE(WaitUntilGone());
}

TEST_F(SplashTest, AnotherWindowBecomingActiveDoesNotEndIt) {
  QWidget main_window;
  QWidget other;
  splash_->CloseWhenActive(&main_window);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QTest::qWait(50);
  EXPECT_FALSE(splash_.isNull());
}

TEST_F(SplashTest, GoesAtOnceWhenTheMainWindowIsActiveAlready) {
  QWidget main_window;
  main_window.show();
  main_window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main_window));
  // The activation has already happened and no further event will announce it, so the call itself
  // must look at the present state.
  splash_->CloseWhenActive(&main_window);
  EXPECT_TRUE(WaitUntilGone());
}

TEST_F(SplashTest, GoesWithAMainWindowThatNeverBecameActive) {
  auto main_window = std::make_unique<QWidget>();
  splash_->CloseWhenActive(main_window.get());
  // Destroyed without ever being shown; the splash must notice this or it would stay up for good.
  main_window.reset();
  EXPECT_TRUE(WaitUntilGone());
}

}  // namespace
}  // namespace quorvex::ui
