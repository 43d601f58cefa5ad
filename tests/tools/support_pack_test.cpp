// The support archive: packed from real art with the project's own engine,
// read back with it under the support signatures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archive/signatures.h"
#include "archive/zip_writer.h"
#include "media/avi_reader.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tools/support_archive/support_archive.h"
#include "tools/support_archive/support_entries.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

const std::filesystem::path kArtDir = QUORVEX_ART_DIR;
const std::filesystem::path kLicence = QUORVEX_DEFAULT_LICENCE;

// The names in the order the archive stores them. The vectors are compared whole, so a moved,
// extra or absent entry fails.
const std::vector<std::string> kNames{"Project.bmp", "Prefs.bmp",   "Pass.bmp",
                                      "AddPass.bmp", "def.avi",     "[@@]header",
                                      "2",           "[@@]Support", "defaultlic"};

// Takes the bytes as they are, zero bytes included, so that binary contents can be compared as
// strings.
std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The archive's entries in stored order, each with its bytes, read under `set`.
std::vector<std::pair<std::string, std::string>> ReadEntries(const std::filesystem::path& archive,
                                                             const SignatureSet& set) {
  // The signatures are a setting outside the reader, so they have to be chosen before the archive
  // is opened.
  SetArchiveSignatures(set);
  TZipReader reader;
  reader.DoProcessMessages = false;
  reader.SetZipName(archive.string());
  reader.OpenArchive();
  std::vector<std::pair<std::string, std::string>> entries;
  for (int index = 0; index < reader.EntryCount(); ++index) {
    const std::string name = reader.Entry(index).StoredName();
    // A new stream for each entry, so that one entry's bytes do not run into the next.
    MemoryStream data;
    EXPECT_EQ(reader.ExtractToStream(&data, name), 1) << name;
    // The text is copied into a string because the stream ends with this pass of the loop.
    entries.emplace_back(name, std::string(data.Text()));
  }
  // Puts the usual set back for the tests that follow. An exception from the reader skips this
  // line, so a caller that expects one has to do it itself.
  SetArchiveSignatures(StandardSignatures);
  return entries;
}

std::vector<std::string> NamesOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.first);
  return names;
}

// Finds the first entry of that name. The result refers into `entries` and lives no longer than
// they do, so a temporary list must not be passed if the result is kept.
const std::string& Content(const std::vector<std::pair<std::string, std::string>>& entries,
                           const std::string& name) {
  for (const auto& entry : entries)
    if (entry.first == name) return entry.second;
  // Static, so that the reference returned for an absent entry stays valid. The caller goes on
  // with an empty text after the recorded failure.
  static const std::string kNone;
  ADD_FAILURE() << "no entry " << name;
  return kNone;
}

// Decodes the bytes taken from the archive, where comparing them with the input files would only
// prove an equal copy. An ASSERT in here leaves this function, not the test that called it.
void CheckPicturesAndAnimation(const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const char* name : {"Project.bmp", "Prefs.bmp", "Pass.bmp", "AddPass.bmp"}) {
    const std::string& bytes = Content(entries, name);
    QImage picture;
    // Naming the format keeps a picture of another type from being accepted under a .bmp name.
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                     static_cast<int>(bytes.size()), "BMP"))
        << name;
    EXPECT_EQ(picture.size(), QSize(418, 285)) << name;
  }
  const std::string& avi = Content(entries, "def.avi");
  const AviAnimation animation =
      ReadAvi(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(avi.data()), avi.size()));
  EXPECT_EQ(animation.width, 60);
  EXPECT_EQ(animation.height, 39);
  EXPECT_GE(animation.frames.size(), 8u);
}

class SupportArchiveTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the directory and both paths exist by
  // now. The two scripts differ in content, which makes a swap of viewer and installer show up in
  // the entries.
  SupportArchiveTest() {
    WriteFileBytes(viewer_, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    WriteFileBytes(installer_, {'#', '!', '/', 'b', 'i', 'n', '/', 't', 'r', 'u', 'e', '\n'});
  }
  // The order is art directory, viewer, installer, licence, version. The viewer and the installer
  // are both paths, so swapping them would still compile.
  SupportArchiveInputs Inputs() const { return {kArtDir, viewer_, installer_, kLicence, "9.8.7"}; }

  // Has to stay the first member: the paths below are built from it, and members are initialised
  // in the order of their declaration.
  TempDir dir_;
  std::filesystem::path viewer_ = dir_ / "viewer";
  std::filesystem::path installer_ = dir_ / "installer";
  // Not created by the fixture, so a test starts without an archive unless it writes one.
  std::filesystem::path output_ = dir_ / "quorvex.dll";
};

TEST_F(SupportArchiveTest, HoldsTheNineEntriesWithTheirInputs) {
  WriteSupportArchive(Inputs(), output_);
  const auto entries = ReadEntries(output_, SupportSignatures);
  EXPECT_EQ(NamesOf(entries), kNames);
  for (const char* picture : {"Project.bmp", "Prefs.bmp", "Pass.bmp", "AddPass.bmp", "def.avi"})
    EXPECT_EQ(Content(entries, picture), AsText(ReadFileBytes(kArtDir / picture))) << picture;
  EXPECT_EQ(Content(entries, "[@@]header"), AsText(ReadFileBytes(viewer_)));
  EXPECT_EQ(Content(entries, "defaultlic"), AsText(ReadFileBytes(kLicence)));
  // The entry has to equal the manifest made for the version that Inputs() passes.
  EXPECT_EQ(Content(entries, "2"), SupportManifest("9.8.7"));
  EXPECT_EQ(Content(entries, "[@@]Support"), AsText(ReadFileBytes(installer_)));
  CheckPicturesAndAnimation(entries);
}

TEST_F(SupportArchiveTest, IsReadableOnlyUnderTheSupportSignatures) {
  WriteSupportArchive(Inputs(), output_);
  // Under another set the reader finds no end record: an error, or nothing.
  for (const SignatureSet& other : {StandardSignatures, ProjectSignatures}) {
    // Both outcomes are accepted: a list without entries, or a runtime_error.
    try {
      EXPECT_TRUE(ReadEntries(output_, other).empty());
    } catch (const std::runtime_error&) {
      // The exception skipped the reset at the end of ReadEntries, and the foreign set would
      // otherwise stay in force for later tests.
      SetArchiveSignatures(StandardSignatures);
    }
  }
}

TEST_F(SupportArchiveTest, ManifestNamesEveryEntryAndTheVersion) {
  const std::string manifest = SupportManifest("9.8.7");
  // A search from the back that may start only at position 0 finds the text only if the manifest
  // begins with it.
  EXPECT_EQ(manifest.rfind("Quorvex 9.8.7 support archive\r\n", 0), 0u);
  // The line break before and the tab after pin the name to a whole first column. The entry "2"
  // would otherwise be found in any text that contains that digit.
  for (const std::string& name : kNames)
    EXPECT_NE(manifest.find("\r\n" + name + "\t"), std::string::npos) << name;
}

TEST_F(SupportArchiveTest, ReplacesAnOlderArchiveWhole) {
  // An older archive with an entry the new one does not have, and a partial
  // file left by an interrupted run.
  WriteSupportArchive(Inputs(), output_);
  // The writer has to recognise the existing archive to add to it, so the support set is selected
  // before it opens the file.
  SetArchiveSignatures(SupportSignatures);
  {
    // The inner scope ends the writer before the signatures change and the archive is written
    // again.
    TZipWriter writer;
    writer.DoProcessMessages = false;
    writer.SetZipName(output_.string());
    MemoryStream stale("stale");
    ASSERT_EQ(writer.AddFromStream(&stale, "Old.bmp"), 1);
  }
  SetArchiveSignatures(StandardSignatures);
  // The bytes are no archive, so the new run cannot build on them and has to replace or remove the
  // file.
  WriteFileBytes(dir_ / "quorvex.dll.partial", {1, 2, 3});

  WriteSupportArchive(Inputs(), output_);
  // Equality with the nine names also shows that Old.bmp is gone.
  EXPECT_EQ(NamesOf(ReadEntries(output_, SupportSignatures)), kNames);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "quorvex.dll.partial"));
}

