// The pieces of a compile that need no archive: the viewer's settings and
// page list, the names the viewer receives, the file label, the working names
// and the file copies.
#include "compiler/web_prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile_date.h"
#include "compiler/compile_files.h"
#include "compiler/compile_progress.h"
#include "compiler/site_paths.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "project/setting_keys.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

// The copy gives EXPECT_EQ a plain vector, which compares the lines in their order and prints both
// lists when they differ.
std::vector<std::string> LinesOf(const SettingsList& settings) {
  return {settings.Lines().begin(), settings.Lines().end()};
}

TEST(WebPrefsTest, KeysComeInOrderAndEmptyValuesHaveNoLine) {
  // `prefs` holds the project's settings in the order in which they are set; `expected` is the
  // complete entry, so an extra line fails a case as much as a missing one.
  struct Case {
    const char* name;
    ProjectFields fields;
    std::vector<std::pair<std::string_view, std::string>> prefs;
    std::vector<std::string> expected;
  };
  // The start page lies two levels below the web directory, so "/s/a/b.htm" must come out as
  // "a\b.htm": made relative, with the separator turned.
  const ProjectFields site{
      .web_dir = "/s", .start_page = "/s/a/b.htm", .title = "T", .output_file = ""};
  // The first row sets the flags out of order and expects the fixed order. A flag of "0" still
  // gets its line, while Overwrite is not passed on at all. TimeOut never appears itself: "1" lets
  // Days and ExpiryContact through, with 30 for missing days, and any other value, such as "yes",
  // holds both back.
  const Case cases[] = {
      {"AllFlagsInTheirOrderWhateverTheProjectsOrder",
       site,
       {{kAllowFavorites, "1"},
        {kMaximize, "0"},
        {kAllowFind, "1"},
        {kAllowSearch, "0"},
        {kAllowPrint, "1"},
        {kAllowHome, "0"},
        {kAllowMenu, "1"},
        {kAllowMail, "0"},
        {kAllowSource, "1"},
        {kOverwrite, "1"}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm", "AllowFind=1", "AllowSearch=0", "AllowPrint=1",
        "AllowHome=0", "AllowMenu=1", "Maximize=0", "AllowMail=0", "AllowSource=1",
        "AllowFavorites=1"}},
      {"NoTitleNoFlags",
       {.web_dir = "/s", .start_page = "/s/i.htm", .title = "", .output_file = ""},
       {},
       {"ID=42", "StartPage=i.htm"}},
      {"TimeOutWithDays",
       site,
       {{kTimeOut, "1"}, {kDays, "7"}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm", "Days=7"}},
      {"TimeOutWithoutDaysGivesThirty",
       site,
       {{kTimeOut, "1"}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm", "Days=30"}},
      {"DaysWithoutTimeOutAreLeftOut",
       site,
       {{kTimeOut, "0"}, {kDays, "7"}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm"}},
      {"TimeOutOtherThanOneIsOff",
       site,
       {{kTimeOut, "yes"}, {kDays, "7"}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm"}},
      {"ExpiryContactGoesWithTimeOut",
       site,
       {{kTimeOut, "1"}, {kDays, "7"}, {kExpiryContact, "Ask Ann <ann@example.org> & co."}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm", "Days=7",
        "ExpiryContact=Ask Ann <ann@example.org> & co."}},
      {"ExpiryContactWithoutTimeOutIsLeftOut",
       site,
       {{kTimeOut, "0"}, {kDays, "7"}, {kExpiryContact, "Ask Ann"}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm"}},
      {"EmptyExpiryContactHasNoLine",
       site,
       {{kTimeOut, "1"}, {kExpiryContact, ""}},
       {"ID=42", "Title=T", "StartPage=a\\b.htm", "Days=30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsList prefs;
    for (const auto& [key, value] : c.prefs) prefs.SetValue(key, value);
    // The site's id is handed in, so the ID line can be foretold; in the next test NewSiteId
    // supplies ids.
    EXPECT_EQ(LinesOf(WebPrefs(c.fields, prefs, 42)), c.expected);
  }
}

TEST(WebPrefsTest, SiteIdsStayInRange) {
  // NewSiteId takes no input that could steer it to a limit, so the range is tried by many calls.
  // Both ends, 0 and kMaxSiteId, are allowed.
  for (int i = 0; i < 1000; ++i) {
    const int32_t id = NewSiteId();
    ASSERT_GE(id, 0);
    ASSERT_LE(id, kMaxSiteId);
  }
}

TEST(SitePathsTest, ViewerNamesAreRelativeWithBackslashes) {
  struct Case {
    const char* web_dir;
    const char* path;
    const char* viewer_path;
  };
  // The web directory is cut off only at a whole folder name: "/w/site2/x.htm" begins with
  // "/w/site" but keeps its full path. The directory itself has nothing left after the cut and is
  // kept whole too. Paths that are not cut still get backslashes.
  const Case cases[] = {
      {"/w/site", "/w/site/index.htm", "index.htm"},
      {"/w/site/", "/w/site/index.htm", "index.htm"},
      {"/w/site", "/w/site/a/b/c.htm", "a\\b\\c.htm"},
      {"/w/site", "/W/Site/a/c.htm", "a\\c.htm"},  // letter case as stored names
      {"/w/site", "/w/site2/x.htm", "\\w\\site2\\x.htm"},
      {"/w/site", "sub/x.htm", "sub\\x.htm"},
      {"/w/site", "/w/site", "\\w\\site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.web_dir) + " " + c.path);
    EXPECT_EQ(ViewerPath(c.web_dir, c.path), c.viewer_path);
  }
}

TEST(CompileProgressTest, FileLabelHidesProjectSettingsWorkingFilesAndTheStub) {
  struct Case {
    const char* fname;
    const char* shown;
  };
  // An empty label means that the name is hidden. Working files are known by the folder given
  // below, "/tmp/123/", and the stub by "[@@]header" even outside that folder. The near misses, in
  // another letter case or with a single @, must stay visible.
  const Case cases[] = {
      {"WebPrefs", "WebPrefs"},   {"/w/site/index.htm", "/w/site/index.htm"},
      {"PrefsList", ""},          {"prefslist", "prefslist"},  // the tests are case-sensitive
      {"/tmp/123/site.web", ""},  {"/TMP/123/site.web", "/TMP/123/site.web"},
      {"/w/site/[@@]header", ""}, {"/w/site/[@]x", "/w/site/[@]x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileLabelFor(c.fname, "/tmp/123/"), c.shown) << c.fname;
  }
}

TEST(CompileFilesTest, WorkingNamesFollowTheOutputsFileName) {
  struct Case {
    const char* output;
    const char* work_archive;
    const char* executable;
  };
  // Only the last extension is replaced: "My Site.tar.gz" gives "My Site.tar.web". The dot in the
  // folder "/o.d" does not count, and a name without an extension simply gains one.
  const Case cases[] = {
      {"/o/site", "/wd/site.web", "/wd/site.EXE"},
      {"/o/site.exe", "/wd/site.web", "/wd/site.EXE"},
      {"/o.d/My Site.tar.gz", "/wd/My Site.tar.web", "/wd/My Site.tar.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const CompileFiles files = CompileFiles::For("/wd/", c.output);
    EXPECT_EQ(files.work_archive, c.work_archive);
    EXPECT_EQ(files.executable, c.executable);
    // The two stub names are the same for every output, as they depend on the working folder
    // alone.
    EXPECT_EQ(files.viewer_stub, "/wd/[@@]header");
    EXPECT_EQ(files.stub_copy, "/wd/[@@]header.bin");
  }
}

TEST(CompileFilesTest, CopyKeepsBytesAndTimeAndCreatesDirectories) {
  testing::TempDir dir;
  // The odd size, 307207 bytes, is no multiple of a usual buffer size, so a copy done in blocks
  // has to get a partly filled last block right.
  const std::vector<uint8_t> bytes(300 * 1024 + 7, 0x5A);
  testing::WriteFileBytes(dir / "source", bytes);
  // The time lies far in the past, so a copy that merely got the current time would be noticed.
  SetModificationTime((dir / "source").string(), 1000000000);
  const std::string target = (dir / "a/b/copy").string();
  CopyFileKeepingTime((dir / "source").string(), target, 0750);
  EXPECT_EQ(testing::ReadFileBytes(target), bytes);
  EXPECT_EQ(StatPath(target)->modified.tv_sec, 1000000000);
  // Only the owner's bits are compared, because the process's umask may take rights from the group
  // and from others.
  EXPECT_EQ(StatPath(target)->mode & 0700, 0700u);
  // The count also shows that no temporary file stays beside the copy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "a/b"),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing but the copy";
}

TEST(CompileFilesTest, CopyFailuresNameTheFileAndLeaveNothing) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir / "source", {1, 2, 3});
  // This is a plain file, so "file/t" asks for a folder where none can be made.
  testing::WriteFileBytes(dir / "file", {9});
  const std::string source = (dir / "source").string();
  struct Case {
    const char* name;
    std::string from;
    std::string to;
    std::string message;
  };
  // The message names the side that failed: the source when it cannot be opened, the target when
  // it cannot be created.
  const Case cases[] = {
      {"MissingSource", (dir / "none").string(), (dir / "t").string(),
       "Cannot open file " + (dir / "none").string()},
      {"TargetUnderAFile", source, (dir / "file/t").string(),
       "Cannot create file " + (dir / "file/t").string()},
      {"TargetIsADirectory", source, dir.Path().string(),
       "Cannot create file " + dir.Path().string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CopyFileKeepingTime(c.from, c.to, 0644);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  std::vector<std::string> left;
  // The folder is listed once after all the cases, so a leftover of any of them shows up. The
  // names are sorted because a directory is listed in no fixed order.
  for (const auto& item : std::filesystem::directory_iterator(dir.Path())) {
    left.push_back(item.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"file", "source"}));
}

TEST(CompileDateTest, DateAndTimeInTheUsersForm) {
  // The result depends on the time zone and the locale of the process, so both are fixed before
  // the call.
  const testing::EnvironmentOverride tz("TZ", "UTC");
  // The C library keeps the zone it has read, so it is told to read TZ again after the change.
  tzset();
  const testing::EnvironmentOverride all("LC_ALL", "C");
  // 2024-03-05 14:07:08 UTC.
  EXPECT_EQ(CompileDateText(1709647628), "03/05/24 14:07:08");
}

}  // namespace
}  // namespace quorvex
