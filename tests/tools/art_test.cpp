// The art the build draws into its art directory, checked against the main
// window's layout (client area 602x400, skin placed at 1,0) and the sizes the
// GUI places the pictures at.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/avi_reader.h"
#include "tests/support/case_name.h"

namespace quorvex {
namespace {

// A path object built before main from the directory the build compiles in, so the pictures are
// read from disk and not from the program's resources.
const std::filesystem::path kArtDir = QUORVEX_ART_DIR;
// Opaque magenta. The alpha byte is part of the value, so a pixel must have its alpha set to 0xFF
// before it is compared with this.
constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QPoint kSkinOrigin{1, 0};

// A picture that cannot be read is recorded as a failure and comes back as a null image. The
// caller carries on, and its size comparison then fails as well, because a null image has the size
// 0x0.
QImage Load(const std::string& name) {
  const std::filesystem::path path = kArtDir / name;
  QImage image(QString::fromStdString(path.string()));
  if (image.isNull()) ADD_FAILURE() << "cannot load " << path;
  return image;
}

// Moves a rectangle from client to skin coordinates and keeps its size: the close mark at client
// 566,50 lies at 565,50 on the skin.
QRect OnSkin(const QRect& client) { return client.translated(-kSkinOrigin); }

// The sum of the three channel differences, from 0 for equal colours to 765 between black and
// white. Alpha plays no part.
int Distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

// The alpha byte is forced to 0xFF first, so 0x00FF00FF counts as magenta too.
bool IsMagenta(QRgb pixel) { return (pixel | 0xFF000000u) == kMagenta; }

// ---- The skin ----

class SkinTest : public ::testing::Test {
 protected:
  // The skin is decoded once for the suite, because the tests only read it. RGB32 gives each pixel
  // an opaque alpha, whatever format the file has.
  static void SetUpTestSuite() {
    skin_ = new QImage(Load("skin.png").convertToFormat(QImage::Format_RGB32));
  }
  static void TearDownTestSuite() { delete skin_; }
  // Valid only between the suite's set-up and tear-down, which own the picture.
  static const QImage& Skin() { return *skin_; }

 private:
  static QImage* skin_;
};
QImage* SkinTest::skin_ = nullptr;

// The skin covers client columns 1 to 600 of the 602, which leaves one column free on either side.
TEST_F(SkinTest, HasTheSizeOfTheSkinPicture) { EXPECT_EQ(Skin().size(), QSize(600, 400)); }

TEST_F(SkinTest, IsMagentaOutsideTheWindowShape) {
  // The corners, and the strip above the body to the right of the rail.
  for (const QPoint point : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 399), QPoint(599, 399),
                             QPoint(300, 5), QPoint(590, 20), QPoint(200, 30)}) {
    EXPECT_TRUE(IsMagenta(Skin().pixel(point))) << "at " << point.x() << "," << point.y();
  }
}

struct Control {
  const char* name;
  QRect client;  // in the window's client area
};

// Every control of the shell that lies on the skin, where the layout puts it.
const Control kControls[] = {
    {"close mark", {566, 50, 19, 20}}, {"minimise mark", {526, 51, 19, 19}},
    {"about spot", {144, 52, 73, 17}}, {"page frame", {148, 79, 425, 292}},
    {"Open", {14, 8, 100, 39}},        {"New", {14, 48, 100, 39}},
    {"Save", {14, 88, 100, 39}},       {"Save As", {14, 128, 100, 39}},
    {"Exit", {14, 199, 100, 39}},      {"Compile", {89, 271, 39, 59}},
    {"Help", {90, 344, 36, 35}},
};

TEST_F(SkinTest, ShapeCoversEveryControl) {
  // A control over a magenta pixel would be cut away by the window's shape.
  for (const Control& control : kControls) {
    // QRect's right and bottom are inclusive, hence the <= in the loops: the close mark covers
    // columns 565 to 583 and rows 50 to 69 of the skin.
    const QRect area = OnSkin(control.client);
    // Counting the pixels gives one message for each control instead of one for each pixel.
    int outside = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) outside += IsMagenta(Skin().pixel(x, y));
    EXPECT_EQ(outside, 0) << control.name << " lies partly outside the window's shape";
  }
}

