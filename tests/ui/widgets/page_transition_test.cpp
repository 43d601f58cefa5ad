// The page transition: its 25 steps, its completion, stopping it, the
// pictures it takes when it starts, and the frames it draws.
#include "ui/widgets/page_transition.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::ui {
namespace {

// Drives a real, shown transition widget through the event loop and judges it by its progress, its
// completion signal and grabbed frames. A typical test sets the pictures, starts the transition,
// lets it run to a percentage, stops it there and reads single pixels of the frozen frame. Each
// role has its own flat colour, so one pixel tells which layer was drawn and whether it came from
// before or after the start. The fixture shares one widget and one signal spy, both new for each
// test.
constexpr QRgb kColour = qRgb(255, 234, 206);  // the main window's transition colour
constexpr QRgb kLeaving = qRgb(0, 160, 0);
constexpr QRgb kShowing = qRgb(0, 0, 200);
constexpr QRgb kLater = qRgb(200, 0, 0);
const QSize kArea(100, 60);

class PageTransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transition_.resize(kArea);
    transition_.SetColor(QColor(kColour));
    transition_.show();
    // A failed assertion here makes the test body be skipped.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transition_));
  }

  // Runs the transition until its progress has reached `percent`, then stops it.
  void StopAt(int percent) {
    // Progress is looked at only between turns of the event loop, so the stop may land past
    // `percent`; tests that need the exact figure read Progress() afterwards. A failed assertion
    // leaves only this helper, not the calling test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transition_.Progress() >= percent; }, 5000));
    transition_.Stop();
  }

  // Grabbing renders the widget at once, so a stopped transition can be sampled repeatedly without
  // changing.
  QImage Frame() { return transition_.grab().toImage(); }

  PageTransition transition_;
  // Declared after the transition because it connects to it on construction; it is also destroyed
  // first.
  QSignalSpy completed_{&transition_, &PageTransition::Completed};
};

TEST_F(PageTransitionTest, StepsByFourPercentToCompletionOnce) {
  transition_.Start();
  EXPECT_TRUE(transition_.Running());
  std::vector<int> seen{transition_.Progress()};
  while (transition_.Running()) {
    // Blocks until an event arrives, so the loop sleeps between steps. Progress is noted once per
    // turn, and two steps within one turn would leave a gap in `seen`.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (transition_.Progress() != seen.back()) seen.push_back(transition_.Progress());
    if (transition_.Progress() < 100) {
      EXPECT_EQ(completed_.count(), 0);
    }
  }
  std::vector<int> expected;
  // 0, 4, 8 up to 100 is 26 values, the starting 0 and one for each step.
  for (int percent = 0; percent <= 100; percent += 4) expected.push_back(percent);
  EXPECT_EQ(seen, expected);  // 25 steps
  EXPECT_EQ(completed_.count(), 1);
  // Three more frame times give a stray late step the chance to signal completion again.
  QTest::qWait(3 * PageTransition::kFrameMilliseconds);
  EXPECT_EQ(completed_.count(), 1);
  EXPECT_EQ(transition_.Progress(), 100);
}

TEST_F(PageTransitionTest, StopEndsItWithoutCompletion) {
  transition_.Start();
  StopAt(8);
  const int stopped_at = transition_.Progress();
  EXPECT_FALSE(transition_.Running());
  QTest::qWait(5 * PageTransition::kFrameMilliseconds);
  // Five frame times have passed, enough for several steps if the stop had not held.
  EXPECT_EQ(transition_.Progress(), stopped_at);
  EXPECT_EQ(completed_.count(), 0);
}

TEST_F(PageTransitionTest, StopWhenNotRunningDoesNothing) {
  transition_.Stop();
  transition_.Start();
  ASSERT_TRUE(completed_.wait(5000));
  transition_.Stop();
  // Stopping after the end must neither reset the progress nor signal again.
  EXPECT_EQ(transition_.Progress(), 100);
  EXPECT_EQ(completed_.count(), 1);
}

TEST_F(PageTransitionTest, AStartWhileRunningIsIgnored) {
  transition_.SetPicture(testing::Filled({50, 30}, kShowing));
  transition_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return transition_.Progress() >= 12; }, 5000));
  transition_.SetPicture(testing::Filled({50, 30}, kLater));
  const int before = transition_.Progress();
  transition_.Start();
  // A restart would fall back to 0, below the 12 or more already reached. Equality is not asked
  // for, only that nothing was lost.
  EXPECT_GE(transition_.Progress(), before);
  ASSERT_TRUE(completed_.wait(5000));
  EXPECT_EQ(completed_.count(), 1);
  // The finished frame still shows the first picture, so the second start did not take the later
  // one either.
  EXPECT_EQ(Frame().pixel(50, 30), kShowing);
}

