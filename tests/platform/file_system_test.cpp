/*
 * Exercises the platform file functions against real entries in temporary directories. A typical
 * test creates a TempDir, builds entries with MakeFile, MakeDirectory or WriteFileBytes, makes one
 * call and then reads the result back through StatPath or ReadFileBytes. StatPath is therefore
 * both a subject and the probe for times and modes, so a break in it shows up in many other tests.
 * Failures are checked through ExpectFileError, which compares the whole message, including the
 * path and the system's error text. Table-driven groups take their rows as gtest parameters or
 * loop over a local vector.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "tests/support/case_name.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::CaseName;

// Copies the characters without a terminating zero, so Bytes("hello") holds 5 bytes.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The content is 5 bytes long, which StatPathTest relies on when it checks the size.
void MakeFile(const std::string& path, mode_t mode) {
  WriteFileBytes(path, Bytes("hello"));
  // An explicit chmod gives the exact mode, because the process umask does not apply to it as it
  // does at creation. A failed ASSERT here leaves only this helper, and the calling test goes on.
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void MakeDirectory(const std::string& path, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  // The mode passed to mkdir is filtered by the umask, so the wanted one is set separately.
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Runs `action`, which must throw FileError with `message`.
template <typename Action>
void ExpectFileError(Action action, const std::string& message) {
  try {
    action();
    // Reached only if the action returned normally. An exception of another type is not caught
    // here and goes on to gtest, which reports it as a failure.
    ADD_FAILURE() << "FileError expected: " << message;
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), message);
  }
}

// --- Status -------------------------------------------------------------------

struct StatCase {
  const char* name;
  // Name relative to the fixture's directory; SetUp creates each one used in the table except
  // "missing".
  const char* entry;
  bool exists;
  bool is_directory;
  bool is_regular;
};

class StatPathTest : public ::testing::TestWithParam<StatCase> {
 protected:
  void SetUp() override {
    MakeFile(dir_ / "file", 0644);
    MakeDirectory(dir_ / "dir", 0755);
    // Link targets are relative, so the system resolves them from the directory holding the link,
    // not from the working directory of the test.
    ASSERT_EQ(symlink("file", (dir_ / "file_link").c_str()), 0);
    ASSERT_EQ(symlink("dir", (dir_ / "dir_link").c_str()), 0);
    // The link itself exists but its target does not, so a status call that follows links must
    // find nothing.
    ASSERT_EQ(symlink("missing", (dir_ / "dangling").c_str()), 0);
  }
  TempDir dir_;
};

TEST_P(StatPathTest, FollowsLinksAndAnswersNoneForMissing) {
  const StatCase& c = GetParam();
  const std::string path = dir_ / c.entry;
  const std::optional<FileStatus> status = StatPath(path);
  // Fatal on purpose: the fields below may be read only if the presence of a status is as
  // expected.
  ASSERT_EQ(status.has_value(), c.exists);
  EXPECT_EQ(FileExists(path), c.exists && c.is_regular);
  EXPECT_EQ(DirectoryExists(path), c.exists && c.is_directory);
  // Missing and dangling entries have no status to look into, so their case ends here.
  if (!status) return;
  EXPECT_EQ(status->is_directory, c.is_directory);
  EXPECT_EQ(status->is_regular, c.is_regular);
  if (c.is_regular) {
    EXPECT_EQ(status->size, 5);
    // The mode holds the permission bits alone, without the file type bits. For "file_link" it is
    // the target's 0644, since the link is followed.
    EXPECT_EQ(status->mode, 0644u);
  } else {
    EXPECT_EQ(status->mode, 0755u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, StatPathTest,
    ::testing::Values(StatCase{"File", "file", true, false, true},
                      StatCase{"Directory", "dir", true, true, false},
                      StatCase{"LinkToFile", "file_link", true, false, true},
                      StatCase{"LinkToDirectory", "dir_link", true, true, false},
                      StatCase{"Missing", "missing", false, false, false},
                      StatCase{"DanglingLink", "dangling", false, false, false}),
    CaseName());

// --- Modification times ----------------------------------------------------------

void SetTimeExactly(const std::string& path, struct timespec time) {
  // The first element is the access time and the second the modification time; both get the same
  // value.
  const struct timespec times[2] = {time, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ModificationTimeTest, KeepsNanosecondsApartWithinOneSecond) {
  TempDir dir;
  const std::string path = dir / "file";
  WriteFileBytes(path, Bytes("first"));
  // The time has to be set after the write, because writing moves the modification time to the
  // present. The two times share their second and differ only in nanoseconds, so a status cut to
  // whole seconds would make them equal.
  SetTimeExactly(path, {1600000000, 111111111});
  const timespec first = StatPath(path)->modified;

  WriteFileBytes(path, Bytes("second"));
  SetTimeExactly(path, {1600000000, 222222222});
  const timespec second = StatPath(path)->modified;

  EXPECT_EQ(first.tv_sec, second.tv_sec);
  EXPECT_EQ(first.tv_nsec, 111111111);
  EXPECT_EQ(second.tv_nsec, 222222222);
}

TEST(ModificationTimeTest, SetModificationTimeRoundTrips) {
  TempDir dir;
  const std::string path = dir / "file";
  WriteFileBytes(path, Bytes("x"));
  // Starts from a nonzero nanosecond part, so the zero expected below shows that
  // SetModificationTime replaces the fraction and does not keep the old one.
  SetTimeExactly(path, {1600000000, 5});
  // Whole seconds, including the DOS epoch and a time past 2038.
  for (const std::time_t time :
       {std::time_t{315532800}, std::time_t{1700000000}, std::time_t{2200000001}}) {
    SetModificationTime(path, time);
    const timespec modified = StatPath(path)->modified;
    EXPECT_EQ(modified.tv_sec, time);
    EXPECT_EQ(modified.tv_nsec, 0);
  }
}

TEST(ModificationTimeTest, MissingFileThrows) {
  TempDir dir;
  const std::string path = dir / "missing";
  // The expected text ends with the system's wording for ENOENT, so the error code has to survive
  // until the message is built.
  ExpectFileError([&] { SetModificationTime(path, 1700000000); },
                  "Cannot set the time of " + path + ": No such file or directory");
}

// --- DOS attributes ---------------------------------------------------------------

struct DosCase {
  const char* name;
  enum Kind { kFile, kDirectory, kMissing } kind;
  // Has no effect for kMissing, where nothing is created.
  mode_t mode;
  uint32_t attributes;
};

class DosAttributesTest : public ::testing::TestWithParam<DosCase> {};

// The value is 0x20 for a file or 0x10 for a directory, plus 0x01 if the owner's write bit 0200 is
// absent. Mode 0466 thus gives 0x21 although group and others may write, and 0200 gives 0x20
// although nobody may read. A missing path answers 0x20, like a writable file, and does not throw.
TEST_P(DosAttributesTest, ReflectsTypeAndOwnerWritePermission) {
  const DosCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "entry";
  if (c.kind == DosCase::kFile) MakeFile(path, c.mode);
  if (c.kind == DosCase::kDirectory) MakeDirectory(path, c.mode);
  EXPECT_EQ(DosAttributes(path), c.attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DosAttributesTest,
    ::testing::Values(DosCase{"WritableFile", DosCase::kFile, 0644, 0x20},
                      DosCase{"ReadOnlyFile", DosCase::kFile, 0444, 0x21},
                      DosCase{"OnlyOthersMayWrite", DosCase::kFile, 0466, 0x21},
                      DosCase{"OnlyOwnerMayWrite", DosCase::kFile, 0200, 0x20},
                      DosCase{"WritableDirectory", DosCase::kDirectory, 0755, 0x10},
                      DosCase{"ReadOnlyDirectory", DosCase::kDirectory, 0555, 0x11},
                      DosCase{"Missing", DosCase::kMissing, 0, 0x20}),
    CaseName());

struct ApplyCase {
  const char* name;
  mode_t before;
  uint32_t attributes;
  mode_t after;
};

class ApplyDosAttributesTest : public ::testing::TestWithParam<ApplyCase> {};

// With bit 0x01 set, the mode loses 0222: 0775 becomes 0555, so the execute bits stay. Without
// that bit the mode is left alone, as 0x06 on 0640 shows.
TEST_P(ApplyDosAttributesTest, ReadOnlyBitClearsEveryWriteBitAndNothingElse) {
  const ApplyCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "file";
  MakeFile(path, c.before);
  ApplyDosAttributes(path, c.attributes);
  EXPECT_EQ(StatPath(path)->mode, c.after);
}

INSTANTIATE_TEST_SUITE_P(Attributes, ApplyDosAttributesTest,
                         ::testing::Values(ApplyCase{"Archive", 0664, 0x20, 0664},
                                           ApplyCase{"ArchiveReadOnly", 0666, 0x21, 0444},
                                           ApplyCase{"ReadOnlyKeepsExecute", 0775, 0x01, 0555},
                                           ApplyCase{"HiddenSystemIgnored", 0640, 0x06, 0640},
                                           ApplyCase{"AlreadyReadOnly", 0440, 0x01, 0440}),
                         CaseName());

TEST(PermissionsTest, MissingFileThrowsOnlyWhenThereIsSomethingToChange) {
  TempDir dir;
  const std::string path = dir / "missing";
  // The read-only bit is not set in 0x20, so no permission has to change and the missing file goes
  // unreported. With 0x21 the same path must throw.
  EXPECT_NO_THROW(ApplyDosAttributes(path, 0x20));
  const std::string message =
      "Cannot set the permissions of " + path + ": No such file or directory";
  ExpectFileError([&] { ApplyDosAttributes(path, 0x21); }, message);
  ExpectFileError([&] { MakeWritable(path); }, message);
  ExpectFileError([&] { SetPermissions(path, 0644); }, message);
}

TEST(PermissionsTest, MakeWritableAndSetPermissions) {
  TempDir dir;
  const std::string path = dir / "file";
  MakeFile(path, 0444);
  MakeWritable(path);
  // Only the owner gains write permission: 0444 becomes 0644, not 0666.
  EXPECT_EQ(StatPath(path)->mode, 0644u);
  SetPermissions(path, 0751);
  EXPECT_EQ(StatPath(path)->mode, 0751u);
}

// --- Directories --------------------------------------------------------------------

class MakeDirectoriesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MakeDirectoriesTest, CreatesEveryMissingComponent) {
  TempDir dir;
  MakeDirectory(dir / "existing", 0755);
  // Joined as plain strings so that the doubled and trailing slashes of the parameter reach
  // MakeDirectories as written.
  const std::string path = dir.Path().string() + "/" + GetParam();
  MakeDirectories(path);
  EXPECT_TRUE(DirectoryExists(path));
  // Directories that are already there count as success, so callers need not check first.
  EXPECT_NO_THROW(MakeDirectories(path)) << "a second time";
}

// Without a name generator gtest numbers these cases; the paths could not serve as test names
// because of their slashes.
INSTANTIATE_TEST_SUITE_P(Paths, MakeDirectoriesTest,
                         ::testing::Values("a", "a/b/c", "a/b/c/", "a//b", "existing", "existing/",
                                           "existing/new/deeper"));

TEST(MakeDirectoriesBlockedTest, AFileInTheWayThrows) {
  TempDir dir;
  const std::string file = dir / "file";
  MakeFile(file, 0644);
  // The message names the component that blocks the way, not the path asked for: for
  // "file/sub/deeper" it is "file", and a trailing slash is dropped.
  ExpectFileError([&] { MakeDirectories(file); }, "Cannot create " + file + ": File exists");
  ExpectFileError([&] { MakeDirectories(file + "/"); }, "Cannot create " + file + ": File exists");
  ExpectFileError([&] { MakeDirectories(file + "/sub/deeper"); },
                  "Cannot create " + file + ": File exists");
  EXPECT_TRUE(FileExists(file));
}

// --- Temporary files --------------------------------------------------------------------

TEST(TemporaryDirectoryTest, UsesTmpdirOnlyWhenItIsADirectory) {
  TempDir dir;
  const std::string directory = dir.Path().string();
  const std::string file = dir / "file";
  MakeFile(file, 0644);
  struct Case {
    // Holds no value when the variable is to be unset, which is a different case from an empty
    // string.
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  // The expected results all end in exactly one "/", so a file name can be appended directly. A
  // value naming a file, a missing directory or nothing falls back to "/tmp/".
  const std::vector<Case> cases = {
      {directory, directory + "/"},
      {directory + "/", directory + "/"},
      {file, "/tmp/"},
      {directory + "/missing", "/tmp/"},
      {"", "/tmp/"},
      {std::nullopt, "/tmp/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
    // Has to be in place before TemporaryDirectory() is called, and lives for one pass of the
    // loop.
    testing::EnvironmentOverride tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(TemporaryDirectory(), c.expected);
  }
}

TEST(CreateUniqueFileTest, CreatesDistinctPrivateFilesOpenForReadAndWrite) {
  TempDir dir;
  // The directory with and without its final "/".
  const std::array<std::string, 2> directories = {dir.Path().string(), dir.Path().string() + "/"};
  std::set<std::string> names;
  for (const std::string& directory : directories) {
    auto [fd, path] = CreateUniqueFile(directory, "qvx");
    FileStream stream(fd, path);
    // rfind from position 0 tests for a prefix. It also demands a single slash before "qvx",
    // whether or not the directory was given with one.
    EXPECT_EQ(path.rfind(dir.Path().string() + "/qvx", 0), 0u) << path;
    EXPECT_EQ(StatPath(path)->mode, 0600u);
    // The descriptor must not leak into programs started through exec.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    stream.Write("data", 4);
    // After the write the position is 4, at the end of the file, so reading back needs the rewind.
    stream.Seek(0);
    char back[4];
    EXPECT_EQ(stream.Read(back, 4), 4u);
    EXPECT_EQ(std::string(back, 4), "data");
    names.insert(path);
  }
  EXPECT_EQ(names.size(), directories.size());
}

TEST(CreateUniqueFileTest, NeverReusesOrTruncatesAnExistingFile) {
  TempDir dir;
  std::map<std::string, std::vector<uint8_t>> written;
  for (int i = 0; i < 50; ++i) {
    auto [fd, path] = CreateUniqueFile(dir.Path().string(), "qvx");
    const std::vector<uint8_t> contents = Bytes("file " + std::to_string(i));
    FileStream stream(fd, path);
    stream.Write(contents.data(), contents.size());
    // emplace refuses a key it already holds, so a path handed out twice fails here.
    EXPECT_TRUE(written.emplace(path, contents).second) << "reused " << path;
  }
  // Read back only after all 50 files exist, so that a later creation which truncated an earlier
  // file would be noticed. Each file has its own text, which also reveals mixed-up contents.
  for (const auto& [path, contents] : written) EXPECT_EQ(ReadFileBytes(path), contents) << path;
}

TEST(CreateUniqueFileTest, MissingDirectoryThrows) {
  TempDir dir;
  const std::string missing = dir / "missing";
  ExpectFileError([&] { CreateUniqueFile(missing, "qvx"); },
                  "Cannot create a file in " + missing + ": No such file or directory");
}

// --- Random bytes ---------------------------------------------------------------------

TEST(FillRandomTest, TwoDrawsDiffer) {
  // Both start zeroed, so a FillRandom that did nothing would leave them equal and fail. Two
  // genuine 32-byte draws match with a chance of 1 in 2^256.
  std::array<uint8_t, 32> first{}, second{};
  FillRandom(first);
  FillRandom(second);
  EXPECT_NE(first, second);
}

TEST(FillRandomTest, FillsALargeBufferToItsEnd) {
  // The vector starts as zeros, so a fill that stopped early would leave the last 64 bytes zero.
  std::vector<uint8_t> bytes(4 * 1024 * 1024);
  FillRandom(bytes);
  const std::vector<uint8_t> zeros(64);
  EXPECT_FALSE(std::equal(zeros.begin(), zeros.end(), bytes.end() - 64));
}

// --- Paths and renaming -------------------------------------------------------------------

TEST(DirectoryOfTest, KeepsEverythingUpToTheLastSlash) {
  // The slash stays with the directory, so directory plus file name gives the path again: "/a/b/"
  // and "c" for "/a/b/c". A path without a slash has an empty directory, not ".".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/b/c", "/a/b/"}, {"/a/b/", "/a/b/"}, {"a/b", "a/"}, {"/c", "/"},
      {"/", "/"},          {"c", ""},          {"", ""},      {"a//b", "a//"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(DirectoryOf(path), expected) << path;
}

TEST(FileNameOfTest, KeepsWhatFollowsTheLastSlash) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/b/quorvex.dll", "quorvex.dll"}, {"/a/b/", ""}, {"c", "c"}, {"", ""}, {"/c", "c"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(FileNameOf(path), expected) << path;
}

TEST(RenameFileTest, ReplacesTheTarget) {
  TempDir dir;
  const std::string from = dir / "new";
  const std::string to = dir / "old";
  WriteFileBytes(from, Bytes("new contents"));
  WriteFileBytes(to, Bytes("old"));
  RenameFile(from, to);
  EXPECT_EQ(ReadFileBytes(to), Bytes("new contents"));
  // The source must be gone, which tells a rename from a copy.
  EXPECT_FALSE(StatPath(from).has_value());
}

TEST(RenameFileTest, MissingSourceThrows) {
  TempDir dir;
  const std::string from = dir / "missing";
  const std::string to = dir / "target";
  WriteFileBytes(to, Bytes("kept"));
  ExpectFileError([&] { RenameFile(from, to); },
                  "Cannot rename " + from + " to " + to + ": No such file or directory");
  // A failed rename must leave the existing target untouched.
  EXPECT_EQ(ReadFileBytes(to), Bytes("kept"));
}

TEST(RemoveFileTest, AnswersWhetherTheFileWentAway) {
  TempDir dir;
  const std::string path = dir / "file";
  WriteFileBytes(path, Bytes("x"));
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(FileExists(path));
  // Removing a file that is already gone answers false and does not throw.
  EXPECT_FALSE(RemoveFile(path));
}

}  // namespace
}  // namespace quorvex
