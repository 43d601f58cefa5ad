// The skinned window: frameless, fixed, shaped by its skin's non-magenta
// pixels, and moved by dragging the uncovered skin.
#include "ui/widgets/skinned_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "tests/ui/widgets/widget_test_support.h"
#include "ui/widgets/magenta_key.h"

namespace quorvex::ui {
namespace {

constexpr QRgb kSkinColour = qRgb(30, 60, 120);
const QPoint kOrigin(1, 0);
const QSize kClient(42, 30);

// A 40x30 skin with its top-left 10x10 corner and its right 5 columns magenta.
QImage SmallSkin() {
  QImage skin = testing::Filled({40, 30}, kSkinColour);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      if ((x < 10 && y < 10) || x >= 35) skin.setPixel(x, y, kMagenta);
    }
  }
  return skin;
}

TEST(SkinnedWindowTest, IsAFramelessWindowOfFixedSize) {
  SkinnedWindow window(SmallSkin(), kOrigin, kClient);
  EXPECT_TRUE(window.isWindow());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window.size(), kClient);
  EXPECT_EQ(window.minimumSize(), kClient);
  EXPECT_EQ(window.maximumSize(), kClient);
  EXPECT_EQ(window.Skin(), SmallSkin());
}

TEST(SkinnedWindowTest, ItsShapeLeavesOutTheMagentaAndTheClientAroundTheSkin) {
  SkinnedWindow window(SmallSkin(), kOrigin, kClient);
  const QRegion shape = window.mask();
  EXPECT_EQ(shape, OpaqueRegion(SmallSkin(), kOrigin));
  EXPECT_TRUE(shape.contains(QPoint(11, 0)));    // skin pixel 10,0
  EXPECT_FALSE(shape.contains(QPoint(10, 9)));   // skin pixel 9,9: magenta corner
  EXPECT_TRUE(shape.contains(QPoint(35, 29)));   // skin pixel 34,29
  EXPECT_FALSE(shape.contains(QPoint(36, 29)));  // skin pixel 35,29: magenta column
  EXPECT_FALSE(shape.contains(QPoint(0, 20)));   // the client column left of the skin
  EXPECT_FALSE(shape.contains(QPoint(41, 20)));  // and right of it
}

TEST(SkinnedWindowTest, DrawsTheSkinAtItsOrigin) {
  SkinnedWindow window(SmallSkin(), kOrigin, kClient);
  const QImage drawn = window.grab().toImage();
  EXPECT_EQ(drawn.pixel(11, 0), kSkinColour);
  EXPECT_EQ(drawn.pixel(1, 29), kSkinColour);
}

TEST(SkinnedWindowArtTest, WearsTheProgramsSkin) {
  const QImage skin(QStringLiteral(QUORVEX_ART_DIR "/skin.png"));
  SkinnedWindow window(skin, kOrigin, QSize(602, 400));
  EXPECT_EQ(window.mask(), OpaqueRegion(skin, kOrigin));
  testing::SaveShot(window.grab().toImage(), QStringLiteral("skinned_window"));
}

class SkinnedWindowMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.move(200, 150);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  // Presses the left button at `at` (client coordinates), moves the pointer
  // by `by` and releases it there: where the window went, that is `at` again
  // when the window followed the pointer.
  void Drag(QPoint at, QPoint by) {
    const QPoint start = window_.pos();
    QTest::mousePress(&window_, Qt::LeftButton, {}, at);
    QTest::mouseMove(&window_, at + by);
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, at + by - (window_.pos() - start));
  }

  SkinnedWindow window_{SmallSkin(), kOrigin, kClient};
};

TEST_F(SkinnedWindowMoveTest, DraggingTheSkinMovesTheWindow) {
  // The offscreen platform cannot move windows itself: the window follows
  // the pointer on its own, as on a desktop without that service.
  const QPoint start = window_.pos();
  Drag({20, 20}, {15, -10});
  EXPECT_EQ(window_.pos(), start + QPoint(15, -10));
}

TEST_F(SkinnedWindowMoveTest, DraggingAChildControlDoesNotMoveTheWindow) {
  // A label lets presses through to the window; they still do not move it.
  QLabel label(QStringLiteral("label"), &window_);
  label.setGeometry(15, 15, 20, 10);
  label.show();
  const QPoint start = window_.pos();
  Drag({20, 20}, {15, -10});
  EXPECT_EQ(window_.pos(), start);
}

TEST_F(SkinnedWindowMoveTest, TheRightButtonDoesNotMoveTheWindow) {
  const QPoint start = window_.pos();
  QTest::mousePress(&window_, Qt::RightButton, {}, {20, 20});
  QTest::mouseMove(&window_, {30, 12});
  QTest::mouseRelease(&window_, Qt::RightButton, {}, {30, 12});
  EXPECT_EQ(window_.pos(), start);
}

TEST_F(SkinnedWindowMoveTest, TheWindowStopsFollowingWhenTheButtonIsReleased) {
  Drag({20, 20}, {10, -10});
  const QPoint after_drag = window_.pos();
  QTest::mouseMove(&window_, {25, 15});
  EXPECT_EQ(window_.pos(), after_drag);
}

}  // namespace
}  // namespace quorvex::ui
