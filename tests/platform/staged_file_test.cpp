/*
 * Writes files through StagedFile and checks that the target path changes only on Commit, in one
 * step, and that a file never committed leaves nothing behind. The parameterised tests run once
 * with an unnamed staged file and once with a named one, comparing the directory listing,
 * contents, mode and inode around the commit. The signal tests stage a named file in a child
 * process and raise signals there; the parent then judges the way the child ended and what is left
 * in the directory. The last test covers signals that are held back and recorded later.
 */
#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/interrupt_watch.h"
#include "platform/signal_cleanup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/umask_override.h"

namespace quorvex {
namespace {

using Naming = StagedFile::Naming;
using testing::TempDir;
using testing::UmaskOverride;

// Sorted because directory_iterator gives no fixed order. Names with a leading dot are listed too,
// so a staged file that has a name shows up here.
std::vector<std::string> FilesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  testing::WriteFileBytes(path, {text.begin(), text.end()});
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
void Put(StagedFile& file, const std::string& text) {
  ASSERT_EQ(file.Stream().Write(text.data(), text.size()), text.size());
}

// The path must exist, since the optional that StatPath returns is dereferenced unchecked.
mode_t ModeOf(const std::filesystem::path& path) { return StatPath(path.string())->mode; }

// What the directory shows while a file is staged: nothing new for an
// unnamed file, one hidden name for a named one.
void ExpectStagedAs(Naming naming, const std::vector<std::string>& shown,
                    const std::vector<std::string>& before) {
  if (naming == Naming::kUnnamed) {
    EXPECT_EQ(shown, before);
    return;
  }
  // With the size fixed at one more than before, the loop meets one unknown name if the old ones
  // are still there: before {"p.qvx"}, shown a ".qvx" name and "p.qvx", so only the first is
  // tested for its prefix.
  ASSERT_EQ(shown.size(), before.size() + 1);
  for (const std::string& name : shown) {
    if (std::find(before.begin(), before.end(), name) == before.end()) {
      EXPECT_TRUE(name.starts_with(".qvx")) << name;
    }
  }
}

class StagedFileTest : public ::testing::TestWithParam<Naming> {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  TempDir dir_;
};

TEST_P(StagedFileTest, ANewFileTakesItsNameOnlyWhenCommitted) {
  // 0666 with the bits of 027 taken away is 0640, the mode expected after the commit.
  const UmaskOverride umask(027);
  StagedFile file(PathOf("new.qvx"), 0666, GetParam());
  Put(file, "complete");
  ExpectStagedAs(GetParam(), FilesIn(dir_.Path()), {});
  file.Commit();
  EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>{"new.qvx"});
  EXPECT_EQ(ReadText(dir_ / "new.qvx"), "complete");
  EXPECT_EQ(ModeOf(dir_ / "new.qvx"), 0640u) << "the mode given, less the umask";
}

TEST_P(StagedFileTest, ReplacesAnExistingFileWholeKeepingItsMode) {
  WriteText(dir_ / "p.qvx", "old");
  // 0604 differs from the 0600 passed to the constructor, so the final check tells which of the
  // two modes won. The explicit chmod also makes it independent of the umask in force when the
  // file was written.
  ASSERT_EQ(chmod(PathOf("p.qvx").c_str(), 0604), 0);
  const ino_t old_inode = StatPath(PathOf("p.qvx"))->inode;
  StagedFile file(PathOf("p.qvx"), 0600, GetParam());
  Put(file, "new contents");
  // Without the flush, the old contents could still be there merely because the new ones sat in a
  // buffer.
  ASSERT_NO_THROW(file.Stream().Flush());
  EXPECT_EQ(ReadText(dir_ / "p.qvx"), "old") << "untouched until the commit";
  ExpectStagedAs(GetParam(), FilesIn(dir_.Path()), {"p.qvx"});
  file.Commit();
  EXPECT_EQ(ReadText(dir_ / "p.qvx"), "new contents");
  EXPECT_EQ(ModeOf(dir_ / "p.qvx"), 0604u);
  EXPECT_NE(StatPath(PathOf("p.qvx"))->inode, old_inode) << "a new file put in its place";
  EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>{"p.qvx"});
}

