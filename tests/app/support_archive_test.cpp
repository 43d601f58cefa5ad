/*
 * Checks how the support archive is loaded: its entries are verified, four pictures are handed to
 * a port, the other entries are extracted to a working directory, and the preview is pointed at
 * the extracted animation. A RecordingPort notes the calls so that tests can check their order and
 * see how far a failed load got. A missing archive gives a message and a false result, while a
 * damaged or incomplete one throws. The signature set in force is shared state, so the fixture
 * resets it around each test.
 */
#include "app/support_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/signatures.h"
#include "platform/file_system.h"
#include "tests/app/app_fixture.h"
#include "tests/app/text_files.h"
#include "tests/support/case_name.h"
#include "tests/support/file_bytes.h"
#include "tests/support/resign.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::FilesIn;
using testing::ReadText;
using testing::RecordingPort;
using testing::SupportEntries;
using testing::TempDir;
using testing::WriteSupportArchive;

class SupportArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "work");
    SetArchiveSignatures(StandardSignatures);
  }
  // Loading and some tests put other signature sets in force, which would otherwise carry over
  // into the next test.
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  TempDir dir_;
  // This path and the next are built from dir_, which must therefore be declared before them.
  std::string archive_ = (dir_ / "quorvex.dll").string();
  std::string work_ = (dir_ / "work").string() + "/";
  RecordingPort port_;
};

// Only a dot in the last path component starts an extension: "/opt/v1.2/quorvex" gains ".dll",
// while "/opt/a.b.exe" loses just ".exe".
TEST(SupportArchivePathTest, ReplacesOrAppendsTheExtension) {
  struct Case {
    const char* program;
    const char* archive;
  };
  const Case cases[] = {
      {"/usr/lib/quorvex/quorvex", "/usr/lib/quorvex/quorvex.dll"},
      {"/opt/prog.exe", "/opt/prog.dll"},
      {"/opt/v1.2/quorvex", "/opt/v1.2/quorvex.dll"},
      {"/opt/a.b.exe", "/opt/a.b.dll"},
      {"quorvex", "quorvex.dll"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SupportArchivePath(c.program), c.archive) << c.program;
  }
}

TEST_F(SupportArchiveTest, LoadsPicturesInOrderAndExtractsTheFiles) {
  const auto entries = SupportEntries();
  WriteSupportArchive(archive_, entries);
  // The loader installs the support set itself, whatever is in force.
  SetArchiveSignatures(ProjectSignatures);

  ASSERT_TRUE(LoadSupportArchive(archive_, work_, port_));

  ASSERT_EQ(port_.pictures.size(), 4u);
  const PagePicture order[] = {PagePicture::kProject, PagePicture::kPrefs, PagePicture::kPass,
                               PagePicture::kAddPass};
  // Entries 0 to 3 are the pictures, in the order the port must receive them. Entries 4 to 8 are
  // the files compared further down by index, so a change to the order of SupportEntries() affects
  // these checks.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(port_.pictures[i].first, order[i]) << i;
    EXPECT_EQ(port_.pictures[i].second, entries[i].second) << entries[i].first;
  }
  // The names are listed in byte order, with "S" before "h". The entry def.avi shows up under its
  // new name, default.avi.
  EXPECT_EQ(FilesIn(work_), (std::vector<std::string>{"2", "[@@]Support", "[@@]header",
                                                      "default.avi", "defaultlic"}));
  EXPECT_EQ(ReadText(work_ + kDefaultAnimationName), entries[4].second);
  EXPECT_EQ(ReadText(work_ + kViewerStubName), entries[5].second);
  EXPECT_EQ(ReadText(work_ + "2"), entries[6].second);
  EXPECT_EQ(ReadText(work_ + "[@@]Support"), entries[7].second);
  EXPECT_EQ(ReadText(work_ + kDefaultLicenceName), entries[8].second);
  EXPECT_EQ(port_.preview, work_ + "default.avi");
  EXPECT_FALSE(port_.compile_disabled);
  EXPECT_TRUE(port_.messages.empty());
  EXPECT_EQ(port_.calls.back(), "PointPreviewAt") << "the preview comes last";
}

