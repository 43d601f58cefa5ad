// quorvexc zip on a file of 0 bytes: an archive without entries, which the
// reading commands read as such and the editing commands write into. A file
// of 21 bytes, too short for an end record, is no archive.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::CliTest;
using testing::Quorvexc;
using testing::Result;
using testing::Rows;

namespace fs = std::filesystem;

// Gives the zip commands a file of 0 bytes, which counts as an archive without entries, and one of
// 21 bytes, which does not. The first test runs a table of commands, resetting the file before
// each, and uses Names to see what the archive holds afterwards. The others assemble the empty
// file into a program and check that the short file is refused untouched.
class QuorvexcZipEmptyFileTest : public CliTest {
 protected:
  // The stored names that list prints for `archive`, one per line.
  static std::string Names(const std::string& archive) {
    const Result run = Quorvexc({"zip", "list", archive});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    std::string names;
    for (const auto& fields : Rows(run.out)) names += fields[0] + "\n";
    return names;
  }
};

TEST_F(QuorvexcZipEmptyFileTest, CommandsTakeAnEmptyFileForAnArchiveWithoutEntries) {
  const std::string page = WriteFile("page.htm", "<p>page</p>");
  const std::string archive = PathOf("empty.qvx");
  struct Case {
    const char* name;
    std::vector<std::string> args;  // after the archive
    std::string input;
    int status;
    std::string out;
    std::string err;      // after "quorvexc: ARCHIVE: "; "" for none
    std::string entries;  // what the archive lists afterwards, a name a line
  };
  // Asking for a name that is not there fails even though the archive itself is fine, while
  // commands that work on everything succeed with nothing to do. The two that add turn the empty
  // file into a real archive with one entry.
  const Case cases[] = {
      {"list", {"list"}, "", kExitOk, "", "", ""},
      {"list as JSON", {"list", "--json"}, "", kExitOk, "[]\n", "", ""},
      {"test", {"test"}, "", kExitOk, "", "", ""},
      {"cat", {"cat", "a.txt"}, "", kExitFailure, "", "No file entry matches a.txt", ""},
      {"extract all", {"extract", PathOf("out")}, "", kExitOk, "", "", ""},
      {"extract a name",
       {"extract", PathOf("out"), "a.txt"},
       "",
       kExitFailure,
       "",
       "No entry matches a.txt",
       ""},
      {"remove", {"remove", "a.txt"}, "", kExitFailure, "", "No entry matches a.txt", ""},
      {"add", {"add", page}, "", kExitOk, "added 1 entry\n", "", "page.htm\n"},
      {"add-stream", {"add-stream", "dir/new.htm"}, "<p>new</p>", kExitOk, "", "", "dir/new.htm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // add and add-stream fill the file, so it is cut back to 0 bytes for the next case.
    WriteFile("empty.qvx", "");
    // The extract cases share this destination, and none should find what an earlier one left.
    fs::remove_all(PathOf("out"));
    // The archive goes between the subcommand and its other arguments: {"extract", out, "a.txt"}
    // runs as zip extract ARCHIVE out a.txt.
    std::vector<std::string> args = {"zip", c.args[0], archive};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());

    const Result run = Quorvexc(args, c.input);

    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err.empty() ? "" : "quorvexc: " + archive + ": " + c.err + "\n");
    // Names also expects list to succeed, so the file must still read as an archive after a
    // command that failed.
    EXPECT_EQ(Names(archive), c.entries);
  }
  // Extracting everything from nothing makes the destination, empty.
  WriteFile("empty.qvx", "");
  ASSERT_EQ(Quorvexc({"zip", "extract", archive, PathOf("out")}).status, kExitOk);
  // is_empty is true of a file of 0 bytes too, so the kind is checked as well.
  EXPECT_TRUE(fs::is_directory(PathOf("out")));
  EXPECT_TRUE(fs::is_empty(PathOf("out")));
}

TEST_F(QuorvexcZipEmptyFileTest, AssemblingAnEmptyFileGivesAProgramWithoutEntries) {
  const std::string stub = WriteFile("stub", "#!/bin/sh\nexit 0\n");
  const std::string archive = WriteFile("empty.qvx", "");

  const Result run = Quorvexc({"zip", "assemble", archive, stub});

  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.out, PathOf("empty.EXE") + "\n");
  // Only the first 17 bytes, the stub's length, are compared; what follows is judged by list and
  // test below.
  EXPECT_EQ(ReadFile("empty.EXE").substr(0, ReadFile("stub").size()), ReadFile("stub"));
  EXPECT_EQ(Names(PathOf("empty.EXE")), "");
  EXPECT_EQ(Quorvexc({"zip", "test", PathOf("empty.EXE")}).status, kExitOk);
}

TEST_F(QuorvexcZipEmptyFileTest, AFileTooShortForAnEndRecordIsNoArchive) {
  const std::string page = WriteFile("page.htm", "<p>page</p>");
  // A ZIP end record takes at least 22 bytes, so 21 is the longest file that cannot hold one.
  const std::string short_file = WriteFile("short.qvx", std::string(21, '\0'));
  // add and add-stream belong here because they do write into a file of 0 bytes; they must not
  // treat this one the same way and replace its content.
  const std::vector<std::vector<std::string>> commands = {
      {"zip", "list", short_file},
      {"zip", "test", short_file},
      {"zip", "add", short_file, page},
      {"zip", "add-stream", short_file, "new.htm"},
  };
  for (const std::vector<std::string>& args : commands) {
    const Result run = Quorvexc(args, "<p>new</p>");
    EXPECT_EQ(run.status, kExitFailure) << args[1];
    EXPECT_EQ(run.out, "") << args[1];
    EXPECT_EQ(run.err, "quorvexc: " + short_file + ": Not a valid zip file!\n") << args[1];
    // The length is given because a literal of NUL bytes would convert to an empty string.
    EXPECT_EQ(ReadFile("short.qvx"), std::string(21, '\0')) << args[1];
  }
}

}  // namespace
}  // namespace quorvex
