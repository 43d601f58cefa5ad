/*
 * Checks how window placement is stored in the program's INI file and read back, and where that
 * file lives by default. The fixture tests share one path inside a temporary directory. Some write
 * through WritePlacementFile and read the result back, either as a StoredPlacement or as raw INI
 * values, while others plant hand-written text first to see how the reader and writer deal with
 * it. The last test needs no file: it changes environment variables and compares the path that
 * comes out.
 */
#include "app/placement_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/ini_file.h"
#include "tests/app/text_files.h"
#include "tests/support/environment_override.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::EnvironmentOverride;
using testing::WriteText;

class PlacementFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // Built from dir_, so it has to stay declared after it: members are initialised in declaration
  // order. The quorvex subdirectory is not created here.
  std::string path_ = (dir_ / "quorvex/quorvex.INI").string();
};

TEST_F(PlacementFileTest, KeysRoundTrip) {
  const WindowPlacement placement{
      .flags = 2,
      .show_cmd = 3,
      .pixels_per_inch = 120,
      .min_max_pos = {-1, -1, -8, -30},
      .norm_pos = {100, 50, 740, 530},
      .visible = false,
  };
  // Nothing has made the parent directory yet, so the round trip succeeds only if writing creates
  // it.
  WritePlacementFile(path_, placement, "/home/me/My Sites/a.qvx");

  const std::optional<StoredPlacement> stored = ReadPlacementFile(path_);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->form_version, 0);
  EXPECT_EQ(stored->flags, 2);
  EXPECT_EQ(stored->show_cmd, 3);
  EXPECT_EQ(stored->pixels_per_inch, 120);
  EXPECT_EQ(stored->min_max_pos, (PlacementQuad{-1, -1, -8, -30}));
  EXPECT_EQ(stored->norm_pos, (PlacementQuad{100, 50, 740, 530}));
  EXPECT_EQ(stored->action_caption, "/home/me/My Sites/a.qvx");

  // A second look at the raw text fixes the stored format: four comma-separated numbers without
  // spaces, and false written as 0.
  const IniFile file = IniFile::Load(path_);
  EXPECT_EQ(file.Value("TMainForm", "NormPos"), "100,50,740,530");
  EXPECT_EQ(file.Value("TMainForm", "MinMaxPos"), "-1,-1,-8,-30");
  EXPECT_EQ(file.Value("TMainForm", "FormVersion"), "0");
  EXPECT_EQ(file.Value("TMainForm", "Visible"), "0");
}

TEST_F(PlacementFileTest, MissingOrUnreadableFileRestoresNothing) {
  EXPECT_FALSE(ReadPlacementFile(path_));
  std::filesystem::create_directories(path_);  // a directory where the file should be
  EXPECT_FALSE(ReadPlacementFile(path_));
}

TEST_F(PlacementFileTest, ReadsEachKeyOnlyInItsForm) {
  // The lower-case section name must still match. A value that does not parse leaves its own field
  // empty without spoiling the others: "1.5" is no integer and "1,2,3" has three numbers instead
  // of four, while spaces around a number, as in " 96 ", are accepted.
  WriteText(path_,
            "[tmainform]\n"
            "ActionLbl_Caption= \t/a/b.qvx\x01\x7f \n"
            "flags=x\n"
            "ShowCmd=1.5\n"
            "PixelsPerInch= 96 \n"
            "MinMaxPos=1,2,3\n"
            "NormPos=1, 2 ,3,4\n");
  const std::optional<StoredPlacement> stored = ReadPlacementFile(path_);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->form_version, 0) << "a missing version reads 0";
  EXPECT_EQ(stored->action_caption, "/a/b.qvx");
  EXPECT_FALSE(stored->flags);
  EXPECT_FALSE(stored->show_cmd);
  EXPECT_EQ(stored->pixels_per_inch, 96);
  EXPECT_FALSE(stored->min_max_pos);
  EXPECT_EQ(stored->norm_pos, (PlacementQuad{1, 2, 3, 4}));
}

TEST_F(PlacementFileTest, CaptionIsTrimmedOfSpacesAndControlCharacters) {
  struct Case {
    std::string last_project;
    std::string stored;
  };
  const Case cases[] = {
      {"/home/me/a.qvx", "/home/me/a.qvx"},
      {"  /home/me/a b.qvx \t", "/home/me/a b.qvx"},
      {"\x1b/x.qvx\x7f", "/x.qvx"},
      {"", ""},
      {" \t ", ""},
      {"/caf\xc3\xa9.qvx", "/caf\xc3\xa9.qvx"},
      // A line break cannot be stored: the project is written as none.
      {"/a\nFormVersion=-1", ""},
  };
  // Each pass writes over the file of the one before, so the empty caption after "/x.qvx" also
  // shows that an old project is cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last_project);
    WritePlacementFile(path_, WindowPlacement{}, c.last_project);
    const std::optional<StoredPlacement> stored = ReadPlacementFile(path_);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->action_caption, c.stored);
    EXPECT_EQ(stored->form_version, 0);
  }
}

TEST_F(PlacementFileTest, WritingKeepsOtherSectionsAndKeys) {
  // Flags goes from 5 to 1 while Custom, in the same section, and the whole Recent section
  // survive, so writing must merge into the existing file.
  WriteText(path_, "[Recent]\nFile1=/x.qvx\n[TMainForm]\nFlags=5\nCustom=kept\n");
  WritePlacementFile(path_, WindowPlacement{.flags = 1}, "/a.qvx");
  const IniFile file = IniFile::Load(path_);
  EXPECT_EQ(file.Value("Recent", "File1"), "/x.qvx");
  EXPECT_EQ(file.Value("TMainForm", "Custom"), "kept");
  EXPECT_EQ(file.Value("TMainForm", "Flags"), "1");
}

TEST(DefaultPlacementFilePathTest, UsesTheConfigurationDirectory) {
  struct Case {
    std::optional<std::string> config_home;
    std::string path;
  };
  const Case cases[] = {
      {"/cfg", "/cfg/quorvex/quorvex.INI"},
      {std::nullopt, "/home/tester/.config/quorvex/quorvex.INI"},
      {"", "/home/tester/.config/quorvex/quorvex.INI"},
      {"relative/cfg", "/home/tester/.config/quorvex/quorvex.INI"},
  };
  const EnvironmentOverride home("HOME", "/home/tester");
  for (const Case& c : cases) {
    // An unset, empty or relative value falls back to .config under HOME, which stays the same for
    // the whole table.
    const EnvironmentOverride config("XDG_CONFIG_HOME", c.config_home);
    EXPECT_EQ(DefaultPlacementFilePath(), c.path) << c.config_home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace quorvex
