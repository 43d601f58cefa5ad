// quorvexc zip add: files from disk as entries.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>

#include "platform/file_system.h"
#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::BinaryData;
using testing::CliTest;
using testing::Quorvexc;
using testing::Result;
using testing::Rows;

using Words = std::vector<std::string>;

// 2020-06-01 12:00:00 UTC, and a day before and after.
constexpr std::time_t kAddedAt = 1590998400;
// Zip entries commonly keep times in steps of two seconds. A whole day is far beyond that
// rounding, and kAddedAt is an even number, so equal times stay equal.
constexpr std::time_t kDay = 24 * 60 * 60;

// Archives are written and read back through the program's own commands: Add builds them, while
// Listing, SortedNames and Cat look inside. A fault in "zip list" or "zip cat" therefore shows up
// in these tests too.
class QuorvexcZipAddTest : public CliTest {
 protected:
  // A small site: a hidden file, two levels of subdirectories and a ".git"
  // directory that is never entered.
  void MakeSite() {
    std::filesystem::create_directories(PathOf("site/sub/deep"));
    std::filesystem::create_directories(PathOf("site/.git"));
    WriteFile("site/index.html", "<p>home</p>\n");
    WriteFile("site/.hidden", "hidden\n");
    // More than 65536 bytes, so the content does not fit into one block of 64 kB.
    WriteFile("site/sub/b.htm", BinaryData(70000));
    WriteFile("site/sub/deep/c.htm", "<p>deep</p>\n");
    // Bait: if a walk entered .git, "config" would turn up among the names and the exact
    // comparisons would fail.
    WriteFile("site/.git/config", "[core]\n");
  }

  // Runs "zip add ARCHIVE words...".
  Result Add(const std::string& archive, const Words& words) const {
    // The words keep their order and may mix files, patterns and options, so a case can put its
    // options behind the file names.
    Words args = {"zip", "add", archive};
    args.insert(args.end(), words.begin(), words.end());
    return Quorvexc(args);
  }

  // The rows that list prints for `archive`.
  static std::vector<std::vector<std::string>> Listing(const std::string& archive) {
    const Result run = Quorvexc({"zip", "list", archive});
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
    // nothing. After a failure the rows of whatever was printed are still returned.
    EXPECT_EQ(run.status, kExitOk) << run.err;
    return Rows(run.out);
  }