TEST_F(SupportArchiveTest, MissingInputLeavesTheOldArchiveAlone) {
  struct Case {
    const char* what;
    SupportArchiveInputs inputs;
    // The path that the error message has to contain, so that the user learns which input is
    // absent.
    std::string named;
  };
  // A directory that exists but holds no pictures; the error is expected to name Project.bmp, the
  // first of them.
  TempDir empty;
  const std::vector<Case> cases{
      {"viewer",
       {kArtDir, dir_ / "no-viewer", installer_, kLicence, "1"},
       (dir_ / "no-viewer").string()},
      {"installer",
       {kArtDir, viewer_, dir_ / "no-installer", kLicence, "1"},
       (dir_ / "no-installer").string()},
      {"licence",
       {kArtDir, viewer_, installer_, dir_ / "no-licence", "1"},
       (dir_ / "no-licence").string()},
      {"pictures",
       {empty.Path(), viewer_, installer_, kLicence, "1"},
       (empty / "Project.bmp").string()},
  };
  // Written once for the four cases, as each has to leave it alone. The text is no archive, so
  // even a partial write would show.
  WriteFileBytes(output_, {'o', 'l', 'd'});
  for (const Case& missing : cases) {
    try {
      WriteSupportArchive(missing.inputs, output_);
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << "no error for a missing " << missing.what;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(missing.named), std::string::npos)
          << missing.what << ": " << error.what();
    }
    EXPECT_EQ(AsText(ReadFileBytes(output_)), "old") << missing.what;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "quorvex.dll.partial")) << missing.what;
  }
}

// ---- The archive the build put beside the programs ----

TEST(BuiltSupportArchive, CarriesTheViewerThatRuns) {
  // Tells whether the build had a viewer to pack. GTEST_SKIP returns from the test, so the paths
  // below are used only when there is an archive to read.
  if (!QUORVEX_VIEWER_BUILT) {
    GTEST_SKIP() << "the viewer target quorvex-viewer is not defined yet, so the build packs no "
                    "quorvex.dll";
  }
  const std::filesystem::path archive = QUORVEX_SUPPORT_ARCHIVE;
  const auto entries = ReadEntries(archive, SupportSignatures);
  // Fatal, because the rest looks the programs up by these names and then runs them.
  ASSERT_EQ(NamesOf(entries), kNames);
  CheckPicturesAndAnimation(entries);
  EXPECT_EQ(Content(entries, "[@@]header"), AsText(ReadFileBytes(QUORVEX_VIEWER_PROGRAM)))
      << "quorvex.dll holds another viewer than the one built";
  EXPECT_EQ(Content(entries, "[@@]Support"), AsText(ReadFileBytes(QUORVEX_INSTALLER_PROGRAM)))
      << "quorvex.dll holds another installer than the one built";

  TempDir dir;
  const std::filesystem::path viewer = dir / "viewer";
  const std::string& program = Content(entries, "[@@]header");
  WriteFileBytes(viewer, std::vector<uint8_t>(program.begin(), program.end()));
  // The shell can start the extracted file only with execute permission, which writing its bytes
  // does not give it.
  ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
  // The quotes keep a path with spaces together as one word.
  const std::string command = "'" + viewer.string() + "' --version >/dev/null";
  const int status = std::system(command.c_str());
  // system() returns a wait status, not an exit code. A program ended by a signal has no exit
  // code, so this has to hold before WEXITSTATUS means anything.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The same trial for the installer: unpacked from the archive, made executable and asked for its
  // version.
  const std::filesystem::path installer = dir / "installer";
  const std::string& setup = Content(entries, "[@@]Support");
  WriteFileBytes(installer, std::vector<uint8_t>(setup.begin(), setup.end()));
  ASSERT_EQ(chmod(installer.c_str(), 0755), 0);
  const int setup_status =
      std::system(("'" + installer.string() + "' --version >/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(setup_status));
  EXPECT_EQ(WEXITSTATUS(setup_status), 0);
}

}  // namespace
}  // namespace quorvex