TEST_F(SkinTest, EdgesHaveNoPinkFringe) {
  // Blending the shape's edge towards magenta would leave a pink seam around
  // the window: inside pixels must be far from the transparent colour.
  for (int y = 0; y < Skin().height(); ++y) {
    for (int x = 0; x < Skin().width(); ++x) {
      const QRgb pixel = Skin().pixel(x, y);
      // Exact magenta is the cut-away part and is skipped. A pixel mixed from three quarters
      // magenta and one quarter black is about (191,0,191), at distance 128, and fails; an even
      // mix is at about 254 and passes.
      if (!IsMagenta(pixel) && Distance(pixel, kMagenta) < 150) {
        // FAIL leaves the test at the first such pixel, so a seam along an edge does not flood the
        // log.
        FAIL() << "pinkish pixel at " << x << "," << y;
      }
    }
  }
}

// The bounding box of the pixels around `spot` that differ from the title
// band's colour in their row (taken a little left of the search area).
QRect InkAround(const QImage& skin, const QRect& spot) {
  // The margin of 4 pixels lets a mark that spills over its spot be noticed. For the close mark
  // the spot 565,50 19x20 grows to 561,46 27x28.
  const QRect search = spot.adjusted(-4, -4, 4, 4);
  QRect ink;
  for (int y = search.top(); y <= search.bottom(); ++y) {
    // The reference is taken anew for each row, so a band shaded from top to bottom does not count
    // as ink. The column 4 pixels left of the search area has to lie inside the picture and be
    // free of drawing.
    const QRgb band = skin.pixel(search.left() - 4, y);
    for (int x = search.left(); x <= search.right(); ++x) {
      // The threshold of 60 lets slight shading pass. Uniting with a null rectangle gives the
      // other one, so the first ink pixel starts the box.
      if (Distance(skin.pixel(x, y), band) > 60) ink = ink.united(QRect(x, y, 1, 1));
    }
  }
  // Still null when no pixel stood out from the band.
  return ink;
}

TEST_F(SkinTest, CloseAndMinimiseMarksLieUnderTheirHotSpots) {
  // The first two entries of kControls have to stay the close and minimise marks, since they are
  // picked by index here and in MarksAreDistinct.
  for (const Control& mark : {kControls[0], kControls[1]}) {
    const QRect spot = OnSkin(mark.client);
    const QRect ink = InkAround(Skin(), spot);
    // An empty box has no meaningful centre or width, so the test stops here.
    ASSERT_FALSE(ink.isNull()) << "no " << mark.name << " drawn";
    EXPECT_TRUE(spot.contains(ink))
        << mark.name << " spills out of its hot spot: ink at " << ink.x() << "," << ink.y() << " "
        << ink.width() << "x" << ink.height();
    // Both centres are rounded to whole pixels, so up to 2 pixels of offset, across and down
    // together, are accepted.
    EXPECT_LE((ink.center() - spot.center()).manhattanLength(), 2) << mark.name << " is off centre";
    // In whole numbers, 19 * 3 / 4 asks for at least 14 pixels of ink across.
    EXPECT_GE(ink.width(), spot.width() * 3 / 4) << mark.name << " is too small to hit";
  }
}

TEST_F(SkinTest, MarksAreDistinct) {
  // The close and minimise marks must not be the same picture.
  const QImage close = Skin().copy(OnSkin(kControls[0].client).adjusted(0, 0, 0, -1));
  // This spot is 19x19 and the close spot 19x20, so the close copy above drops its last row.
  // Images of different sizes compare unequal whatever they show, and the test would then prove
  // nothing.
  const QImage minimise = Skin().copy(OnSkin(kControls[1].client));
  EXPECT_NE(close, minimise);
}

// ---- Picture buttons ----

struct ButtonCase {
  // Part of the file name: "saveas" with the state "-hot" reads button-saveas-hot.png.
  std::string name;
  QSize size;
  std::vector<std::string> states;  // suffixes besides the normal picture
};

class ButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// Each state is compared with the normal picture, not with the other states. Both sides are
// converted to RGB32, so that a difference in file format alone does not make them unequal.
TEST_P(ButtonTest, PicturesFitTheButtonAndDifferByState) {
  const ButtonCase& button = GetParam();
  const QImage normal =
      Load("button-" + button.name + ".png").convertToFormat(QImage::Format_RGB32);
  // Fatal, because the pixels read next are addressed by the expected size.
  ASSERT_EQ(normal.size(), button.size);
  EXPECT_TRUE(IsMagenta(normal.pixel(0, 0))) << "the corner should let the skin show";
  EXPECT_FALSE(IsMagenta(normal.pixel(button.size.width() / 2, button.size.height() / 2)));
  for (const std::string& state : button.states) {
    const QImage other =
        Load("button-" + button.name + state + ".png").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(other.size(), button.size) << state;
    EXPECT_NE(other, normal) << state << " looks the same as the normal picture";
  }
}

// The sizes repeat those of the same controls in kControls, so a change in the layout has to be
// made in both tables. Compile alone has a disabled picture.
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonTest,
                         ::testing::Values(ButtonCase{"open", {100, 39}, {"-hot", "-down"}},
                                           ButtonCase{"new", {100, 39}, {"-hot", "-down"}},
                                           ButtonCase{"save", {100, 39}, {"-hot", "-down"}},
                                           ButtonCase{"saveas", {100, 39}, {"-hot", "-down"}},
                                           ButtonCase{"exit", {100, 39}, {"-hot", "-down"}},
                                           ButtonCase{
                                               "compile", {39, 59}, {"-hot", "-down", "-disabled"}},
                                           ButtonCase{"help", {36, 35}, {"-hot", "-down"}}),
                         testing::CaseName());

// The five rail buttons share one size, so a picture saved under the wrong name would pass
// ButtonTest. The inner loop starts at a + 1, which gives each of the 10 pairs once.
TEST(ButtonPictures, RailButtonsAreNotCopiesOfEachOther) {
  const std::vector<std::string> names{"open", "new", "save", "saveas", "exit"};
  for (size_t a = 0; a < names.size(); ++a) {
    for (size_t b = a + 1; b < names.size(); ++b) {
      EXPECT_NE(Load("button-" + names[a] + ".png"), Load("button-" + names[b] + ".png"))
          << names[a] << " and " << names[b];
    }
  }
}

// ---- Other pictures ----

