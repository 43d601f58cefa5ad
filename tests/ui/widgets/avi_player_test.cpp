// The preview animation on real AVI files: its first frame, playing and
// repeating, stopping, a file it cannot play, and letting go of its file.
#include "ui/widgets/avi_player.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "media/avi_reader.h"
#include "media/avi_writer.h"
#include "tests/support/temp_dir.h"

namespace quorvex::ui {
namespace {

// The three colours differ from one another, so a single pixel tells whether the first frame, the
// second or the bare background is on view.
constexpr QRgb kFirst = qRgb(0x20, 0x40, 0x60);
constexpr QRgb kSecond = qRgb(0xC0, 0x80, 0x10);
constexpr QRgb kBackground = qRgb(0xFF, 0xFF, 0xFF);

class AviPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QPalette palette = player_.palette();
    // An empty player has to paint a known colour. The Window role supplies it, and auto-fill
    // makes the widget paint it.
    palette.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    player_.setPalette(palette);
    player_.setAutoFillBackground(true);
    player_.resize(6, 4);
    player_.show();
  }

  // A 6x4 animation of two frames of one colour each, 30 ms apiece.
  std::string WriteAnimation(const std::string& name) {
    AviAnimation animation;
    animation.width = 6;
    animation.height = 4;
    animation.microseconds_per_frame = 30000;
    for (const QRgb colour : {kFirst, kSecond}) {
      // 24 pixels are 6 x 4. The mask drops the opaque alpha that qRgb sets, so 0xFF204060 is
      // stored as 0x204060.
      animation.frames.push_back(AviFrame{std::vector<uint32_t>(24, colour & 0xFFFFFF)});
    }
    const std::vector<uint8_t> bytes = WriteAvi(animation, AviEncoding::kRle8);
    const std::string path = (temp_ / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a player opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Reads what the widget really paints, not the player's own idea of its frame. The point (2, 2)
  // lies inside the 6 x 4 picture.
  QRgb Shown() { return player_.grab().toImage().pixel(2, 2); }

  // Members are destroyed in reverse order, so the player goes before the directory that holds its
  // file.
  testing::TempDir temp_;
  AviPlayer player_;
};

TEST_F(AviPlayerTest, OpensStoppedOnItsFirstFrameAndPlaysRepeating) {
  const std::string path = WriteAnimation("def.avi");
  player_.Open(path);
  EXPECT_EQ(player_.FileName(), path);
  EXPECT_EQ(player_.FrameCount(), 2);
  EXPECT_FALSE(player_.Playing());
  EXPECT_EQ(Shown(), kFirst);

  player_.Play();
  // 5000 ms is just the upper limit; the wait ends as soon as the frame shows. With two frames,
  // seeing the first one again below means that playing has wrapped round.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == kSecond; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown() == kFirst; }, 5000)) << "it repeats";

  player_.Stop();
  const int frame = player_.CurrentFrame();
  // 100 ms is more than three frame times of 30 ms, so a player still running would have moved on.
  QTest::qWait(100);
  EXPECT_EQ(player_.CurrentFrame(), frame);
}

TEST_F(AviPlayerTest, AFileItCannotPlayIsRefusedAndTheOldOneKept) {
  const std::string good = WriteAnimation("default.avi");
  player_.Open(good);
  const std::string bad = (temp_ / "bad.avi").string();
  std::ofstream(bad) << "RIFF but no animation";
  // Caught by hand instead of with EXPECT_THROW because the message is checked as well as the
  // type.
  try {
    player_.Open(bad);
    ADD_FAILURE() << "a damaged file was opened";
  } catch (const AviError& error) {
    EXPECT_STREQ(error.what(), "Cannot open AVI");
  }
  EXPECT_THROW(player_.Open((temp_ / "missing.avi").string()), AviError);
  // A failed Open must leave the earlier file's name and picture as they were, for a damaged file
  // and a missing one alike.
  EXPECT_EQ(player_.FileName(), good);
  EXPECT_EQ(Shown(), kFirst);
}

TEST_F(AviPlayerTest, CloseLetsGoOfTheFile) {
  player_.Open(WriteAnimation("def.avi"));
  player_.Play();
  player_.Close();
  EXPECT_FALSE(player_.Playing());
  EXPECT_EQ(player_.FileName(), "");
  // The last frame must not stay on the widget; the background shows again.
  EXPECT_EQ(Shown(), kBackground);
  player_.Play();  // nothing to play
  EXPECT_FALSE(player_.Playing());
}

}  // namespace
}  // namespace quorvex::ui
