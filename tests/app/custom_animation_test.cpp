/*
 * Checks that a changed animation or licence text waits in the working directory under a staged-
 * name until it is applied or dropped. UseCustomAnimation and ClearCustomAnimation make the
 * change, HoldsStagedFiles tells whether one is waiting, and ApplyStagedFiles or DropStagedFiles
 * settles it. The model's PreviewFile and its LicencePath preference name the files in use, so the
 * tests compare them together with the contents on disk.
 */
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
  // Only work plays the working directory. Files beside it, such as new.avi, stand for what a user
  // picks.
  void SetUp() override { std::filesystem::create_directory(dir_ / "work"); }

  // PathOf("work/") keeps its trailing slash, which the tested functions are given because file
  // names are appended directly to the directory.
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void WriteText(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next call reads them.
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
    // A directory iterator gives names in no particular order, so they are sorted to compare with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  ProjectModel model_;
};

TEST_F(CustomAnimationTest, APlayableFileIsStagedWholeAndReplacesTheAnimationOnlyWhenApplied) {
  WriteText("work/def.avi", "the animation before");
  WriteText("new.avi", testing::MakeAvi());
  model_.PreviewFile = PathOf("work/def.avi");
  const AnimationSize size = UseCustomAnimation(model_, PathOf("work/"), PathOf("new.avi"));
  EXPECT_EQ(size.width, 4);
  EXPECT_EQ(size.height, 3);
  EXPECT_EQ(model_.PreviewFile, PathOf("work/staged-def.avi"));
  EXPECT_EQ(ReadText("work/staged-def.avi"), testing::MakeAvi());
  // The old file has to survive staging, since a cancel must be able to return to it.
  EXPECT_EQ(ReadText("work/def.avi"), "the animation before");
  EXPECT_TRUE(HoldsStagedFiles(model_, PathOf("work/")));

  ApplyStagedFiles(model_, PathOf("work/"));
  EXPECT_EQ(model_.PreviewFile, PathOf("work/def.avi"));
  EXPECT_EQ(ReadText("work/def.avi"), testing::MakeAvi());
  // The staged name is gone after applying, so the file has taken the place of def.avi and left no
  // second copy.
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"def.avi"});
  EXPECT_FALSE(HoldsStagedFiles(model_, PathOf("work/")));
}

// What the preferences' OK and Cancel make of the animation and the licence
// text that their pages changed.
TEST_F(CustomAnimationTest, StagedChangesAreAppliedByOKAndDroppedByCancel) {
  const std::string work = PathOf("work/");
  struct Case {
    const char* name;
    bool fetch;
    bool clear;
    bool licence_saved;
    bool apply;
    std::string animation;  // def.avi afterwards, "" when there is none
    std::string licence;    // deflic afterwards
  };
  // A clear after a fetch wins: applying that row leaves neither the fetched file nor the old
  // def.avi, and the preview goes to default.avi.
  const Case cases[] = {
      {"nothing changed", false, false, false, true, "own", "own licence"},
      {"fetched, cancelled", true, false, false, false, "own", "own licence"},
      {"cleared, applied", false, true, false, true, "", "own licence"},
      {"cleared, cancelled", false, true, false, false, "own", "own licence"},
      {"fetched then cleared, applied", true, true, false, true, "", "own licence"},
      {"licence saved, applied", false, false, true, true, "own", "new licence"},
      {"licence saved, cancelled", false, false, true, false, "own", "own licence"},
  };
  // Written once for the whole table. Two rows fetch it, so staging must copy the source and not
  // move it.
  WriteText("new.avi", testing::MakeAvi());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model and the directory are shared by the rows, so both files and both paths are set
    // back before each one.
    WriteText("work/def.avi", "own");
    WriteText("work/deflic", "own licence");
    model_.PreviewFile = work + "def.avi";
    model_.PrefsList.SetValue("LicencePath", work + "deflic");
    if (c.fetch) UseCustomAnimation(model_, work, PathOf("new.avi"));
    if (c.clear) ClearCustomAnimation(model_, work);
    // Saving the licence is played by hand: the new text goes into the staged file and the
    // preference is pointed at it. The literal name here and kStagedLicenceFile have to agree.
    if (c.licence_saved) {
      WriteText("work/staged-deflic", "new licence");
      model_.PrefsList.SetValue("LicencePath", work + kStagedLicenceFile);
    }
    // A clear on its own also counts as a waiting change, although it brings no new animation.
    EXPECT_EQ(HoldsStagedFiles(model_, work), c.fetch || c.clear || c.licence_saved);

    if (c.apply) {
      ApplyStagedFiles(model_, work);
    } else {
      DropStagedFiles(model_, work);
    }
    if (c.animation.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "work/def.avi"));
      EXPECT_EQ(model_.PreviewFile, work + "default.avi");
    } else {
      EXPECT_EQ(ReadText("work/def.avi"), c.animation);
      EXPECT_EQ(model_.PreviewFile, work + "def.avi");
    }
    EXPECT_EQ(ReadText("work/deflic"), c.licence);
    if (c.apply) {
      // Applying must turn the preference back to deflic, because the staged name it held no
      // longer exists.
      EXPECT_EQ(model_.PrefsList.Value("LicencePath"), work + "deflic");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "work/staged-def.avi"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "work/staged-deflic"));
    EXPECT_FALSE(HoldsStagedFiles(model_, work));
  }
}

TEST_F(CustomAnimationTest, AFileThatCannotBeUsedLeavesTheAnimationAsItWas) {
  WriteText("work/def.avi", "the animation before");
  WriteText("broken.avi", "RIFF, but not really");
  WriteText("new.avi", testing::MakeAvi());
  model_.PreviewFile = PathOf("work/def.avi");
  // The text starts like an AVI file but cannot be read as one, so the error is an AviError and
  // comes before the preview changes.
  EXPECT_THROW(UseCustomAnimation(model_, PathOf("work/"), PathOf("broken.avi")), AviError);
  // A working directory that has gone: the copy cannot be made.
  try {
    // The source is playable here, so the failure can only come from the copy into the missing
    // directory.
    UseCustomAnimation(model_, PathOf("gone/"), PathOf("new.avi"));
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot copy " + PathOf("new.avi") + ": No such file or directory");
  }
  EXPECT_EQ(model_.PreviewFile, PathOf("work/def.avi"));
  EXPECT_EQ(ReadText("work/def.avi"), "the animation before");
  // Checked after both failures: neither may leave a partial staged file behind.
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"def.avi"});
}

}  // namespace
}  // namespace quorvex
