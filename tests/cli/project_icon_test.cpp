// quorvexc icon: the compiled program's icon, put into a project without the
// window.
#include "project/project_icon.h"

#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/base64.h"
#include "archive/site_keys.h"
#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::Le32;
using testing::ProjectCliTest;
using testing::Result;

// An icon file of one 40-byte picture, large enough to count as an icon: its
// directory head, one directory entry (1×1 pixels, 40 bytes at offset 22)
// and the picture.
std::string IconFile() {
  std::string icon("\0\0\1\0\1\0", 6);
  icon += std::string("\1\1\0\0\1\0\40\0\50\0\0\0\26\0\0\0", 16);
  icon += std::string(40, 'p');
  return icon;
}

void PutBigEndian32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian32(png, static_cast<uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  PutBigEndian32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

// A PNG picture of `width` × `height` pixels, 8-bit RGBA, all one colour,
// deflated with zlib as PNG files are.
std::string PngFile(uint32_t width, uint32_t height) {
  std::string header;
  PutBigEndian32(header, width);
  PutBigEndian32(header, height);
  header += std::string("\10\6\0\0\0", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows += '\0';  // filter "none"
    for (uint32_t x = 0; x < width; ++x) rows += "\x20\x80\xc0\xff";
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                     reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size())),
            Z_OK);
  packed.resize(size);
  std::string png("\x89PNG\r\n\x1a\n");
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

