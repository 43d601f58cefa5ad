// Balloon hints under a real pointer: the delay, the life, what ends a
// balloon early, and what is attached.
#include "ui/widgets/balloon_hint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include "tests/support/case_name.h"
#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::ui {
namespace {

const QString kTwoLines = QStringLiteral("Save current project\r\nto a different file");
// The buttons set up below end before x = 110, so x = 150 is clear of them.
const QPoint kAway(150, 100);  // a point of the window on no button

// The balloon's window, while one is shown.
QWidget* BalloonWindow() {
  // Finds the balloon by its object name among the top-level windows. Hidden ones are passed over,
  // so null means that none is on view.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("BalloonHint") && widget->isVisible()) return widget;
  }
  return nullptr;
}

class BalloonHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(200, 120);
    save_as_->setGeometry(10, 10, 100, 39);
    exit_->setGeometry(10, 60, 100, 39);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Starts the pointer off the buttons, so that the first move onto one really enters it.
    QTest::mouseMove(&window_, kAway);
  }

  // The point (20, 20) is inside the 100 x 39 buttons and also inside the smaller one that a later
  // test adds.
  void PointAt(QWidget* widget) { QTest::mouseMove(widget, QPoint(20, 20)); }
  bool WaitUntilShowing() {
    return QTest::qWaitFor([&] { return hints_.Showing(); }, 3000);
  }

  QWidget window_;
  // The window owns both buttons and deletes them. `hints_` is declared after them, so it is
  // destroyed while they still exist.
  QPushButton* save_as_ = new QPushButton(QStringLiteral("Save As"), &window_);
  QPushButton* exit_ = new QPushButton(QStringLiteral("Exit"), &window_);
  BalloonHint hints_{QImage(QStringLiteral(QUORVEX_ART_DIR "/hint.png"))};
};

TEST_F(BalloonHintTest, AppearsAfterTheDelayWithItsLines) {
  hints_.Attach(save_as_, kTwoLines);
  PointAt(save_as_);
  EXPECT_FALSE(hints_.Showing());
  // Half the delay is long enough to catch a balloon that comes too early and leaves room before
  // the real one is due.
  QTest::qWait(BalloonHint::kShowDelayMilliseconds / 2);
  EXPECT_FALSE(hints_.Showing());
  EXPECT_EQ(hints_.ShownText(), QString());

  ASSERT_TRUE(WaitUntilShowing());
  EXPECT_EQ(hints_.ShownText(), QStringLiteral("Save current project\nto a different file"));
  QWidget* balloon = BalloonWindow();
  ASSERT_NE(balloon, nullptr);
  testing::SaveShot(balloon->grab().toImage(), QStringLiteral("balloon_hint"));
}

TEST_F(BalloonHintTest, WritesInTheFontOfItsWidget) {
  QFont large = exit_->font();
  // Both widgets get the same hint text, so a difference in balloon size can come from the font
  // alone.
  large.setPointSize(2 * large.pointSize());
  exit_->setFont(large);
  hints_.Attach(save_as_, QStringLiteral("Exit Quorvex"));
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  PointAt(save_as_);
  ASSERT_TRUE(WaitUntilShowing());
  const QSize small_balloon = BalloonWindow()->size();
  PointAt(exit_);
  // This relies on the first balloon going at once when the pointer moves over; otherwise the wait
  // would end on the old one and measure it twice.
  ASSERT_TRUE(WaitUntilShowing());
  const QSize large_balloon = BalloonWindow()->size();
  EXPECT_GT(large_balloon.width(), small_balloon.width());
  EXPECT_GT(large_balloon.height(), small_balloon.height());
}

