// Magenta as the transparent colour: keying it out of a picture and the
// region of the pixels that remain.
#include "ui/widgets/magenta_key.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

namespace quorvex::ui {
namespace {

// Checks magenta keying in two forms over small hand-drawn pictures and one real skin. One group
// compares the keyed picture pixel by pixel, where magenta must come out with alpha 0 and the rest
// unchanged. The other passes a region to a shared checker, which holds it against the picture it
// was made from. The source picture is the reference in both, so the expected result is worked out
// pixel by pixel and never typed in.
constexpr QRgb kInk = qRgb(10, 20, 30);

// Rows 0 and 1 alike (one band), row 2 different, row 3 all magenta, row 4
// without magenta; "m" marks magenta.
QImage SmallPicture() {
  // Indexed as rows[y][x], so each string needs six characters and there must be five strings to
  // match the 6x5 size below.
  const char* const rows[] = {
      "m..m.m", "m..m.m", ".mmm..", "mmmmmm", "......",
  };
  QImage picture(6, 5, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      picture.setPixel(x, y, rows[y][x] == 'm' ? kMagenta : kInk);
    }
  }
  return picture;
}

// The alpha bits are forced on before comparing, so only red, green and blue decide.
bool IsMagentaPixel(const QImage& picture, int x, int y) {
  return (picture.pixel(x, y) | 0xFF000000u) == kMagenta;
}

// Every pixel lies in the region exactly when it is not magenta.
void ExpectRegionIsTheOpaquePixels(const QImage& picture, const QRegion& region, QPoint origin) {
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      EXPECT_EQ(region.contains(QPoint(x, y) + origin), !IsMagentaPixel(picture, x, y))
          << "pixel " << x << "," << y;
    }
  }
  // The loop looks only at points inside the picture, so this catches a region that spills past
  // its edges.
  EXPECT_TRUE(picture.rect().translated(origin).contains(region.boundingRect()));
}

TEST(KeyOutMagentaTest, MakesMagentaTransparentAndKeepsTheRest) {
  const QImage picture = SmallPicture();
  const QImage keyed = KeyOutMagenta(picture);
  ASSERT_EQ(keyed.format(), QImage::Format_ARGB32);
  ASSERT_EQ(keyed.size(), picture.size());
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (IsMagentaPixel(picture, x, y)) {
        EXPECT_EQ(qAlpha(keyed.pixel(x, y)), 0) << x << "," << y;
      } else {
        // qRgb gives alpha 255, so this equality also demands that kept pixels are fully opaque.
        EXPECT_EQ(keyed.pixel(x, y), kInk) << x << "," << y;
      }
    }
  }
}

TEST(KeyOutMagentaTest, KeysPalettedPictures) {
  // The art's logo and page pictures load as paletted pictures.
  const QImage paletted = SmallPicture().convertToFormat(QImage::Format_Indexed8);
  ASSERT_EQ(paletted.format(), QImage::Format_Indexed8);
  const QImage keyed = KeyOutMagenta(paletted);
  EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
  EXPECT_EQ(keyed.pixel(1, 0), kInk);
}

TEST(KeyOutMagentaTest, LeavesNearMagentaAlone) {
  QImage picture(2, 1, QImage::Format_RGB32);
  // One step off in red here and one step off in green in the next pixel: a match with any
  // tolerance would key them out.
  picture.setPixel(0, 0, qRgb(254, 0, 255));
  picture.setPixel(1, 0, qRgb(255, 1, 255));
  const QImage keyed = KeyOutMagenta(picture);
  EXPECT_EQ(keyed.pixel(0, 0), qRgb(254, 0, 255));
  EXPECT_EQ(keyed.pixel(1, 0), qRgb(255, 1, 255));
}

TEST(OpaqueRegionTest, HoldsExactlyTheNonMagentaPixels) {
  const QImage picture = SmallPicture();
  ExpectRegionIsTheOpaquePixels(picture, OpaqueRegion(picture), {});
}

TEST(OpaqueRegionTest, IsOffsetByTheOrigin) {
  const QImage picture = SmallPicture();
  // Different x and y offsets, so that swapping them would fail.
  const QPoint origin(1, 7);
  const QRegion region = OpaqueRegion(picture, origin);
  ExpectRegionIsTheOpaquePixels(picture, region, origin);
  EXPECT_EQ(region, OpaqueRegion(picture).translated(origin));
}

TEST(OpaqueRegionTest, OfAllMagentaIsEmptyAndOfNoMagentaIsTheWholePicture) {
  QImage picture(5, 3, QImage::Format_RGB32);
  picture.fill(kMagenta);
  EXPECT_TRUE(OpaqueRegion(picture).isEmpty());
  picture.fill(kInk);
  // Offset by (2, 3), the 5x3 picture covers x 2 to 6 and y 3 to 5.
  EXPECT_EQ(OpaqueRegion(picture, {2, 3}), QRegion(2, 3, 5, 3));
}

TEST(OpaqueRegionTest, FollowsTheOutlineOfTheRealSkin) {
  const QImage skin(QStringLiteral(QUORVEX_ART_DIR "/skin.png"));
  ASSERT_FALSE(skin.isNull());
  ExpectRegionIsTheOpaquePixels(skin.convertToFormat(QImage::Format_RGB32),
                                OpaqueRegion(skin, {1, 0}), {1, 0});
}

}  // namespace
}  // namespace quorvex::ui