TEST_F(SupportArchiveTest, OverwritesFilesAlreadyInTheWorkingDirectoryWithoutAsking) {
  WriteSupportArchive(archive_, SupportEntries());
  // Both names of the animation exist beforehand. Afterwards default.avi must hold the new data
  // and the old def.avi must be gone, so neither leftover may block the renaming.
  for (const char* name : {"[@@]header", "2", "default.avi", "def.avi"}) {
    testing::WriteFileBytes(work_ + name, {'o', 'l', 'd'});
  }
  ASSERT_TRUE(LoadSupportArchive(archive_, work_, port_));
  EXPECT_TRUE(port_.messages.empty());
  EXPECT_EQ(ReadText(work_ + "[@@]header"), SupportEntries()[5].second);
  EXPECT_EQ(ReadText(work_ + "2"), SupportEntries()[6].second);
  EXPECT_EQ(ReadText(work_ + "default.avi"), SupportEntries()[4].second);
  EXPECT_FALSE(FileExists(work_ + "def.avi"));
}

TEST_F(SupportArchiveTest, MissingArchiveIsNamedWithoutItsDirectoryAndDisablesCompiling) {
  ASSERT_FALSE(LoadSupportArchive(archive_, work_, port_));
  // The user is told first and compiling is disabled second. No picture is passed on, and the load
  // returns false instead of throwing.
  EXPECT_EQ(port_.calls, (std::vector<std::string>{"Ask", "DisableCompile"}));
  EXPECT_EQ(port_.messages[0], "Unable to compile as quorvex.dll is missing ");
  EXPECT_EQ(port_.last_kind, MessageKind::kError);
  EXPECT_EQ(port_.last_caption, "Error");
  EXPECT_EQ(port_.last_buttons, MessageButtons::kOk);
  EXPECT_TRUE(port_.compile_disabled);
  EXPECT_TRUE(FilesIn(work_).empty());
}

TEST_F(SupportArchiveTest, ADirectoryInPlaceOfTheArchiveCountsAsMissing) {
  std::filesystem::create_directory(archive_);
  ASSERT_FALSE(LoadSupportArchive(archive_, work_, port_));
  EXPECT_EQ(port_.messages,
            (std::vector<std::string>{"Unable to compile as quorvex.dll is missing "}));
  EXPECT_TRUE(port_.compile_disabled);
}

// The name labels the test case. It is kept apart from the entry because GoogleTest names cannot
// contain characters such as "[" or ".".
struct MissingEntryCase {
  std::string name;
  std::string entry;
};

class SupportArchiveMissingEntryTest : public SupportArchiveTest,
                                       public ::testing::WithParamInterface<MissingEntryCase> {};

TEST_P(SupportArchiveMissingEntryTest, IsAnErrorNamingTheEntryBeforeAnythingIsLoaded) {
  auto entries = SupportEntries();
  // Drops one entry and leaves the archive otherwise well formed, so the failure comes from the
  // check for required entries and not from reading the file.
  std::erase_if(entries, [](const auto& entry) { return entry.first == GetParam().entry; });
  WriteSupportArchive(archive_, entries);
  try {
    LoadSupportArchive(archive_, work_, port_);
    FAIL() << "no exception";
  } catch (const SupportArchiveError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The support archive " + archive_ + " has no entry \"" + GetParam().entry + "\"");
  }
  // Even when the missing entry is the last one, defaultlic, no picture has been loaded by then:
  // the presence of every entry is checked up front.
  EXPECT_TRUE(port_.calls.empty());
  EXPECT_TRUE(FilesIn(work_).empty());
}

INSTANTIATE_TEST_SUITE_P(EachEntry, SupportArchiveMissingEntryTest,
                         ::testing::Values(MissingEntryCase{"ProjectBmp", "Project.bmp"},
                                           MissingEntryCase{"PrefsBmp", "Prefs.bmp"},
                                           MissingEntryCase{"PassBmp", "Pass.bmp"},
                                           MissingEntryCase{"AddPassBmp", "AddPass.bmp"},
                                           MissingEntryCase{"DefAvi", "def.avi"},
                                           MissingEntryCase{"ViewerStub", "[@@]header"},
                                           MissingEntryCase{"Two", "2"},
                                           MissingEntryCase{"Support", "[@@]Support"},
                                           MissingEntryCase{"DefaultLicence", "defaultlic"}),
                         testing::CaseName());

// Overwrites `count` bytes of the file at `offset` with 'j'.
void Damage(const std::string& path, size_t offset, size_t count) {
  std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
  // A range past the end fails the test and returns before anything is written. The file keeps its
  // length in either case.
  ASSERT_LE(offset + count, bytes.size());
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, 'j');
  testing::WriteFileBytes(path, bytes);
}

