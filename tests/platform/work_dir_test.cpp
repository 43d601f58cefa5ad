/*
 * Creates WorkDir objects and checks the directory each one owns: where it lies, its name and
 * mode, and that it goes with its contents when the object is destroyed. TMPDIR decides the parent
 * directory, so every test overrides it before constructing a WorkDir, mostly with a TempDir of
 * its own.
 */
#include "platform/work_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/umask_override.h"

namespace quorvex {
namespace {

using testing::TempDir;
using testing::UmaskOverride;
using testing::WriteFileBytes;

TEST(WorkDirTest, IsAPrivateDirectoryNamedByANumberInTheTemporaryDirectory) {
  TempDir tmpdir;
  const std::string own = tmpdir.Path().string();
  struct Case {
    std::optional<std::string> tmpdir;
    std::string parent;
  };
  // TMPDIR with and without a closing slash must give the same parent, with no doubled slash in
  // the path; an unset TMPDIR means /tmp/.
  const Case cases[] = {{own, own + "/"}, {own + "/", own + "/"}, {std::nullopt, "/tmp/"}};
  // Nothing of the mode may come from a permissive umask.
  const UmaskOverride no_mask(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
    const testing::EnvironmentOverride override_tmpdir("TMPDIR", c.tmpdir);
    const WorkDir work_dir;
    const std::string& path = work_dir.Path();
    ASSERT_TRUE(path.starts_with(c.parent)) << path;
    ASSERT_TRUE(path.ends_with("/")) << path;
    // Cuts off the parent and the closing slash: for "/tmp/42/" and "/tmp/" this takes 8 - 5 - 1 =
    // 2 characters from position 5, "42".
    const std::string name = path.substr(c.parent.size(), path.size() - c.parent.size() - 1);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    const std::optional<FileStatus> status = StatPath(path);
    ASSERT_TRUE(status && status->is_directory);
    EXPECT_EQ(status->mode, 0700u);
  }
}

TEST(WorkDirTest, EachOneIsNew) {
  TempDir tmpdir;
  const testing::EnvironmentOverride override_tmpdir("TMPDIR", tmpdir.Path().string());
  // All three are alive together, so none can reuse the name of one already removed.
  const WorkDir first, second, third;
  EXPECT_EQ((std::set<std::string>{first.Path(), second.Path(), third.Path()}).size(), 3u);
}

TEST(WorkDirTest, GoesWithEverythingInItButNothingOutside) {
  TempDir tmpdir;
  const testing::EnvironmentOverride override_tmpdir("TMPDIR", tmpdir.Path().string());
  const std::string outside = tmpdir / "outside.txt";
  WriteFileBytes(outside, {'k', 'e', 'e', 'p'});
  std::string path;
  {
    const WorkDir work_dir;
    path = work_dir.Path();
    std::filesystem::create_directories(path + "sub/deeper");
    WriteFileBytes(path + "def.avi", {1, 2, 3});
    WriteFileBytes(path + "sub/deeper/file", {4});
    std::filesystem::create_symlink(outside, path + "sub/link");
    // This link leads to the directory that holds outside.txt and the work directory itself, so a
    // removal that followed it would take both.
    std::filesystem::create_directory_symlink(tmpdir.Path(), path + "dir_link");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(FileExists(outside)) << "links are removed, not followed";
}

TEST(WorkDirTest, FailsWhereNoDirectoryCanBeMade) {
  // /proc/self exists but takes no new directories, not even from root, so the failure does not
  // depend on who runs the test.
  const testing::EnvironmentOverride override_tmpdir("TMPDIR", std::string("/proc/self"));
  try {
    const WorkDir work_dir;
    ADD_FAILURE() << "created " << work_dir.Path();
  } catch (const FileError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("Cannot create /proc/self/")) << error.what();
  }
}

}  // namespace
}  // namespace quorvex