TEST_F(BalloonHintTest, GoesAfterItsLifeAndStaysAwayUntilThePointerComesBack) {
  hints_.Attach(save_as_, kTwoLines);
  PointAt(save_as_);
  ASSERT_TRUE(WaitUntilShowing());
  // The extra 3000 ms is slack for a slow machine on top of the balloon's life.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !hints_.Showing(); }, BalloonHint::kLifeMilliseconds + 3000));
  EXPECT_EQ(BalloonWindow(), nullptr);
  EXPECT_EQ(hints_.ShownText(), QString());

  // A move within the same button is not a new visit, so even twice the delay must bring no
  // balloon. Leaving and entering again, below, does.
  QTest::mouseMove(save_as_, QPoint(30, 25));
  QTest::qWait(2 * BalloonHint::kShowDelayMilliseconds);
  EXPECT_FALSE(hints_.Showing());

  QTest::mouseMove(&window_, kAway);
  PointAt(save_as_);
  EXPECT_TRUE(WaitUntilShowing());
}

TEST_F(BalloonHintTest, GoesWhenThePointerLeaves) {
  hints_.Attach(save_as_, kTwoLines);
  PointAt(save_as_);
  ASSERT_TRUE(WaitUntilShowing());
  QTest::mouseMove(&window_, kAway);
  // Checked without a wait: the balloon has to be gone by the time the move returns.
  EXPECT_FALSE(hints_.Showing());
  EXPECT_EQ(BalloonWindow(), nullptr);
}

TEST_F(BalloonHintTest, LeavingBeforeTheDelayShowsNothing) {
  hints_.Attach(save_as_, kTwoLines);
  PointAt(save_as_);
  // Leaves while the delay is still running, so the pending balloon has to be called off and not
  // just hidden later.
  QTest::mouseMove(&window_, kAway);
  QTest::qWait(2 * BalloonHint::kShowDelayMilliseconds);
  EXPECT_FALSE(hints_.Showing());
}