class ProjectIconTest : public ProjectCliTest {
 protected:
  void SetUp() override {
    ProjectCliTest::SetUp();
    MakeSiteProject();
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary) << bytes;
  }
  std::string ProjectBytes() const {
    std::ifstream in(Project(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ProjectIconTest, IconIsStoredTickedAndCleared) {
  Write("icon.ico", IconFile());
  const Result set = Run({"icon", Project(), PathOf("icon.ico")});
  ASSERT_EQ(set.status, kExitOk) << set.err;
  EXPECT_EQ(set.out, "Icon set in " + Project() + " to " + PathOf("icon.ico") + ", CustomIcon=1\n");
  ProjectModel model = OpenProject(Project());
  EXPECT_EQ(std::string(model.IconData.begin(), model.IconData.end()), IconFile());
  EXPECT_EQ(model.PrefsList.Value(kCustomIcon), "1");

  const Result again = Run({"icon", Project(), PathOf("icon.ico")});
  ASSERT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(again.out,
            "Icon changed in " + Project() + " to " + PathOf("icon.ico") + ", CustomIcon=1\n");

  const Result cleared = Run({"icon", Project(), "--clear"});
  ASSERT_EQ(cleared.status, kExitOk) << cleared.err;
  EXPECT_EQ(cleared.out, "Icon removed in " + Project() + ": the default icon shows\n");
  model = OpenProject(Project());
  EXPECT_LE(model.IconData.size(), kMostBytesOfNoIcon);
  EXPECT_FALSE(ProjectIconBytes(model).has_value());

  const Result none = Run({"icon", Project(), "--clear"});
  ASSERT_EQ(none.status, kExitOk) << none.err;
  EXPECT_EQ(none.out,
            "Icon not set (none to remove) in " + Project() + ": the default icon shows\n");
}

// The picture of the icon file `icon`, as the window reads it.
QImage IconPicture(const std::vector<uint8_t>& icon) {
  QByteArray bytes(reinterpret_cast<const char*>(icon.data()), static_cast<qsizetype>(icon.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// `png` as the one picture of an icon file, as icon files may hold PNG
// pictures: a directory entry of `side` pixels, 32 bits per pixel.
std::string IconHoldingPng(const std::string& png, uint8_t side) {
  std::string icon("\0\0\1\0\1\0", 6);
  icon += static_cast<char>(side);
  icon += static_cast<char>(side);
  icon += std::string("\0\0\1\0\40\0", 6);
  for (int i = 0; i < 4; ++i) icon += static_cast<char>((png.size() >> (8 * i)) & 0xFF);
  icon += std::string("\26\0\0\0", 4);
  return icon + png;
}

// A PNG picture, or an icon file holding one, becomes a 32×32 icon file of
// one bitmap, as the window's Fetch Icon makes it, which every reader of icon
// files takes (the launcher of an installation package included).
TEST_F(ProjectIconTest, PngPicturesAreMadeIntoAnIconOfBitmaps) {
  const struct {
    const char* what;
    std::string file;
    std::string bytes;
  } cases[] = {
      {"a 1x1 PNG picture", "picture.png", PngFile(1, 1)},
      {"a 48x32 PNG picture", "picture.png", PngFile(48, 32)},
      {"a 300x256 PNG picture", "large.png", PngFile(300, 256)},
      {"an icon file holding a PNG picture", "icon.ico", IconHoldingPng(PngFile(64, 64), 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.file, c.bytes);
    const Result run = Run({"icon", Project(), PathOf(c.file)});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(
        run.out.ends_with(" to " + PathOf(c.file) + " (made a 32x32 icon of it), CustomIcon=1\n"))
        << run.out;
    const ProjectModel model = OpenProject(Project());
    const std::vector<uint8_t>& icon = model.IconData;
    ASSERT_GT(icon.size(), 22u + 40u);
    EXPECT_EQ(std::string(icon.begin(), icon.begin() + 8), std::string("\0\0\1\0\1\0\40\40", 8))
        << "one picture of 32x32";
    const size_t picture = Le32(icon, 18);
    ASSERT_LT(picture + 4, icon.size());
    EXPECT_EQ(Le32(icon, picture), 40u) << "a bitmap's header, not a PNG picture";
    EXPECT_EQ(ProjectIconBytes(model), icon);
    const QImage read = IconPicture(icon);
    ASSERT_EQ(read.size(), QSize(32, 32));
    EXPECT_EQ(read.pixel(16, 16), qRgba(0x20, 0x80, 0xc0, 0xff));
  }
}

// A project with a PNG icon compiles, and the compiled program carries the
// icon file in its settings.
TEST_F(ProjectIconTest, ProjectWithAPngIconCompiles) {
  WriteSupportArchive();
  WriteFile("site/index.htm", "<html><title>Home</title></html>");
  const std::string project = PathOf("c.qvx");
  MakeProject(project, [&](ProjectModel& model) {
    model.Fields = {.web_dir = Site(),
                    .start_page = Site() + "/index.htm",
                    .title = "Home",
                    .output_file = PathOf("out/site")};
  });
  Write("picture.png", PngFile(64, 64));
  ASSERT_EQ(Run({"icon", project, PathOf("picture.png")}).status, kExitOk);
  const Result compiled = Run({"compile", project});
  ASSERT_EQ(compiled.status, kExitOk) << compiled.err;
  const Result prefs = Run({"zip", "cat", PathOf("out/site"), "WebPrefs"});
  ASSERT_EQ(prefs.status, kExitOk) << prefs.err;
  SettingsList settings;
  settings.SetText(prefs.out);
  const std::optional<std::string> icon = Base64Decoded(settings.Value(kIconKey));
  ASSERT_TRUE(icon.has_value());
  const ProjectModel model = OpenProject(project);
  EXPECT_EQ(*icon, std::string(model.IconData.begin(), model.IconData.end()));
  EXPECT_EQ(IconPicture(model.IconData).size(), QSize(32, 32));
}

TEST_F(ProjectIconTest, WhatIsNoIconIsRefusedAndNothingChanges) {
  std::string cut = IconFile();
  cut.resize(cut.size() - 1);
  std::string outside = IconFile();
  outside[18] = '\100';  // the picture's offset beyond the file's end
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"a text", "hello, world", "is neither an icon file (.ico) nor a PNG picture"},
      {"a PNG picture cut short", "\x89PNG\r\n\x1a\n0000", "Cannot read an icon from"},
      {"a PNG picture of no pixels", PngFile(0, 1), "Cannot read an icon from"},
      {"an icon file holding a damaged PNG picture",
       IconHoldingPng(PngFile(64, 64).substr(0, 40), 64), "Cannot read an icon from"},
      {"no pictures", std::string("\0\0\1\0\0\0", 6), "an icon file without a picture"},
      {"a cut directory", std::string("\0\0\1\0\2\0", 6) + std::string(16, '\0'),
       "its directory is cut short"},
      {"a picture cut short", cut, "picture 1 lies outside it"},
      {"a picture outside", outside, "picture 1 lies outside it"},
  };
  const std::string before = ProjectBytes();
  for (const auto& c : cases) {
    Write("bad.ico", c.bytes);
    const Result run = Run({"icon", Project(), PathOf("bad.ico")});
    EXPECT_EQ(run.status, kExitFailure) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(ProjectBytes(), before) << c.what;
  }
  const Result both = Run({"icon", Project(), PathOf("bad.ico"), "--clear"});
  EXPECT_EQ(both.status, kExitUsage);
  const Result neither = Run({"icon", Project()});
  EXPECT_EQ(neither.status, kExitUsage);
  EXPECT_EQ(ProjectBytes(), before);
}

}  // namespace
}  // namespace quorvex