TEST_F(PageTransitionTest, DrawsThePicturesItTookAtStart) {
  transition_.SetBackground(testing::Filled(kArea, kLeaving));
  transition_.SetPicture(testing::Filled({50, 30}, kShowing));
  transition_.Start();
  transition_.SetBackground(testing::Filled(kArea, kLater));
  transition_.SetPicture(testing::Filled({50, 30}, kLater));
  // The getters already return the new pictures while the running transition goes on drawing the
  // old ones.
  EXPECT_EQ(transition_.Background().pixel(0, 0), kLater);
  EXPECT_EQ(transition_.Picture().pixel(0, 0), kLater);

  StopAt(40);
  // At 40 % the picture spans about x 30 to 70 and y 18 to 42, so (2, 2) shows the background and
  // (50, 30) the picture.
  EXPECT_EQ(Frame().pixel(2, 2), kLeaving);
  EXPECT_EQ(Frame().pixel(50, 30), kShowing);

  // The next start takes the new pictures.
  transition_.Start();
  StopAt(40);
  EXPECT_EQ(Frame().pixel(2, 2), kLater);
  EXPECT_EQ(Frame().pixel(50, 30), kLater);
}

TEST_F(PageTransitionTest, AMidFrameGrowsThePictureFromTheCentreOverTheColour) {
  // No background picture; the picture has the area's proportions, so at
  // p % it covers p % of the width and height around the centre.
  transition_.SetPicture(testing::Filled({50, 30}, kShowing));
  transition_.Start();
  StopAt(48);
  const int percent = transition_.Progress();
  const QImage frame = Frame();
  // Half of p % is p / 200: at 48 % that is 100 * 48 / 200 = 24 across and 60 * 48 / 200 = 14
  // down.
  const int half_width = kArea.width() * percent / 200;
  const int half_height = kArea.height() * percent / 200;
  const QPoint centre(50, 30);
  for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59)}) {
    EXPECT_EQ(frame.pixel(corner), kColour) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(frame.pixel(centre), kShowing);
  // Samples keep two pixels away from the computed edge, so rounding there cannot decide the
  // result. At 48 % this one is (72, 42), and the one outside to the right is (76, 30).
  EXPECT_EQ(frame.pixel(centre + QPoint(half_width - 2, half_height - 2)), kShowing);
  EXPECT_EQ(frame.pixel(centre - QPoint(half_width - 2, half_height - 2)), kShowing);
  EXPECT_EQ(frame.pixel(centre + QPoint(half_width + 2, 0)), kColour);
  EXPECT_EQ(frame.pixel(centre - QPoint(0, half_height + 2)), kColour);
}

TEST_F(PageTransitionTest, FitsPicturesWithTheirProportionsKept) {
  // A square background in a wide area fills the area's height, centred,
  // and leaves the colour at its sides.
  transition_.SetBackground(testing::Filled({20, 20}, kLeaving));
  transition_.Start();
  ASSERT_TRUE(completed_.wait(5000));
  const QImage frame = Frame();
  // The 20x20 square scales to 60x60 and spans x 20 to 79. The four samples lie two pixels either
  // side of its left and right edges.
  EXPECT_EQ(frame.pixel(18, 30), kColour);
  EXPECT_EQ(frame.pixel(22, 1), kLeaving);
  EXPECT_EQ(frame.pixel(77, 58), kLeaving);
  EXPECT_EQ(frame.pixel(81, 30), kColour);
}

TEST(PageTransitionArtTest, AMidFrameOfThePagePictures) {
  PageTransition transition;
  transition.resize(418, 285);
  transition.SetColor(QColor(kColour));
  transition.SetBackground(QImage(QStringLiteral(QUORVEX_ART_DIR "/Pass.bmp")));
  transition.SetPicture(QImage(QStringLiteral(QUORVEX_ART_DIR "/AddPass.bmp")));
  ASSERT_FALSE(transition.Background().isNull());
  ASSERT_FALSE(transition.Picture().isNull());
  transition.show();
  transition.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return transition.Progress() >= 52; }, 5000));
  transition.Stop();
  // No pixel is compared here; the checks are that both pictures load and that the transition gets
  // past the middle.
  testing::SaveShot(transition.grab().toImage(), QStringLiteral("page_transition_mid"));
}

}  // namespace
}  // namespace quorvex::ui
