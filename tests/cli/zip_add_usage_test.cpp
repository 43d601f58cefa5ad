// quorvexc zip add and assemble: help and usage errors.
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::CliTest;
using testing::Quorvexc;
using testing::Result;

// Runs quorvexc with help requests and with faulty zip add and zip assemble arguments, and checks
// the exit status and both output streams. Each test walks a table of argument lists. Help must
// succeed, print to standard output and leave standard error empty; a usage error must do the
// reverse. The help test looks for fragments of the text, while the error test compares the whole
// message, so rewording an error means changing its case here.
TEST(QuorvexcZipAddUsageTest, HelpListsAndDescribesAddAndAssemble) {
  struct Case {
    std::vector<std::string> args;
    // Fragments may stand anywhere in the output. Those that begin with "\n" tie a command to the
    // start of a line, so a mention inside a sentence does not satisfy them.
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {{"--help"}, {"\n  zip add ", "\n  zip assemble "}},
      {{"zip", "--help"}, {"\n  add ARCHIVE FILE...", "\n  assemble ARCHIVE STUB"}},
      {{"zip", "add", "--help"},
       {"Usage: quorvexc zip add ARCHIVE FILE... [--root DIR]", "--recurse", "--store-paths",
        "--relative", "replace (the default)", "--level N", "--password-file FILE",
        "ARCHIVE is still\nwritten with the rest", "--signatures SET"}},
      {{"zip", "assemble", "-h"},
       {"Usage: quorvexc zip assemble ARCHIVE STUB [--signatures SET]", "\".EXE\""}},
  };
  for (const Case& c : cases) {
    const Result run = Quorvexc(c.args);
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.err, "");
    for (const std::string& text : c.texts) {
      // The last argument labels a failure. back() needs a non-empty list, so a new case must pass
      // at least one argument.
      EXPECT_NE(run.out.find(text), std::string::npos) << c.args.back() << ": " << text;
    }
  }
}

class QuorvexcZipAddUsageErrorTest : public CliTest {};

TEST_F(QuorvexcZipAddUsageErrorTest, ExitWithTwoAndWriteNothing) {
  const std::string archive = PathOf("a.zip");
  const std::string file = WriteFile("f.txt", "f");
  // A real password file leaves the cipher name as the sole fault in the aes128 case.
  const std::string pw = WriteFile("pw", "sesame\n");
  struct Case {
    std::vector<std::string> args;
    // The message without the "quorvexc: " prefix and the final newline, which the loop adds.
    std::string err;
  };
  // Option values are taken literally: "--level -1" must be reported as a bad level and not as an
  // unknown option "-1", and "Update" fails because action names are matched with their case.
  const Case cases[] = {
      {{"zip", "add", archive}, "missing FILE (see quorvexc zip add --help)"},
      {{"zip", "add", archive, ""}, "FILE is empty (see quorvexc zip add --help)"},
      {{"zip", "add", " ", file}, "ARCHIVE is blank (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--action", "copy"},
       "--action takes replace, update or freshen, not 'copy' (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--action=Update"},
       "--action takes replace, update or freshen, not 'Update' (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--level", "10"},
       "--level takes a whole number from 0 to 9, not '10' (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--level", "-1"},
       "--level takes a whole number from 0 to 9, not '-1' (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--level"},
       "option '--level' needs a value (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--recurse=yes"},
       "option '--recurse' takes no value (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--password", "x"},
       "unknown option '--password' (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--encryption", "aes256"},
       "--encryption needs --password-file (see quorvexc zip add --help)"},
      {{"zip", "add", archive, file, "--password-file", pw, "--encryption", "aes128"},
       "--encryption takes aes256 or zipcrypto, not 'aes128' (see quorvexc zip add --help)"},
      {{"zip", "assemble", archive}, "missing STUB (see quorvexc zip assemble --help)"},
      {{"zip", "assemble", archive, file, "x"},
       "unexpected operand 'x' (see quorvexc zip assemble --help)"},
      {{"zip", "assemble", " ", file}, "ARCHIVE is blank (see quorvexc zip assemble --help)"},
      {{"zip", "assemble", archive, file, "--level", "9"},
       "unknown option '--level' (see quorvexc zip assemble --help)"},
  };
  for (const Case& c : cases) {
    const Result run = Quorvexc(c.args);
    EXPECT_EQ(run.status, kExitUsage) << c.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorvexc: " + c.err + "\n");
    // Most cases name this path along with a usable file, so a command that began its work before
    // checking all its arguments would leave the archive here.
    EXPECT_FALSE(std::filesystem::exists(archive)) << c.err;
  }
}

}  // namespace
}  // namespace quorvex
