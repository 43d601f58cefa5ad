// When the viewer may end: after the last window has gone.
#include "viewer/window_watch.h"

#include <gtest/gtest.h>

namespace quorvex::viewer {
namespace {

using std::chrono::seconds;

class WindowWatchTest : public ::testing::Test {
 protected:
  WindowWatch::Clock::time_point At(int s) const { return start_ + seconds(s); }
  WindowWatch::Clock::time_point start_ = WindowWatch::Clock::now();
  WindowWatch watch_;
};

TEST_F(WindowWatchTest, WaitsForTheFirstWindowWithoutEnd) {
  // The user may be opening the address by hand: no time ends the wait.
  EXPECT_FALSE(watch_.AllGone(At(120)));
  EXPECT_FALSE(watch_.AllGone(At(86400)));
  watch_.Closed("a", At(86401));  // a close of a window never seen is no window
  EXPECT_FALSE(watch_.SeenAny());
  EXPECT_FALSE(watch_.AllGone(At(86500)));
  watch_.Beat("a", At(86500));
  EXPECT_TRUE(watch_.SeenAny());
  watch_.Closed("a", At(86501));
  EXPECT_FALSE(watch_.AllGone(At(86505)));
  EXPECT_TRUE(watch_.AllGone(At(86506)));
}

TEST_F(WindowWatchTest, EndsShortlyAfterTheLastWindowCloses) {
  watch_.Beat("a", At(1));
  watch_.Beat("b", At(2));
  watch_.Closed("a", At(10));
  EXPECT_FALSE(watch_.AllGone(At(20)));  // b is still open
  watch_.Beat("b", At(30));
  watch_.Closed("b", At(31));
  EXPECT_FALSE(watch_.AllGone(At(35)));
  EXPECT_TRUE(watch_.AllGone(At(36)));
}

TEST_F(WindowWatchTest, ReloadWithinTheGraceKeepsItRunning) {
  watch_.Beat("a", At(1));
  watch_.Closed("a", At(2));
  watch_.Beat("a2", At(4));
  EXPECT_FALSE(watch_.AllGone(At(8)));
}

TEST_F(WindowWatchTest, SilentWindowCountsAsGone) {
  watch_.Beat("a", At(1));
  EXPECT_FALSE(watch_.AllGone(At(21)));
  EXPECT_FALSE(watch_.AllGone(At(25)));  // gone at 21, grace until 26
  EXPECT_TRUE(watch_.AllGone(At(26)));
}

TEST_F(WindowWatchTest, UnknownCloseChangesNothing) {
  watch_.Beat("a", At(1));
  watch_.Closed("zzz", At(2));
  EXPECT_FALSE(watch_.AllGone(At(15)));
}

}  // namespace
}  // namespace quorvex::viewer