TEST_P(StagedFileTest, WritesWhereALinkLeadsAndReplacesALinkThatLeadsNowhere) {
  std::filesystem::create_directory(dir_ / "real");
  std::filesystem::create_directory(dir_ / "links");
  WriteText(dir_ / "real/p.qvx", "old");
  // The link texts are relative to links/, the directory the links lie in, so this one leads to
  // real/p.qvx. The second leads to a name that does not exist in real/.
  std::filesystem::create_symlink("../real/p.qvx", dir_ / "links/p.qvx");
  std::filesystem::create_symlink("../real/gone.qvx", dir_ / "links/gone.qvx");
  for (const char* name : {"p.qvx", "gone.qvx"}) {
    StagedFile file(PathOf("links/") + name, 0600, GetParam());
    Put(file, std::string("through ") + name);
    file.Commit();
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "links/p.qvx")) << "the link stays";
  EXPECT_EQ(ReadText(dir_ / "real/p.qvx"), "through p.qvx");
  // Here the dangling link itself gives way to a regular file, and the listing of real/ below
  // shows that gone.qvx was not created at the place the link named.
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "links/gone.qvx"));
  EXPECT_EQ(ReadText(dir_ / "links/gone.qvx"), "through gone.qvx");
  EXPECT_EQ(FilesIn(dir_ / "real"), std::vector<std::string>{"p.qvx"});
  EXPECT_EQ(FilesIn(dir_ / "links"), (std::vector<std::string>{"gone.qvx", "p.qvx"}));
}

TEST_P(StagedFileTest, WithoutACommitNothingIsLeft) {
  WriteText(dir_ / "p.qvx", "old");
  for (const char* target : {"p.qvx", "new.qvx"}) {
    SCOPED_TRACE(target);
    {
      // The end of the block destroys the file uncommitted. For p.qvx the old contents must stay
      // and for new.qvx no name may appear, so one listing is right for both targets.
      StagedFile file(PathOf(target), 0600, GetParam());
      Put(file, std::string(300 * 1024, 'x'));
    }
    EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>{"p.qvx"});
    EXPECT_EQ(ReadText(dir_ / "p.qvx"), "old");
  }
}

TEST_P(StagedFileTest, PermissionsAndTimeSetForTheFileAreWhatItGets) {
  WriteText(dir_ / "p.qvx", "old");
  ASSERT_EQ(chmod(PathOf("p.qvx").c_str(), 0600), 0);
  // Applied to 0755, this umask would give 0700. The old mode and the constructor's mode are both
  // 0600, so 0755 can come only from SetPermissions.
  const UmaskOverride umask(077);
  StagedFile file(PathOf("p.qvx"), 0600, GetParam());
  file.SetPermissions(0755);
  file.SetModificationTime(1000000000);
  Put(file, "program");
  file.Commit();
  EXPECT_EQ(ModeOf(dir_ / "p.qvx"), 0755u) << "exactly, without the umask";
  EXPECT_EQ(StatPath(PathOf("p.qvx"))->modified.tv_sec, 1000000000);
}

TEST_P(StagedFileTest, ACommitThatFailsLeavesTheTargetAndNothingElse) {
  // A directory that is not empty cannot be replaced by a file.
  std::filesystem::create_directory(dir_ / "p.qvx");
  WriteText(dir_ / "p.qvx/kept", "kept");
  {
    // Staging beside the directory works; it is the commit that throws. The block closes before
    // the listing is taken, so the file's destructor has run by then.
    StagedFile file(PathOf("p.qvx"), 0600, GetParam());
    Put(file, "new");
    try {
      file.Commit();
      ADD_FAILURE() << "the commit did not fail";
    } catch (const FileError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("Cannot write " + PathOf("p.qvx") + ": "))
          << error.what();
    }
  }
  EXPECT_EQ(ReadText(dir_ / "p.qvx/kept"), "kept");
  EXPECT_EQ(FilesIn(dir_.Path()), std::vector<std::string>{"p.qvx"});
}

