/*
 * Pins down the steps from a raw command line to a start command with four tables of plain values.
 * Splitting gives words, the extension test tells project files from other arguments, and the
 * classification combines the count, the first word and the extension. Only the long path test
 * touches the disk, because its answer depends on which components exist.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLineTest, SeparatesAtSpacesAndControlCharactersAndGroupsWithQuotes) {
  struct Case {
    std::string line;
    Words words;
  };
  // Quotes are dropped and only switch grouping on and off, so a"b c"d stays one word, ab cd,
  // while an empty pair still makes an empty word. The control character row splits its literal
  // because b and c are hex digits that \x01 and \x1f would swallow. Bytes above 0x7f must not
  // count as control characters where char is signed.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"quorvex", {"quorvex"}},
      {"quorvex /COMPILE a.qvx", {"quorvex", "/COMPILE", "a.qvx"}},
      {"  quorvex\t\ta.qvx\r\n", {"quorvex", "a.qvx"}},
      {"quorvex \"/home/me/My Sites/a.qvx\"", {"quorvex", "/home/me/My Sites/a.qvx"}},
      {"quorvex /home/\"me too\"/a.qvx", {"quorvex", "/home/me too/a.qvx"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"a \"\" b", {"a", "", "b"}},
      {"\"unclosed quote runs to the end", {"unclosed quote runs to the end"}},
      {std::string("a\x01"
                   "b\x1f"
                   "c",
                   5),
       {"a", "b", "c"}},
      {"caf\xc3\xa9 x", {"caf\xc3\xa9", "x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
  }
}

TEST(HasProjectExtensionTest, LooksAtTheLastComponentInAnyLetterCase) {
  struct Case {
    const char* path;
    bool passes;
  };
  // Only the text after the last slash counts, so /dir.qvx/ has an empty last component and fails.
  const Case cases[] = {
      {"a.qvx", true}, {"a.QVX", true},     {"/x/y/Site.Qvx", true},  {"a.b.qvx", true},
      {".qvx", true},  {"a.txt", false},    {"a.qvx.bak", false},     {"a.qvxx", false},
      {"a.qv", false}, {"qvx", false},      {"/dir.qvx/file", false}, {"/dir.qvx/", false},
      {"", false},     {"/COMPILE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasProjectExtension(c.path), c.passes) << c.path;
  }
}

TEST(LongPathFormTest, ExistingPathsStayAndMissingComponentsBecomeEmpty) {
  testing::TempDir dir;
  const std::string root = dir.Path().string();
  std::filesystem::create_directories(dir / "My Sites/sub");
  testing::WriteFileBytes(dir / "My Sites/sub/site.qvx", {'x'});
  // The target is never created. The link itself exists, and that is enough for its path to stay
  // as it is.
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.qvx");
  struct Case {
    std::string path;
    std::string long_form;
  };
  // With gone missing, both gone and site.qvx turn empty and only their slashes remain, hence the
  // double slash. A bare name without a slash comes back unchanged even though no such file
  // exists.
  const Case cases[] = {
      {root + "/My Sites/sub/site.qvx", root + "/My Sites/sub/site.qvx"},
      {root + "/My Sites/sub", root + "/My Sites/sub"},
      {root + "/My Sites/sub/missing.qvx", root + "/My Sites/sub/"},
      {root + "/gone/site.qvx", root + "//"},
      {root + "/dangling.qvx", root + "/dangling.qvx"},
      {"site.qvx", "site.qvx"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LongPathForm(c.path), c.long_form) << c.path;
  }
}

TEST(ClassifyArgumentsTest, FollowsTheTableOfCommandLines) {
  struct Case {
    const char* name;
    Words arguments;
    StartCommand command;
  };
  // The switch counts only as the first of at least two arguments. What follows it is not looked
  // at here, so /compile b.txt is still a batch.
  const Case cases[] = {
      {"none", {}, StartCommand::kReopenLast},
      {"one project", {"/p/a.qvx"}, StartCommand::kOpenProject},
      {"one project upper case", {"A.QVX"}, StartCommand::kOpenProject},
      {"one other file", {"/p/a.txt"}, StartCommand::kNothing},
      {"compile switch alone", {"/COMPILE"}, StartCommand::kNothing},
      {"short switch alone", {"-C"}, StartCommand::kNothing},
      {"compile switch and project", {"/COMPILE", "a.qvx"}, StartCommand::kBatch},
      {"lower case short switch", {"-c", "a.qvx"}, StartCommand::kBatch},
      {"mixed case switch", {"/Compile", "a.qvx", "b.qvx"}, StartCommand::kBatch},
      {"dash form of the switch", {"-compile", "a.qvx"}, StartCommand::kBatch},
      {"switch with no project", {"/compile", "b.txt"}, StartCommand::kBatch},
      {"two projects without switch", {"a.qvx", "b.qvx"}, StartCommand::kNothing},
      {"switch not first", {"a.qvx", "/COMPILE"}, StartCommand::kNothing},
      {"unix style long switch", {"--compile", "a.qvx"}, StartCommand::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyArguments(c.arguments), c.command) << c.name;
  }
}

}  // namespace
}  // namespace quorvex