TEST_F(BalloonHintTest, GoesWhenThePointerPresses) {
  hints_.Attach(save_as_, kTwoLines);
  PointAt(save_as_);
  ASSERT_TRUE(WaitUntilShowing());
  QTest::mousePress(save_as_, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(hints_.Showing());
  QTest::mouseRelease(save_as_, Qt::LeftButton, {}, QPoint(20, 20));
  // The pointer still rests on the button after the release. Twice the delay shows that the press
  // also keeps a new balloon from starting.
  QTest::qWait(2 * BalloonHint::kShowDelayMilliseconds);
  EXPECT_FALSE(hints_.Showing());
}

TEST_F(BalloonHintTest, MovingToAnotherWidgetShowsItsHintInstead) {
  hints_.Attach(save_as_, kTwoLines);
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  PointAt(save_as_);
  ASSERT_TRUE(WaitUntilShowing());
  PointAt(exit_);
  // The old balloon goes at once, and the new one has to wait out its own delay before it shows.
  EXPECT_FALSE(hints_.Showing());
  ASSERT_TRUE(WaitUntilShowing());
  EXPECT_EQ(hints_.ShownText(), QStringLiteral("Exit Quorvex"));
}

TEST_F(BalloonHintTest, AttachingAgainReplacesTheText) {
  hints_.Attach(exit_, QStringLiteral("Exit"));
  // The second call replaces the first text and does not add to it.
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  EXPECT_EQ(hints_.HintOf(exit_), QStringLiteral("Exit Quorvex"));
  PointAt(exit_);
  ASSERT_TRUE(WaitUntilShowing());
  EXPECT_EQ(hints_.ShownText(), QStringLiteral("Exit Quorvex"));

  // A balloon on show takes the new text at once.
  hints_.Attach(exit_, QStringLiteral("Close\r\nthe program"));
  EXPECT_TRUE(hints_.Showing());
  EXPECT_EQ(hints_.ShownText(), QStringLiteral("Close\nthe program"));
}

TEST_F(BalloonHintTest, AnEmptyHintDetaches) {
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  // An empty text takes the hint off, and HintOf then answers with an empty string, as the next
  // check shows.
  hints_.Attach(exit_, QString());
  EXPECT_EQ(hints_.HintOf(exit_), QString());
  PointAt(exit_);
  QTest::qWait(2 * BalloonHint::kShowDelayMilliseconds);
  EXPECT_FALSE(hints_.Showing());
}

TEST_F(BalloonHintTest, DetachingTheWidgetUnderThePointerTakesItsBalloonAway) {
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  PointAt(exit_);
  ASSERT_TRUE(WaitUntilShowing());
  // Detaching has to close the balloon by itself, as no pointer event follows to do it.
  hints_.Attach(exit_, QString());
  EXPECT_FALSE(hints_.Showing());
}

TEST_F(BalloonHintTest, ADisabledWidgetShowsItsHint) {
  // Disabled before the hint is attached; the balloon must still come when the pointer enters and
  // go when it leaves.
  exit_->setEnabled(false);
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  PointAt(exit_);
  ASSERT_TRUE(WaitUntilShowing());
  EXPECT_EQ(hints_.ShownText(), QStringLiteral("Exit Quorvex"));
  QTest::mouseMove(&window_, kAway);
  EXPECT_FALSE(hints_.Showing());
}

TEST_F(BalloonHintTest, TheWidgetsOwnTooltipIsNotShown) {
  exit_->setToolTip(QStringLiteral("a tooltip"));
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  // The tooltip event is sent directly instead of waiting for Qt to raise it. A plain QWidget
  // would answer it by showing its tooltip text, so attaching a hint has to keep the event from
  // getting that far.
  QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), exit_->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(exit_, &help);
  QTest::qWait(50);
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(BalloonHintTest, AWidgetThatGoesTakesItsHintAndBalloonAlong) {
  auto* help = new QPushButton(QStringLiteral("Help"), &window_);
  help->setGeometry(120, 10, 36, 35);
  // A child added to a window already on view stays hidden until it is shown itself.
  help->show();
  hints_.Attach(help, QStringLiteral("Fetch help"));
  PointAt(help);
  ASSERT_TRUE(WaitUntilShowing());
  // Deleted while its balloon is up. The hint must drop its pointer to the button, and the balloon
  // must go without further events. The button also takes itself off its parent, so the window
  // does not delete it again.
  delete help;
  EXPECT_FALSE(hints_.Showing());
  // The hint of another widget still works.
  hints_.Attach(exit_, QStringLiteral("Exit Quorvex"));
  PointAt(exit_);
  EXPECT_TRUE(WaitUntilShowing());
}

struct LinesCase {
  std::string name;
  QString hint;
  QStringList lines;
};

// GoogleTest picks this up by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

class BalloonLinesTest : public ::testing::TestWithParam<LinesCase> {};

// Just the pair \r\n breaks a line. In "a\nb\rc\r\nd" the single \n and \r stay inside the first
// line, giving two lines; "\n\r" is the wrong order and gives one. Two pairs in a row, as in
// "a\r\n\r\nb", keep the empty line between them, giving three.
TEST_P(BalloonLinesTest, BreaksAtCarriageReturnLineFeedOnly) {
  EXPECT_EQ(BalloonHint::Lines(GetParam().hint), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, BalloonLinesTest,
    ::testing::Values(LinesCase{"OneLine", "Exit Quorvex", {"Exit Quorvex"}},
                      LinesCase{"TwoLines",
                                "Save current project\r\nto a different file",
                                {"Save current project", "to a different file"}},
                      LinesCase{
                          "LoneLineFeedAndCarriageReturnStay", "a\nb\rc\r\nd", {"a\nb\rc", "d"}},
                      LinesCase{"LineFeedBeforeCarriageReturnIsNoBreak", "a\n\rb", {"a\n\rb"}},
                      LinesCase{"EmptyLinesKept", "a\r\n\r\nb", {"a", "", "b"}}),
    testing::CaseName());

}  // namespace
}  // namespace quorvex::ui
