// quorvexc icon: the compiled program's icon, put into a project without the
// window.
#include "project/project_icon.h"

#include <fstream>
#include <iterator>
#include <string>

#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::ProjectCliTest;
using testing::Result;

// An icon file of one 4-byte picture: its directory head, one directory
// entry (1×1 pixels, 4 bytes at offset 22) and the picture.
std::string IconFile() {
  std::string icon("\0\0\1\0\1\0", 6);
  icon += std::string("\1\1\0\0\1\0\40\0\4\0\0\0\26\0\0\0", 16);
  icon += "pict";
  return icon;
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
  ProjectModel model = OpenProject(Project());
  EXPECT_EQ(std::string(model.IconData.begin(), model.IconData.end()), IconFile());
  EXPECT_EQ(model.PrefsList.Value(kCustomIcon), "1");

  const Result cleared = Run({"icon", Project(), "--clear"});
  ASSERT_EQ(cleared.status, kExitOk) << cleared.err;
  model = OpenProject(Project());
  EXPECT_LE(model.IconData.size(), kMostBytesOfNoIcon);
  EXPECT_FALSE(ProjectIconBytes(model).has_value());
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
      {"a PNG picture", "\x89PNG\r\n\x1a\n0000", "is not an icon file (.ico)"},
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
