/*
 * Checks how the program finds its support archive, manual, default settings and save directory,
 * either beside itself or in an installed data directory. The fixture derives the paths from one
 * temporary tree, and each test plants archives there before calling Find(), because the presence
 * of quorvex.dll decides which layout is chosen. The remaining tests cover the two inputs of that
 * search: the user's configuration directory and the path of the running program.
 */
#include "app/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "tests/app/text_files.h"
#include "tests/support/environment_override.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::EnvironmentOverride;
using testing::WriteText;

// A program at <tree>/usr/bin/quorvex, with the files of each case laid out
// around it, and the user's configuration directory <tree>/config/quorvex/.
// The program itself is not there: quorvexc finds the files of the GUI
// program beside it whether or not that program is installed.
class ProgramFilesTest : public ::testing::Test {
 protected:
  std::string Program() const { return (dir_ / "usr/bin/quorvex").string(); }
  // The directory helpers end in a slash because file names are joined to them by plain
  // concatenation, as in Bin() + "quorvex.dll".
  std::string Bin() const { return (dir_ / "usr/bin").string() + "/"; }
  std::string Data() const { return InstalledDataDirectory(Bin()); }
  std::string Config() const { return (dir_ / "config/quorvex").string() + "/"; }
  ProgramFiles Find() const { return FindProgramFiles(Program(), Config()); }

  testing::TempDir dir_;
};

TEST_F(ProgramFilesTest, TheInstalledDataDirectoryLiesBesideThePrograms) {
  EXPECT_TRUE(Data().ends_with("/quorvex/")) << Data();
  EXPECT_EQ(Data().find("/../"), std::string::npos) << "resolved: " << Data();
  EXPECT_EQ(Data().find("/./"), std::string::npos) << "resolved: " << Data();
  EXPECT_TRUE(Data().starts_with(dir_.Path().string() + "/")) << "under the prefix: " << Data();
}

TEST_F(ProgramFilesTest, ABuildTreeKeepsEverythingBesideTheProgram) {
  // In this layout the shipped defaults and the writable ones are the same file, and projects are
  // saved beside the program.
  const ProgramFiles beside{
      .support_archive = Bin() + "quorvex.dll",
      .manual = Bin() + "Manual.html",
      .places = {.defaults = Bin() + "quorvex.def",
                 .shipped_defaults = Bin() + "quorvex.def",
                 .save_directory = Bin()},
  };
  struct Case {
    const char* name;
    bool archive_beside;
    bool archive_installed;
  };
  // With no support archive anywhere, the one beside the program is the one
  // reported missing.
  for (const Case& c :
       {Case{"archive beside", true, false}, Case{"archive beside and installed", true, true},
        Case{"no archive", false, false}}) {
    SCOPED_TRACE(c.name);
    // Empties the tree between cases. Otherwise the archive left beside the program by the second
    // case would still be there in "no archive", which would then no longer test the fallback.
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directories(dir_.Path());
    if (c.archive_beside) WriteText(Bin() + "quorvex.dll", "archive");
    if (c.archive_installed) WriteText(Data() + "quorvex.dll", "archive");
    EXPECT_EQ(Find(), beside);
  }
}

TEST_F(ProgramFilesTest, AnInstalledProgramReadsItsDataDirectoryAndWritesTheUsersDefaults) {
  // The archive is the one file planted. The manual and the defaults are reported in the data
  // directory although neither exists, so the choice rests on the archive alone.
  WriteText(Data() + "quorvex.dll", "archive");
  const ProgramFiles found = Find();
  EXPECT_EQ(found.support_archive, Data() + "quorvex.dll");
  EXPECT_EQ(found.manual, Data() + "Manual.html");
  EXPECT_EQ(found.places.defaults, Config() + "quorvex.def");
  EXPECT_EQ(found.places.shipped_defaults, Data() + "quorvex.def");
  EXPECT_EQ(found.places.save_directory, "") << "nobody saves projects among the programs";
  EXPECT_FALSE(DirectoryExists(Config())) << "finding the files creates nothing";
}

TEST(UserConfigDirectoryTest, FollowsXdgConfigHomeWhenItIsAnAbsolutePath) {
  struct Case {
    std::optional<std::string> config_home;
    std::string directory;
  };
  const Case cases[] = {
      {"/cfg", "/cfg/quorvex/"},
      {std::nullopt, "/home/tester/.config/quorvex/"},
      {"", "/home/tester/.config/quorvex/"},
      {"relative/cfg", "/home/tester/.config/quorvex/"},
  };
  const EnvironmentOverride home("HOME", "/home/tester");
  for (const Case& c : cases) {
    // The expected results keep their trailing slash, and "relative/cfg" is ignored in favour of
    // HOME just like an empty value.
    const EnvironmentOverride config("XDG_CONFIG_HOME", c.config_home);
    EXPECT_EQ(UserConfigDirectory(), c.directory) << c.config_home.value_or("(unset)");
  }
}

TEST(RunningProgramPathTest, IsThisTestProgramWhateverArgv0Says) {
  // The argument names no real program, so an absolute path to an existing file cannot come from
  // it. The last check ties the test to the file name of its own executable, which must change
  // along with it.
  const std::string path = RunningProgramPath("somewhere/else");
  EXPECT_TRUE(path.starts_with("/")) << path;
  EXPECT_TRUE(FileExists(path)) << path;
  EXPECT_EQ(FileNameOf(path), "app_program_files_test");
}

}  // namespace
}  // namespace quorvex
