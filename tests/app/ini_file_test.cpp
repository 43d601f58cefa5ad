/*
 * Checks IniFile first as text in memory and then as a file on disk. Lookups ignore letter case
 * and take the first match, while edits touch one line and keep the rest, including comments and
 * lines that are not settings. Load, SetValue and Save form the usual path; Save writes a new file
 * and renames it into place, so the later tests look at modes, inodes, links and leftovers.
 */
#include "app/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "tests/app/text_files.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::FilesIn;
using testing::ReadText;
using testing::WriteText;

// Collects the awkward forms: a padded section name, the same section twice in different letter
// case, a repeated key, a line without an equals sign and an empty value.
constexpr char kSample[] =
    "; written by hand\r\n"
    "[Other]\r\n"
    "Left=1\r\n"
    "\r\n"
    "[ tmainform ]\r\n"
    "  ActionLbl_Caption = /home/me/a.qvx  \r\n"
    "flags=2\r\n"
    "FLAGS=3\r\n"
    "no equals sign here\r\n"
    "Empty=\r\n"
    "[TMainForm]\r\n"
    "ShowCmd=7\r\n";

TEST(IniFileTest, LooksUpSectionsAndKeysAsPrivateProfilesDo) {
  const IniFile file(kSample);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // Only the first section of a name is searched, even when the key is missing there. A key with
  // nothing after the equals sign gives an empty string, which differs from no value.
  const Case cases[] = {
      {"TMainForm", "ActionLbl_Caption", "/home/me/a.qvx"},
      {"TMAINFORM", "actionlbl_caption", "/home/me/a.qvx"},
      {"TMainForm", "Flags", "2"},             // the first of two wins
      {"TMainForm", "ShowCmd", std::nullopt},  // in the second section of that name
      {"TMainForm", "Left", std::nullopt},     // in another section
      {"Other", "left", "1"},
      {"TMainForm", "Empty", ""},
      {"Missing", "Left", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
}

TEST(IniFileTest, SettingValuesKeepsEverythingElse) {
  IniFile file(kSample);
  file.SetValue("TMAINFORM", "FLAGS", "9");          // replaced in place
  file.SetValue("TMainForm", "NormPos", "1,2,3,4");  // added after the section's last line
  file.SetValue("Other", "Top", "5");                // added before the blank line
  file.SetValue("New", "Key", "value");              // a new section at the end
  // The CRLF endings come out as plain line feeds. The replaced line takes the caller's spelling,
  // so flags=2 becomes FLAGS=9, and the duplicate FLAGS=3 stays because only the first match is
  // changed.
  EXPECT_EQ(file.Text(),
            "; written by hand\n"
            "[Other]\n"
            "Left=1\n"
            "Top=5\n"
            "\n"
            "[ tmainform ]\n"
            "  ActionLbl_Caption = /home/me/a.qvx  \n"
            "FLAGS=9\n"
            "FLAGS=3\n"
            "no equals sign here\n"
            "Empty=\n"
            "NormPos=1,2,3,4\n"
            "[TMainForm]\n"
            "ShowCmd=7\n"
            "\n"
            "[New]\n"
            "Key=value\n");
  // Reading the text back finds 9 and not 3, since the edit changed the same line that a lookup
  // finds first.
  EXPECT_EQ(IniFile(file.Text()).Value("TMainForm", "flags"), "9");
}

TEST(IniFileTest, AValueWithALineBreakIsRefused) {
  IniFile file;
  // If the first value were accepted, its second line would read back as a FormVersion key of its
  // own.
  for (const char* value : {"a\nFormVersion=-1", "a\rb"}) {
    EXPECT_THROW(file.SetValue("TMainForm", "ActionLbl_Caption", value), std::invalid_argument);
  }
  // The refusal comes before any change, so not even the section header has been added.
  EXPECT_EQ(file.Text(), "");
}

class IniFileSaveTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

TEST_F(IniFileSaveTest, CreatesTheDirectoryAndAPrivateFile) {
  // Neither config nor quorvex exists yet, so Save has to create both levels.
  const std::filesystem::path path = dir_ / "config/quorvex/quorvex.INI";
  IniFile file;
  file.SetValue("TMainForm", "FormVersion", "0");
  file.Save(path.string());
  EXPECT_EQ(ReadText(path), "[TMainForm]\nFormVersion=0\n");
  EXPECT_EQ(StatPath(path.string())->mode, 0600u);
  EXPECT_EQ(FilesIn(path.parent_path()), std::vector<std::string>{"quorvex.INI"});
}

TEST_F(IniFileSaveTest, ReplacesAnExistingFileKeepingItsModeAndItsOtherContents) {
  const std::filesystem::path path = dir_ / "quorvex.INI";
  WriteText(path, kSample);
  // Set explicitly, because the mode of a freshly written file depends on the umask. It differs
  // from the 0600 of a new file, so a kept mode can be told from a default one.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // The old file still exists while its replacement is written, so the two cannot share an inode
  // number.
  const ino_t old_inode = StatPath(path.string())->inode;

  IniFile file = IniFile::Load(path.string());
  file.SetValue("TMainForm", "Flags", "0");
  file.Save(path.string());

  const IniFile reread = IniFile::Load(path.string());
  EXPECT_EQ(reread.Value("Other", "Left"), "1");
  EXPECT_EQ(reread.Value("TMainForm", "Flags"), "0");
  EXPECT_EQ(StatPath(path.string())->mode, 0644u);
  EXPECT_NE(StatPath(path.string())->inode, old_inode) << "a new file renamed into place";
  EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>{"quorvex.INI"});
}

TEST_F(IniFileSaveTest, FollowsASymbolicLink) {
  std::filesystem::create_directory(dir_ / "dotfiles");
  WriteText(dir_ / "dotfiles/quorvex.INI", "[Other]\nLeft=1\n");
  std::filesystem::create_symlink(dir_ / "dotfiles/quorvex.INI", dir_ / "quorvex.INI");

  IniFile file = IniFile::Load((dir_ / "quorvex.INI").string());
  file.SetValue("TMainForm", "Flags", "0");
  file.Save((dir_ / "quorvex.INI").string());

  // Renaming over the link itself would turn it into a plain file and leave the real one in
  // dotfiles unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "quorvex.INI"));
  EXPECT_EQ(ReadText(dir_ / "dotfiles/quorvex.INI"), "[Other]\nLeft=1\n\n[TMainForm]\nFlags=0\n");
}

TEST_F(IniFileSaveTest, MissingFileLoadsEmptyAndUnreadableOneThrows) {
  EXPECT_EQ(IniFile::Load((dir_ / "missing.INI").string()).Text(), "");
  std::filesystem::create_directory(dir_ / "directory.INI");
  // If this loaded as empty, a later Save could replace settings that merely could not be read.
  EXPECT_THROW(IniFile::Load((dir_ / "directory.INI").string()), FileError);
}

TEST_F(IniFileSaveTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  // A directory in place of the file: the rename over it fails.
  std::filesystem::create_directory(dir_ / "quorvex.INI");
  WriteText(dir_ / "quorvex.INI/keep", "kept");
  IniFile file;
  file.SetValue("TMainForm", "Flags", "0");
  EXPECT_THROW(file.Save((dir_ / "quorvex.INI").string()), FileError);
  EXPECT_EQ(ReadText(dir_ / "quorvex.INI/keep"), "kept");
  // The temporary file must be removed when the rename fails, or it would show up in this list.
  EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>{"quorvex.INI"});
}

}  // namespace
}  // namespace quorvex