// The lambda supplies the last part of each test's name, as in
// Namings/StagedFileTest.WithoutACommitNothingIsLeft/Named.
INSTANTIATE_TEST_SUITE_P(Namings, StagedFileTest,
                         ::testing::Values(Naming::kUnnamed, Naming::kNamed),
                         [](const ::testing::TestParamInfo<Naming>& naming) {
                           return naming.param == Naming::kUnnamed ? "Unnamed" : "Named";
                         });

TEST(StagedFileErrorTest, AMissingDirectoryIsNamedInTheError) {
  TempDir dir;
  const std::string target = (dir / "missing/p.qvx").string();
  try {
    // The constructor itself must throw, before anything is written, and the message must give the
    // target path the caller knows.
    StagedFile file(target, 0600);
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create " + target + ": No such file or directory");
  }
}

// --- Signals ----------------------------------------------------------------------

// The named file, staged and then left to a signal, in a child process.
// `signals` are raised in turn; the last one must end the process.
void StageAndRaise(const std::string& target, const std::vector<int>& signals, bool watch) {
  // The cleanup, the optional watch and the file are set up in this order, all before the first
  // signal is raised.
  RemoveListedFilesOnSignal();
  // The optional lets the watch be created on demand and still live to the end of the function.
  std::optional<InterruptWatch> interrupt_watch;
  if (watch) interrupt_watch.emplace();
  StagedFile file(target, 0600, Naming::kNamed);
  Put(file, "half written");
  // _Exit runs no destructors, and the parent accepts only death by a signal, so any exit code
  // reached here fails the test.
  if (FilesIn(DirectoryOf(target)).size() != 1) std::_Exit(3);  // the named file is there
  for (const int signal : signals) std::raise(signal);
  std::_Exit(0);  // not ended by the signals
}

TEST(StagedFileDeathTest, ASignalRemovesTheNamedFileAndEndsTheProcess) {
  struct Case {
    const char* what;
    std::vector<int> signals;
    bool watch;
    int ending;
  };
  const Case cases[] = {
      {"Ctrl-C", {SIGINT}, false, SIGINT},
      {"SIGTERM", {SIGTERM}, false, SIGTERM},
      // Under a watch the first signal is recorded and the second ends.
      {"a second Ctrl-C under an interrupt watch", {SIGINT, SIGINT}, true, SIGINT},
      {"a second SIGTERM under an interrupt watch", {SIGTERM, SIGTERM}, true, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string target = (dir / "p.qvx").string();
    // The statement runs in a child process, while the directory belongs to the parent and
    // outlives it. KilledBySignal rejects a normal exit with any code, and the empty pattern
    // accepts any error output.
    EXPECT_EXIT(StageAndRaise(target, c.signals, c.watch), ::testing::KilledBySignal(c.ending), "");
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
  }
}

TEST(StagedFileDeathTest, ARecordedSignalLeavesTheFileToItsOwner) {
  TempDir dir;
  const std::string target = (dir / "p.qvx").string();
  // Code 3 means the signal was not recorded or the file was already gone, 4 that the file
  // outlived its block, and 0 that its destructor removed it. The inner block is needed because
  // _Exit would skip that destructor.
  EXPECT_EXIT(
      {
        RemoveListedFilesOnSignal();
        const InterruptWatch watch;
        {
          StagedFile file(target, 0600, Naming::kNamed);
          std::raise(SIGINT);
          if (!InterruptWatch::Requested() || FilesIn(dir.Path()).size() != 1) std::_Exit(3);
        }
        std::_Exit(FilesIn(dir.Path()).empty() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(InterruptsHeldTest, ASignalWaitsUntilTheyAreLetIn) {
  const InterruptWatch watch;
  {
    // The signal raised under the hold is delivered when the hold is destroyed. The watch must
    // outlive the hold: without it, the default action of SIGTERM would end the test process at
    // that point.
    const InterruptsHeld held;
    std::raise(SIGTERM);
    EXPECT_FALSE(InterruptWatch::Requested());
  }
  EXPECT_TRUE(InterruptWatch::Requested());
}

}  // namespace
}  // namespace quorvex
