// The page a window is started on, and the private folder that holds it.
#include "viewer/start_page.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "viewer/private_folder.h"

namespace quorvex::viewer {
namespace {

using testing::TempDir;

// The braces hold two iterators, which cannot convert to char, so the string is built from the
// range they span and not as a list of two characters.
std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask 07777
// keeps the setuid, setgid and sticky bits as well, so a comparison with 0700 or 0600 also fails
// when one of those is set.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets an environment variable for one test; the old value comes back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied before setenv or unsetenv runs, because either call may invalidate
    // the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // An empty old_ means the variable was unset before, which is kept apart from a variable set to
  // an empty string: the first is unset again, the second gets its empty value back.
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept and the destructor reads it again, so the name must outlive this
  // object; the tests here pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrivateFolderTest, IsTheUsersAloneInTheRuntimeFolderWhenThatIsPrivate) {
  TempDir dir;
  const std::filesystem::path runtime = dir.Path() / "runtime";
  const std::filesystem::path temporary = dir.Path() / "tmp";
  std::filesystem::create_directories(runtime);
  std::filesystem::create_directories(temporary);
  const ScopedEnvironment tmpdir("TMPDIR", temporary.string());
  struct Case {
    const char* what;
    std::optional<std::string> runtime_dir;
    std::filesystem::perms runtime_mode;
    std::filesystem::path parent;
  };
  // Each case but the first spoils one condition and expects the fallback to TMPDIR. The second
  // case, for example, sets mode 0710: the owner's rwx plus the group's x is enough to turn the
  // runtime folder down.
  const Case cases[] = {
      {"a private runtime folder", runtime.string(), std::filesystem::perms::owner_all, runtime},
      {"a runtime folder others may enter", runtime.string(),
       std::filesystem::perms::owner_all | std::filesystem::perms::group_exec, temporary},
      {"a relative runtime folder", "runtime", std::filesystem::perms::owner_all, temporary},
      {"no runtime folder", std::nullopt, std::filesystem::perms::owner_all, temporary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This replaces the whole mode, so the 0710 of the second case does not last into the third,
    // where the relative path has to be the only cause of the fallback.
    std::filesystem::permissions(runtime, c.runtime_mode);
    const ScopedEnvironment runtime_dir("XDG_RUNTIME_DIR", c.runtime_dir);
    // Declared outside the inner block so that the path can still be checked once the folder's
    // destructor has run.
    std::filesystem::path made;
    {
      const PrivateFolder folder("quorvex-test");
      made = folder.Path();
      EXPECT_EQ(made.parent_path(), c.parent);
      EXPECT_TRUE(made.filename().string().starts_with("quorvex-test-"));
      EXPECT_EQ(ModeOf(made), 0700u);
    }
    EXPECT_FALSE(std::filesystem::exists(made));
  }
}

TEST(PrivateFolderTest, GoesWithAllItHoldsButFollowsNoLink) {
  TempDir dir;
  const std::filesystem::path outside = dir.Path() / "outside";
  std::filesystem::create_directories(outside);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next step.
  std::ofstream(outside / "kept") << "kept";
  const ScopedEnvironment runtime_dir("XDG_RUNTIME_DIR", std::nullopt);
  const ScopedEnvironment tmpdir("TMPDIR", dir.Path().string());
  std::filesystem::path made;
  {
    const PrivateFolder folder("quorvex-test");
    made = folder.Path();
    std::filesystem::create_directories(made / "profile" / "Default");
    std::ofstream(made / "profile" / "Default" / "History") << "history";
    // The link leads to a folder with a file in it, so a removal that descended through the link
    // would delete "kept" and fail the last check.
    std::filesystem::create_directory_symlink(outside, made / "profile" / "link");
  }
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(ReadText(outside / "kept"), "kept");
}

TEST(PrivateFolderTest, FailureNamesThePlace) {
  const ScopedEnvironment runtime_dir("XDG_RUNTIME_DIR", std::nullopt);
  const ScopedEnvironment tmpdir("TMPDIR", "/nonexistent-quorvex-folder");
  try {
    const PrivateFolder folder("quorvex-test");
    // Reached only when the constructor did not throw; without it the test would pass with no
    // failure seen.
    ADD_FAILURE() << "made " << folder.Path();
  } catch (const std::runtime_error& error) {
    // The search stops after the hyphen because the test does not fix the rest of the folder's
    // name.
    EXPECT_NE(std::string(error.what()).find("/nonexistent-quorvex-folder/quorvex-test-"),
              std::string::npos)
        << error.what();
  }
}

TEST(StartPageTest, PostsTheTokenFromAFileOnlyTheUserReads) {
  TempDir dir;
  const std::filesystem::path folder = dir.Path() / "a folder";
  std::filesystem::create_directories(folder);
  // Parentheses matter here: they give 64 copies of 'a', while braces would give a string of two
  // characters.
  const std::string token(64, 'a');
  StartPage page(folder.string(), "http://127.4.5.6:4321", token);
  const std::filesystem::path file = folder / "start.html";
  // The space in "a folder" must become %20 in the URL, while the file on disk keeps the plain
  // space. The temporary folder's own path is expected unchanged.
  EXPECT_EQ(page.Url(), "file://" + (dir.Path() / "a%20folder" / "start.html").string());
  EXPECT_EQ(ModeOf(file), 0600u);
  const std::string html = ReadText(file);
  // Matched as one unbroken string, so a change in the order of the attributes or a space between
  // the two tags fails the test.
  EXPECT_NE(html.find("<form id=\"start\" method=\"post\" action=\"http://127.4.5.6:4321/qv/start\">"
                      "<input type=\"hidden\" name=\"token\" value=\"" +
                      token + "\">"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("document.getElementById('start').submit();"), std::string::npos);
  // A referrer would name the file's place to the server.
  EXPECT_NE(html.find("<meta name=\"referrer\" content=\"no-referrer\">"), std::string::npos);

  page.Remove();
  EXPECT_FALSE(std::filesystem::exists(file));
  page.Remove();  // once is enough; a second time does nothing
}

TEST(StartPageTest, NeverWritesThroughALinkOrOverAFile) {
  TempDir dir;
  const std::filesystem::path target = dir.Path() / "elsewhere.html";
  std::ofstream(target) << "theirs";
  // The link takes the very name the page would be written to, and its target already exists.
  // Opening it for writing would truncate "theirs", so the test checks the target's text as well
  // as the exception.
  std::filesystem::create_symlink(target, dir.Path() / "start.html");
  EXPECT_THROW(StartPage(dir.Path().string(), "http://127.4.5.6:4321", "t"), std::runtime_error);
  EXPECT_EQ(ReadText(target), "theirs");
}

}  // namespace
}  // namespace quorvex::viewer
