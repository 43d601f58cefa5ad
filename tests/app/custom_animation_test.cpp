#include "app/custom_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/avi_reader.h"
#include "platform/file_stream.h"
#include "tests/app/app_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::TempDir;

class CustomAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir_ / "work"); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string ReadText(const std::string& name) const {
    const std::vector<uint8_t> bytes = testing::ReadFileBytes(dir_ / name);
    return {bytes.begin(), bytes.end()};
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir_ / "work")) {
      names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  ProjectModel model_;
};

TEST_F(CustomAnimationTest, APlayableFileReplacesTheProjectsAnimationWhole) {
  WriteText("work/def.avi", "the animation before");
  WriteText("new.avi", testing::MakeAvi());
  const AnimationSize size = UseCustomAnimation(model_, PathOf("work/"), PathOf("new.avi"));
  EXPECT_EQ(size.width, 4);
  EXPECT_EQ(size.height, 3);
  EXPECT_EQ(model_.PreviewFile, PathOf("work/def.avi"));
  EXPECT_EQ(ReadText("work/def.avi"), testing::MakeAvi());
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"def.avi"});
}

TEST_F(CustomAnimationTest, AFileThatCannotBeUsedLeavesTheAnimationAsItWas) {
  WriteText("work/def.avi", "the animation before");
  WriteText("broken.avi", "RIFF, but not really");
  WriteText("new.avi", testing::MakeAvi());
  model_.PreviewFile = PathOf("work/def.avi");
  EXPECT_THROW(UseCustomAnimation(model_, PathOf("work/"), PathOf("broken.avi")), AviError);
  // A working directory that has gone: the copy cannot be made.
  try {
    UseCustomAnimation(model_, PathOf("gone/"), PathOf("new.avi"));
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot copy " + PathOf("new.avi") + ": No such file or directory");
  }
  EXPECT_EQ(model_.PreviewFile, PathOf("work/def.avi"));
  EXPECT_EQ(ReadText("work/def.avi"), "the animation before");
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"def.avi"});
}

}  // namespace
}  // namespace quorvex