struct PictureCase {
  std::string name;
  // Given in full, since these pictures share no naming scheme as the buttons do.
  std::string file;
  QSize size;
  int max_colours;  // 0: any number
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, HasItsSizeAndColours) {
  const PictureCase& picture = GetParam();
  const QImage image = Load(picture.file);
  EXPECT_EQ(image.size(), picture.size);
  if (picture.max_colours > 0) {
    // An image without a palette reports 0 colours and would pass the limit below, so the format
    // has to be settled first.
    ASSERT_EQ(image.format(), QImage::Format_Indexed8) << "not a paletted picture";
    EXPECT_LE(image.colorCount(), picture.max_colours);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTest,
    ::testing::Values(PictureCase{"Splash", "splash.png", {400, 300}, 0},
                      PictureCase{"Logo", "logo.png", {128, 35}, 16},
                      PictureCase{"DefaultIcon", "default-icon.png", {32, 32}, 16},
                      PictureCase{"Icon16", "icon-16.png", {16, 16}, 0},
                      PictureCase{"Icon32", "icon-32.png", {32, 32}, 0},
                      PictureCase{"Icon48", "icon-48.png", {48, 48}, 0},
                      PictureCase{"Icon64", "icon-64.png", {64, 64}, 0},
                      PictureCase{"Icon128", "icon-128.png", {128, 128}, 0},
                      PictureCase{"Icon256", "icon-256.png", {256, 256}, 0},
                      PictureCase{"Wallpaper", "wallpaper.png", {64, 64}, 0},
                      PictureCase{"Hint", "hint.png", {271, 167}, 0},
                      PictureCase{"FolderGlyph", "glyph-folder.png", {16, 16}, 0},
                      PictureCase{"PageGlyph", "glyph-page.png", {16, 16}, 0},
                      PictureCase{"ProgramGlyph", "glyph-program.png", {16, 16}, 0}),
    testing::CaseName());

TEST(Logo, SitsOnSilverSoItTakesTheDialogFace) {
  // The about box maps silver to the button face colour: the background must be silver.
  const QImage logo = Load("logo.png");
  // The alpha byte is set before comparing, so that only the colour counts.
  for (const QPoint corner : {QPoint(0, 0), QPoint(127, 0), QPoint(127, 34)})
    EXPECT_EQ(logo.pixel(corner) | 0xFF000000u, qRgb(192, 192, 192));
}

TEST(AppIcon, IsTransparentAroundItsTile) {
  for (const char* file : {"icon-32.png", "icon-256.png", "default-icon.png"}) {
    // ARGB32 keeps the transparency, also that of a palette entry; RGB32 would report each pixel
    // as opaque.
    const QImage icon = Load(file).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << file;
    // The opaque centre rules out a picture that is transparent throughout.
    EXPECT_EQ(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255) << file;
  }
}

TEST(ResourceFile, ListsPicturesThatExist) {
  QFile qrc(QString::fromStdString((kArtDir / "quorvex-art.qrc").string()));
  ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(qrc.readAll());
  QSet<QString> listed;
  // Captures the text between a plain opening and closing file element; an element with attributes
  // does not match.
  const QRegularExpression file_element(QStringLiteral("<file>([^<]+)</file>"));
  // The loop has no step of its own because next() moves the iterator on.
  for (auto match = file_element.globalMatch(text); match.hasNext();) {
    const QString name = match.next().captured(1);
    listed.insert(name);
    EXPECT_FALSE(Load(name.toStdString()).isNull()) << name.toStdString();
  }
  // Guards against an empty list: with no match the loop above would check nothing and pass.
  for (const char* needed : {"skin.png", "splash.png", "logo.png", "icon-32.png", "wallpaper.png",
                             "button-compile-disabled.png", "hint.png"})
    EXPECT_TRUE(listed.contains(QString::fromLatin1(needed))) << needed;
}

// ---- The support archive's pictures and animation ----

TEST(PagePictures, LoadAtThePageAreaSizeAndDiffer) {
  // The pictures are stored in this order, so an index into one list fits the other in the
  // messages below.
  const char* names[] = {"Project.bmp", "Prefs.bmp", "Pass.bmp", "AddPass.bmp"};
  std::vector<QImage> pictures;
  for (const char* name : names) {
    QImage picture = Load(name);
    EXPECT_EQ(picture.size(), QSize(418, 285)) << name;
    pictures.push_back(picture);
  }
  for (size_t a = 0; a < pictures.size(); ++a)
    for (size_t b = a + 1; b < pictures.size(); ++b)
      EXPECT_NE(pictures[a], pictures[b]) << names[a] << " and " << names[b] << " are the same";
}

TEST(DefaultAnimation, ReadsBackAsALoopingAnimation) {
  const AviAnimation animation = ReadAviFile(kArtDir / "def.avi");
  EXPECT_EQ(animation.width, 60);
  EXPECT_EQ(animation.height, 39);
  // Without enough frames the comparison below would say little, and with none it would not run.
  ASSERT_GE(animation.frames.size(), 8u);
  EXPECT_GT(animation.microseconds_per_frame, 0);
  // It moves: each frame differs from the one before, the last from the first too.
  for (size_t frame = 0; frame < animation.frames.size(); ++frame) {
    // Wraps round at the end: of 8 frames, number 7 is compared with (7 + 1) % 8 = 0, the one that
    // follows it when the animation repeats.
    const size_t next = (frame + 1) % animation.frames.size();
    EXPECT_NE(animation.frames[frame].pixels, animation.frames[next].pixels) << "frame " << frame;
  }
  // The default animation is small enough to sit in every compiled site.
  EXPECT_LT(std::filesystem::file_size(kArtDir / "def.avi"), 64u * 1024);
}

}  // namespace
}  // namespace quorvex
