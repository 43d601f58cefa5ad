/*
 * Checks the two icon functions without opening a window: IconFileBytes turns a picture file into
 * a 32×32 icon, and ProjectIconImage turns icon data into a picture or gives back the fallback.
 * Pictures are drawn in memory, encoded by Qt and written to a temporary directory where a path is
 * needed. The icons made are read back with Qt and sampled at single pixels. The left half of each
 * drawn picture is clear, so samples on either side test transparency and colour.
 */
#include "ui/project_icon.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/ui/widgets/widget_test_support.h"

namespace quorvex::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture of `size` in one colour with its left half transparent.
QImage HalfClear(QSize size, QRgb colour) {
  QImage picture(size, QImage::Format_ARGB32);
  // A new QImage has undefined contents, so it is cleared before the right half is painted. At 64
  // wide, columns 0 to 31 stay clear and 32 to 63 get the colour; scaled to 32, the border lies at
  // column 16.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
                   QColor::fromRgba(colour));
  return picture;
}

QByteArray Encoded(const QImage& picture, const char* format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
  return buffer.data();
}

// One icon file holding the pictures of several one-picture icon files: the
// directory's entries in their order, each pointing at its picture's data.
QByteArray CombinedIcon(const std::vector<QByteArray>& icons) {
  // An icon file starts with a 6-byte header, then has one 16-byte entry per picture, then the
  // picture data. The header holds the type at byte 2, where 1 means icon, and the count at byte
  // 4.
  constexpr int kDirectory = 6;
  constexpr int kEntry = 16;
  QByteArray combined(kDirectory, '\0');
  qToLittleEndian<quint16>(1, combined.data() + 2);
  qToLittleEndian<quint16>(static_cast<quint16>(icons.size()), combined.data() + 4);
  QByteArray data;
  for (const QByteArray& icon : icons) {
    // In a one-picture file the single entry follows the header. Its bytes 8 to 11 give the data
    // size and bytes 12 to 15 the offset from the start of the file.
    QByteArray entry = icon.mid(kDirectory, kEntry);
    const quint32 offset = qFromLittleEndian<quint32>(entry.constData() + 12);
    const quint32 size = qFromLittleEndian<quint32>(entry.constData() + 8);
    // The offset must be rewritten for the combined file. With two pictures the data starts at 6 +
    // 2 * 16 = 38, and the second picture lies at 38 plus the size of the first.
    qToLittleEndian<quint32>(static_cast<quint32>(kDirectory + kEntry * icons.size() + data.size()),
                             entry.data() + 12);
    combined += entry;
    data += icon.mid(offset, size);
  }
  return combined + data;
}

Bytes AsBytes(const QByteArray& bytes) { return Bytes(bytes.begin(), bytes.end()); }

void WriteFile(const std::filesystem::path& path, const QByteArray& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
}

QImage ReadIcon(const Bytes& bytes) {
  // Data that cannot be read gives a null image, whose size the tests' 32×32 checks reject.
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "ico");
}

class ProjectIconTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const QByteArray& bytes) {
    WriteFile(temp_ / name, bytes);
    return (temp_ / name).string();
  }

  TempDir temp_;
  // Its colour is used by no test picture, so a fallback cannot be mistaken for a decoded icon.
  const QImage fallback_ = HalfClear(QSize(32, 32), qRgb(200, 200, 0));
};