  // The names that list prints, sorted: the order of a directory walk is the
  // file system's.
  static Words SortedNames(const std::string& archive) {
    Words names;
    for (const auto& fields : Listing(archive)) names.push_back(fields[0]);
    // Sorted by bytes, so "." comes before letters and "sub/b.htm" before "sub/deep/c.htm". The
    // expected names of the cases must be written in that order.
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Cat(const std::string& archive, const std::string& name) {
    const Result run = Quorvexc({"zip", "cat", archive, name});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    return run.out;
  }

  // The path of a file in the temporary directory as --store-paths names it:
  // without its leading "/".
  std::string StoredPathOf(const std::string& name) const { return PathOf(name).substr(1); }
};

// The same small site is added to a new archive for each case, and the names found in it show how
// the options and the pattern's first character combine.
TEST_F(QuorvexcZipAddTest, NamesEntriesAsTheOptionsAndPatternsSay) {
  MakeSite();
  const std::string site = PathOf("site");
  struct Case {
    Words words;
    Words names;
  };
  const Case cases[] = {
      // --relative implies --recurse and --store-paths.
      {{site + "/*", "--relative", "--root", site},
       {".hidden", "index.html", "sub/b.htm", "sub/deep/c.htm"}},
      {{site + "/*", "--recurse", "--store-paths", "--relative", "--root", site + "/"},
       {".hidden", "index.html", "sub/b.htm", "sub/deep/c.htm"}},
      {{site + "/*"}, {".hidden", "index.html"}},
      {{site + "/*", "--recurse"}, {".hidden", "b.htm", "c.htm", "index.html"}},
      {{site + "/*", "--store-paths"},
       {StoredPathOf("site/.hidden"), StoredPathOf("site/index.html")}},
      // "|" keeps to the directory, ">" takes the tree, whatever --recurse says.
      {{"|" + site + "/*", "--relative", "--root", site}, {".hidden", "index.html"}},
      {{">" + site + "/*", "--root", site}, {".hidden", "b.htm", "c.htm", "index.html"}},
      {{">" + site + "/sub/*.htm", "--relative", "--root", site}, {"sub/b.htm", "sub/deep/c.htm"}},
      {{"|" + site + "/sub/*.htm", "--relative", "--root", site}, {"sub/b.htm"}},
      // A pattern or a name without "/" is looked for in --root.
      {{"*.html", "--root", site}, {"index.html"}},
      {{"index.html", "--root", site, "--store-paths"}, {StoredPathOf("site/index.html")}},
      // A directory entry; a directory named without "/" adds nothing.
      {{site + "/sub/", site + "/index.html", "--relative", "--root", site},
       {"index.html", "sub/"}},
      {{site + "/sub"}, {}},
  };
  int number = 0;
  for (const Case& c : cases) {
    // Each case needs an archive of its own, because adding to an existing one keeps the entries
    // it already has.
    const std::string archive = PathOf("a" + std::to_string(++number) + ".qvx");
    const Result run = Add(archive, c.words);
    SCOPED_TRACE(number);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    const size_t count = c.names.size();
    // Zero takes the plural: the case that adds nothing expects "added 0 entries", and the listing
    // that follows must still succeed on the archive that this leaves.
    EXPECT_EQ(run.out, "added " + std::to_string(count) + (count == 1 ? " entry\n" : " entries\n"));
    EXPECT_EQ(SortedNames(archive), c.names);
  }
}

TEST_F(QuorvexcZipAddTest, EntriesHoldTheBytesOfTheirFiles) {
  MakeSite();
  const std::string archive = PathOf("a.qvx");
  ASSERT_EQ(Add(archive, {PathOf("site") + "/*", "--relative", "--root", PathOf("site")}).status,
            kExitOk);
  for (const char* name : {"index.html", ".hidden", "sub/b.htm", "sub/deep/c.htm"}) {
    // Compared inside EXPECT_TRUE so that a failure prints the name and not 70000 bytes of data.
    EXPECT_TRUE(Cat(archive, name) == ReadFile(std::string("site/") + name)) << name;
  }
}

TEST_F(QuorvexcZipAddTest, LevelChoosesTheMethod) {
  WriteFile("page.html", BinaryData(20000));
  struct Case {
    Words options;
    std::string method_and_flags;
  };
  // In the zip format, bits 1 and 2 of an entry's flags tell how hard deflate tried: 0x0002 for
  // maximum, 0x0004 for fast and none for normal. A stored entry has no such choice to record.
  const Case cases[] = {
      {{}, "deflated 0x0002"},  // level 9 by default
      {{"--level", "0"}, "stored 0x0000"},
      {{"--level", "1"}, "deflated 0x0004"},
      {{"--level=6"}, "deflated 0x0000"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string archive = PathOf("a" + std::to_string(++number) + ".qvx");
    Words words = {PathOf("page.html")};
    words.insert(words.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Add(archive, words).status, kExitOk);
    const auto rows = Listing(archive);
    ASSERT_EQ(rows.size(), 1u);
    // Column 3 of a listing is the method and column 5 the flags; a new column before them would
    // shift both.
    EXPECT_EQ(rows[0][3] + " " + rows[0][5], c.method_and_flags) << number;
    EXPECT_TRUE(Cat(archive, "page.html") == ReadFile("page.html")) << number;
  }
}

// The archive first gets a.txt with the content "old", dated kAddedAt. Then a.txt is rewritten
// with another time and added again together with b.txt, which the archive does not have yet.
TEST_F(QuorvexcZipAddTest, ActionDecidesWhatBecomesOfEntriesAlreadyThere) {
  struct Case {
    Words options;
    std::time_t new_time;  // of the file's new content
    std::string kept;      // what the entry a.txt holds afterwards
    bool b_added;          // whether b.txt, not in the archive before, was added
    std::string out;
  };
  // Update takes a file only if it is strictly newer: at an equal time a.txt stays "old", b.txt is
  // new, and one entry is added. Freshen compares times likewise but never adds a missing name, so
  // an older a.txt leaves it with nothing to do.
  const Case cases[] = {
      {{}, kAddedAt - kDay, "new", true, "added 2 entries\n"},  // replace by default
      {{"--action", "replace"}, kAddedAt - kDay, "new", true, "added 2 entries\n"},
      {{"--action", "update"}, kAddedAt - kDay, "old", true, "added 1 entry\n"},
      {{"--action", "update"}, kAddedAt, "old", true, "added 1 entry\n"},
      {{"--action", "update"}, kAddedAt + kDay, "new", true, "added 2 entries\n"},
      {{"--action", "freshen"}, kAddedAt + kDay, "new", false, "added 1 entry\n"},
      {{"--action", "freshen"}, kAddedAt - kDay, "old", false, "added 0 entries\n"},
  };
  int number = 0;
  for (const Case& c : cases) {
    // Counted up here, before the archive's name is built, so that the trace and the file name
    // show the same number.
    SCOPED_TRACE(++number);
    const std::string archive = PathOf("a" + std::to_string(number) + ".qvx");
    // Written anew in each round, because the round before left "new" in the file. The b.txt left
    // over does no harm, as this first add names a.txt alone.
    SetModificationTime(WriteFile("a.txt", "old"), kAddedAt);
    ASSERT_EQ(Add(archive, {PathOf("a.txt")}).status, kExitOk);

    SetModificationTime(WriteFile("a.txt", "new"), c.new_time);
    WriteFile("b.txt", "b");
    Words words = {PathOf("a.txt"), PathOf("b.txt")};
    words.insert(words.end(), c.options.begin(), c.options.end());
    const Result run = Add(archive, words);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, c.out);
    // "old" and "new" are equally long, so only the content tells which of them the entry holds.
    EXPECT_EQ(Cat(archive, "a.txt"), c.kept);
    EXPECT_EQ(SortedNames(archive), c.b_added ? Words({"a.txt", "b.txt"}) : Words({"a.txt"}));
  }
}

// One file that cannot be added must not cost the others: the archive is still written with the
// rest, and the exit status reports the failure.
TEST_F(QuorvexcZipAddTest, ReportsWhatItLeavesOutAndWritesTheRest) {
  MakeSite();
  // The link's name is found in the directory but its target does not exist, so the file fails on
  // opening, not on being looked up. This gives a different message from that of a missing file.
  std::filesystem::create_symlink(PathOf("nowhere"), PathOf("site/sub/dangling.htm"));
  WriteFile("site/odd\\name.htm", "<p>a name Linux allows</p>\n");
  WriteFile("site/sub/index.html", "<p>another home</p>\n");
  const std::string site = PathOf("site");
  const std::string missing = PathOf("site/missing.html");
  const std::string dangling = PathOf("site/sub/dangling.htm");
  // ARCHIVE stands for the archive's path, which differs from case to case and is put in just
  // before the comparison.
  const std::string unreadable =
      "quorvexc: Cannot open " + dangling + ": No such file or directory; not added to ARCHIVE\n";
  struct Case {
    Words words;
    int status;
    std::string out;
    std::string err;
    Words names;
  };
  const Case cases[] = {
      {{site + "/index.html", missing, site + "/sub/b.htm"},
       kExitFailure,
       "added 2 entries\n",
       "quorvexc: " + missing + ": no such file; not added to ARCHIVE\n",
       {"b.htm", "index.html"}},
      {{site + "/index.html", dangling},
       kExitFailure,
       "added 1 entry\n",
       unreadable,
       {"index.html"}},
      {{"|" + site + "/sub/*.htm"}, kExitFailure, "added 1 entry\n", unreadable, {"b.htm"}},
      {{site + "/index.html", site + "/odd\\name.htm"},
       kExitFailure,
       "added 1 entry\n",
       // The backslash is doubled in the message, where "\n" would read as a
       // line break.
       "quorvexc: " + site +
           "/odd\\\\name.htm: its name holds a \\, which would split it into folders in the "
           "archive; not added to ARCHIVE\n",
       {"index.html"}},
      // A second file for a name already taken is left out, without failing.
      {{site + "/index.html", site + "/sub/index.html", site + "/sub/b.htm"},
       kExitOk,
       "added 2 entries\n",
       "quorvexc: " + site +
           "/sub/index.html: another file was added under its entry name; not added to "
           "ARCHIVE\n",
       {"b.htm", "index.html"}},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string archive = PathOf("a" + std::to_string(++number) + ".qvx");
    const Result run = Add(archive, c.words);
    SCOPED_TRACE(number);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    // Every ARCHIVE in the message is replaced. The path serves as a replacement format, in which
    // "$" has a meaning of its own, so the temporary directory's path must not contain one.
    EXPECT_EQ(run.err, std::regex_replace(c.err, std::regex("ARCHIVE"), archive));
    EXPECT_EQ(SortedNames(archive), c.names);
  }
}

TEST_F(QuorvexcZipAddTest, EncryptsWithThePasswordOfTheFile) {
  MakeSite();
  // The space inside the password matters: the wrong password further down is the part before it.
  // If reading stopped at the space, both files would give the same password and the last check
  // would fail.
  const std::string password = WriteFile("pw", "s3cret pass\r\n");
  const std::string archive = PathOf("a.qvx");
  ASSERT_EQ(Add(archive, {PathOf("site") + "/*", "--relative", "--root", PathOf("site"),
                          "--password-file", password})
                .status,
            kExitOk);

  // Bit 0 marks an encrypted entry and bit 1 the default level 9, hence 0x0003. The loop covers
  // the whole listing, so no entry may be left unencrypted.
  for (const auto& fields : Listing(archive)) EXPECT_EQ(fields[5], "0x0003") << fields[0];
  const Result read = Quorvexc({"zip", "cat", archive, "sub/b.htm", "--password-file", password});
  EXPECT_EQ(read.status, kExitOk) << read.err;
  EXPECT_TRUE(read.out == ReadFile("site/sub/b.htm"));
  EXPECT_EQ(Quorvexc({"zip", "cat", archive, "sub/b.htm"}).status, kExitFailure);
  WriteFile("wrong", "s3cret\n");
  EXPECT_EQ(
      Quorvexc({"zip", "cat", archive, "index.html", "--password-file", PathOf("wrong")}).status,
      kExitFailure);
}

TEST_F(QuorvexcZipAddTest, AddsUnderTheChosenSignatureSet) {
  WriteFile("a.txt", "a");
  const std::string archive = PathOf("support.qvx");
  ASSERT_EQ(Add(archive, {PathOf("a.txt"), "--signatures", "support"}).status, kExitOk);

  // Reading without --signatures must fail, which shows that the choice really changed the bytes
  // of the archive. The next line then reads the entry by naming the same set.
  EXPECT_EQ(Quorvexc({"zip", "list", archive}).status, kExitFailure);
  EXPECT_EQ(Quorvexc({"zip", "cat", archive, "a.txt", "--signatures", "support"}).out, "a");
}

// Without --store-paths, a directory entry must still have a name: an entry
// with an empty name is not an archive member that unzip or extract can use.
TEST_F(QuorvexcZipAddTest, DirectoryEntryWithoutStorePathsHasAName) {
  MakeSite();
  const std::string archive = PathOf("a.qvx");
  ASSERT_EQ(Add(archive, {PathOf("site/sub/"), PathOf("site/index.html")}).status, kExitOk);

  // Only an empty name is ruled out here; which name the directory entry gets is left open.
  for (const std::string& name : SortedNames(archive)) EXPECT_NE(name, "");
}

TEST_F(QuorvexcZipAddTest, UnzipReadsWhatAddWrites) {
  // The shell's exit status decides: anything but zero means that unzip was not found, and the
  // test is skipped instead of failing.
  if (std::system("command -v unzip >/dev/null") != 0) {
    GTEST_SKIP() << "unzip is not installed (tools/bootstrap.sh installs it)";
  }
  MakeSite();
  const std::string archive = PathOf("site.zip");
  // The signature set is named outright, because the archive is meant for an outside program and
  // not for quorvexc itself.
  ASSERT_EQ(Add(archive, {PathOf("site") + "/*", "--relative", "--root", PathOf("site"),
                          "--signatures", "standard"})
                .status,
            kExitOk);

  // The first unzip tests the archive's checksums, and only if that passes does the second unpack
  // it into x. The directory stands in single quotes, so its path may hold spaces but no single
  // quote.
  const std::string command = "cd '" + dir_.Path().string() +
                              "' && unzip -tq site.zip >/dev/null && unzip -q site.zip -d x";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"index.html", ".hidden", "sub/b.htm", "sub/deep/c.htm"}) {
    EXPECT_TRUE(ReadFile(std::string("x/") + name) == ReadFile(std::string("site/") + name))
        << name;
  }
  // Checked on the unpacked files, so this holds whatever the program's own listing would say.
  EXPECT_FALSE(std::filesystem::exists(PathOf("x/.git")));
}

}  // namespace
}  // namespace quorvex