// The offset of an entry's data in the archive.
size_t DataOffset(const std::string& path, const std::string& entry) {
  const std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  // The first match matters, because "Pass.bmp" also occurs inside "AddPass.bmp", which comes
  // later. The data directly follows the name as long as the local header has no extra field.
  const size_t name = text.find(entry);  // in the first (local) header
  return name + entry.size();
}

TEST_F(SupportArchiveTest, DamagedArchiveStopsAtTheStepThatFails) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string message;
    // The number of pictures the port received before the failure. Damage to Pass.bmp gives 2, for
    // Project.bmp and Prefs.bmp, and damage to the viewer stub gives 4.
    size_t pictures_loaded;
  };
  // The first three cases spoil the archive as a whole, so it is refused before any picture. The
  // 22 bytes spared in the third are the size of a zip end record without a comment. The last two
  // leave the structure intact and fail when the damaged entry is read.
  const std::vector<Case> cases = {
      {"Truncated",
       [](const std::string& path) {
         // A zip file is found through the record at its end, which halving the file cuts off.
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
       },
       "Not a valid zip file!", 0},
      {"OfAnotherSignatureSet",
       [](const std::string& path) {
         std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
         SetArchiveSignatures(SupportSignatures);
         testing::Resign(bytes, ProjectSignatures);
         testing::WriteFileBytes(path, bytes);
       },
       "Not a valid zip file!", 0},
      {"EverythingBeforeTheEndRecordOverwritten",
       [](const std::string& path) { Damage(path, 0, std::filesystem::file_size(path) - 22); },
       "Not a valid zip file!", 0},
      {"PictureDataCorrupt",
       [](const std::string& path) { Damage(path, DataOffset(path, "Pass.bmp") + 2, 8); },
       "Cannot read the entry \"Pass.bmp\" of the support archive ", 2},
      {"ViewerStubDataCorrupt",
       [](const std::string& path) { Damage(path, DataOffset(path, "[@@]header") + 4, 8); },
       "Cannot read the entry \"[@@]header\" of the support archive ", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(work_);
    std::filesystem::create_directory(work_);
    // A new port for each case keeps the picture count from adding up over the table.
    RecordingPort port;
    std::filesystem::remove(archive_);
    WriteSupportArchive(archive_, SupportEntries());
    c.damage(archive_);
    try {
      LoadSupportArchive(archive_, work_, port);
      // FAIL() would return from the test here and skip the remaining cases and the checks below.
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
      // Only the beginning is compared, since the messages about an entry go on after the text
      // given in the table.
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
    EXPECT_EQ(port.pictures.size(), c.pictures_loaded);
    EXPECT_FALSE(port.preview) << "the preview step is never reached";
    // Disabling the compiler belongs to the missing archive. Damage is reported through the
    // exception alone.
    EXPECT_FALSE(port.compile_disabled);
    EXPECT_FALSE(FileExists(work_ + "default.avi"));
  }
}

// The two cases fail at opposite ends of the load. A rejected picture leaves the working directory
// empty, because extraction comes after the pictures, while a rejected animation leaves all five
// files in place, because the preview comes last and nothing is removed again.
TEST_F(SupportArchiveTest, PortErrorsStopTheLoadWhereTheyHappen) {
  struct Case {
    const char* name;
    const char* entry;
    std::string replacement;
    std::string message;
    std::vector<std::string> files_after;
  };
  const Case cases[] = {
      {"PictureThePortCannotLoad", "Prefs.bmp", "not a bitmap", "Bitmap image is not valid", {}},
      {"AnimationThePreviewCannotPlay",
       "def.avi",
       "RIFF but not an animation",
       "Cannot open AVI",
       {"2", "[@@]Support", "[@@]header", "default.avi", "defaultlic"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(work_);
    std::filesystem::create_directory(work_);
    auto entries = SupportEntries();
    for (auto& [name, data] : entries) {
      // Replacing the data before the archive is written keeps the archive itself readable, so the
      // error comes from the port.
      if (name == c.entry) data = c.replacement;
    }
    std::filesystem::remove(archive_);
    WriteSupportArchive(archive_, entries);
    RecordingPort port;
    try {
      LoadSupportArchive(archive_, work_, port);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& error) {
      // Compared in full: the port's own message must come through unchanged, without the
      // archive's name added.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(FilesIn(work_), c.files_after);
    EXPECT_FALSE(port.preview);
  }
}

}  // namespace
}  // namespace quorvex