TEST_F(ProjectIconTest, APngBecomesA32By32IconWithItsTransparency) {
  const std::string png =
      Write("logo.png", Encoded(HalfClear(QSize(64, 64), qRgb(255, 0, 0)), "png"));
  const Bytes icon = ui::IconFileBytes(png);

  // The icon directory: one 32×32 picture of 32-bit colour.
  ASSERT_GT(icon.size(), 22u);
  EXPECT_EQ(Bytes(icon.begin(), icon.begin() + 6), (Bytes{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(icon[6], 32);                                          // width
  EXPECT_EQ(icon[7], 32);                                          // height
  EXPECT_EQ(qFromLittleEndian<quint16>(icon.data() + 6 + 4), 1);   // planes
  EXPECT_EQ(qFromLittleEndian<quint16>(icon.data() + 6 + 6), 32);  // bits per pixel

  const QImage read = ReadIcon(icon);
  ASSERT_EQ(read.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(read.pixel(4, 16)), 0);
  EXPECT_EQ(read.pixel(28, 16), qRgba(255, 0, 0, 255));
  // Both sides are converted because the two readers may return different pixel formats for the
  // same picture.
  EXPECT_EQ(ui::ProjectIconImage(icon, fallback_).convertToFormat(QImage::Format_ARGB32),
            read.convertToFormat(QImage::Format_ARGB32));
  SaveShot(read, "project_icon_from_png");
}

TEST_F(ProjectIconTest, APictureOfOtherProportionsIsCentred) {
  const std::string png =
      Write("banner.png", Encoded(HalfClear(QSize(64, 32), qRgb(0, 0, 255)), "png"));
  const QImage read = ReadIcon(ui::IconFileBytes(png));
  ASSERT_EQ(read.size(), QSize(32, 32));
  // A 64×32 picture shrinks to 32×16, which leaves 8 clear rows above and 8 below. Column 28 lies
  // in the coloured half, so clear pixels at rows 2 and 29 come from the margin.
  EXPECT_EQ(qAlpha(read.pixel(28, 2)), 0);  // above the picture
  EXPECT_EQ(read.pixel(28, 16), qRgba(0, 0, 255, 255));
  EXPECT_EQ(qAlpha(read.pixel(28, 29)), 0);  // below it
}

TEST_F(ProjectIconTest, OfSeveralPicturesTheBestFor32IsTaken) {
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(90, 90, 90)};
  // A picture of exactly 32 wins. Otherwise the smallest larger one is taken, as 48 from 64, 48
  // and 16, and if none is larger then the largest, as 24 from 16 and 24. The order in the file
  // does not matter.
  const struct {
    std::vector<int> sides;
    int taken;  // index into sides
  } cases[] = {
      {{16, 48}, 1}, {{48, 16}, 0}, {{16, 32, 48}, 1}, {{64, 48, 16}, 1}, {{16, 24}, 1},
  };
  for (const auto& c : cases) {
    std::vector<QByteArray> singles;
    for (size_t i = 0; i < c.sides.size(); ++i) {
      const QImage picture(HalfClear(QSize(c.sides[i], c.sides[i]), colours[i]));
      singles.push_back(Encoded(picture, "ico"));
    }
    const QByteArray icon = CombinedIcon(singles);
    const std::string path = Write("several.ico", icon);
    const QRgb expected = colours[c.taken] | 0xff000000u;
    std::string sides;
    for (int side : c.sides) sides += std::to_string(side) + " ";
    SCOPED_TRACE(sides);

    const QImage made = ReadIcon(ui::IconFileBytes(path));
    ASSERT_EQ(made.size(), QSize(32, 32));
    EXPECT_EQ(made.pixel(28, 16), expected);
    // The file's bytes are also shown directly, and this path has to choose the same picture and
    // scale it to 32×32.
    const QImage shown = ui::ProjectIconImage(AsBytes(icon), fallback_);
    ASSERT_EQ(shown.size(), QSize(32, 32));
    EXPECT_EQ(shown.pixel(28, 16), expected);
  }
}

TEST_F(ProjectIconTest, WhatIsNoPictureIsRefusedNamingTheFile) {
  const std::string paths[] = {
      Write("notes.png", "These are notes, not a picture.\n"),
      Write("empty.ico", ""),
      (temp_ / "missing.png").string(),
  };
  for (const std::string& path : paths) {
    try {
      ui::IconFileBytes(path);
      // Reached only when no exception was thrown, so silently accepting a file fails the test.
      ADD_FAILURE() << "accepted " << path;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
}

TEST_F(ProjectIconTest, IconDataThatIsNoIconShowsTheDefaultIcon) {
  const QByteArray icon = Encoded(HalfClear(QSize(32, 32), qRgb(255, 0, 0)), "ico");
  // Makes sure the cuts at 50 and 100 bytes below really shorten the icon; left returns everything
  // when the data is shorter.
  ASSERT_GT(icon.size(), 100);
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"none", {}},
      {"50 bytes of an icon", AsBytes(icon.left(50))},
      {"100 bytes of garbage", Bytes(100, 0xa5)},
      {"an icon cut short", AsBytes(icon.left(100))},
      {"a picture that is no icon",
       AsBytes(Encoded(HalfClear(QSize(32, 32), qRgb(255, 0, 0)), "png"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ProjectIconImage(c.data, fallback_), fallback_) << c.name;
  }
  // The counterpart to the loop: the complete icon must not give the fallback, or a function that
  // always returned it would pass.
  EXPECT_NE(ui::ProjectIconImage(AsBytes(icon), fallback_), fallback_);
}

}  // namespace
}  // namespace quorvex::testing
