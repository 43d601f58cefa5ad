// quorvexc zip: help and usage errors.
#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::Quorvexc;
using testing::Result;

// Runs quorvexc zip with help requests and malformed command lines, each given as a row of
// arguments and expected text. Help ends in kExitOk with its text on standard output; a usage
// error ends in kExitUsage with nothing there and a single line on standard error. The archive
// names in the rows are never created, so these tests need no directory fixture, and an answer
// must come from the arguments alone.
TEST(QuorvexcZipUsageTest, HelpOfZipAndOfEachCommandSucceeds) {
  struct Case {
    std::vector<std::string> args;
    std::string start;
  };
  const Case cases[] = {
      {{"zip", "--help"}, "Usage: quorvexc zip COMMAND"},
      {{"zip", "-h"}, "Usage: quorvexc zip COMMAND"},
      {{"zip", "list", "--help"}, "Usage: quorvexc zip list ARCHIVE [--json]"},
      {{"zip", "test", "-h"}, "Usage: quorvexc zip test ARCHIVE"},
      {{"zip", "cat", "--help"}, "Usage: quorvexc zip cat ARCHIVE NAME"},
      {{"zip", "extract", "--help"}, "Usage: quorvexc zip extract ARCHIVE DESTDIR [PATTERN...]"},
      {{"zip", "add-stream", "--help"}, "Usage: quorvexc zip add-stream ARCHIVE NAME [--level N]"},
      {{"zip", "remove", "--help"}, "Usage: quorvexc zip remove ARCHIVE NAME..."},
      // Help wins over what else is missing or wrong in the operands.
      {{"zip", "cat", "a.qvx", "--help"}, "Usage: quorvexc zip cat"},
      {{"zip", "list", "a", "b", "--help", "--signatures", "x"}, "Usage: quorvexc zip list"},
  };
  for (const Case& c : cases) {
    const Result run = Quorvexc(c.args);
    // Each row has at least two arguments, which this index relies on.
    SCOPED_TRACE(c.args[1]);
    EXPECT_EQ(run.status, kExitOk);
    // Only the beginning is compared, so the rest of a help text can change freely.
    EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(QuorvexcZipUsageTest, ZipHelpListsEveryCommandAndTheSignatureSets) {
  const std::string help = Quorvexc({"zip", "--help"}).out;
  // The line break and two spaces tie each command to a line of its own in the list, so a mention
  // elsewhere in the text does not count.
  for (const char* text : {"\n  list ARCHIVE", "\n  test ARCHIVE", "\n  cat ARCHIVE",
                           "\n  extract ARCHIVE", "\n  add-stream ARCHIVE", "\n  remove ARCHIVE",
                           "--signatures SET", "standard", "project (the default", "support"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

TEST(QuorvexcZipUsageTest, UsageErrorsExitWithTwoAndOneLineWithAHint) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The hint names zip --help until a command is recognised, and that command's own help from then
  // on. Options belong to commands: --password-file is refused by list and --json by test. The
  // names of signature sets are matched with their case, and operands that are present but empty
  // or blank get their own message.
  const Case cases[] = {
      {{"zip"}, "missing zip command (see quorvexc zip --help)"},
      {{"zip", "frob"}, "unknown zip command 'frob' (see quorvexc zip --help)"},
      {{"zip", "--json"}, "unknown option '--json' (see quorvexc zip --help)"},
      {{"zip", "list"}, "missing ARCHIVE (see quorvexc zip list --help)"},
      {{"zip", "list", "a", "b"}, "unexpected operand 'b' (see quorvexc zip list --help)"},
      {{"zip", "list", "a", "--password-file", "f"},
       "unknown option '--password-file' (see quorvexc zip list --help)"},
      {{"zip", "list", "a", "--signatures"},
       "option '--signatures' needs a value (see quorvexc zip list --help)"},
      {{"zip", "list", "a", "--signatures", "Standard"},
       "--signatures takes standard, project or support, not 'Standard' (see quorvexc zip list "
       "--help)"},
      {{"zip", "cat", "a"}, "missing NAME (see quorvexc zip cat --help)"},
      {{"zip", "cat", "a", "--password", "x"},
       "unknown option '--password' (see quorvexc zip cat --help)"},
      {{"zip", "test", "a", "--json"}, "unknown option '--json' (see quorvexc zip test --help)"},
      {{"zip", "extract", "a"}, "missing DESTDIR (see quorvexc zip extract --help)"},
      {{"zip", "extract", "a", ""}, "DESTDIR is empty (see quorvexc zip extract --help)"},
      {{"zip", "add-stream", "a"}, "missing NAME (see quorvexc zip add-stream --help)"},
      {{"zip", "add-stream", "a", " "}, "NAME is blank (see quorvexc zip add-stream --help)"},
      {{"zip", "add-stream", "a", "n", "x"},
       "unexpected operand 'x' (see quorvexc zip add-stream --help)"},
      {{"zip", "remove", "a"}, "missing NAME (see quorvexc zip remove --help)"},
  };
  // 10 and -1 lie just outside the range, and -1 must be taken as the option's value, not as
  // another option. "5x" and " 5" are numbers to a lenient parser such as atoi and have to be
  // refused here.
  for (const char* level : {"10", "-1", "x", "", "5x", " 5"}) {
    const Result run = Quorvexc({"zip", "add-stream", "a", "n", "--level", level});
    EXPECT_EQ(run.status, kExitUsage);
    // The std::string is needed because two character pointers cannot be added.
    EXPECT_EQ(run.err, std::string("quorvexc: --level takes a whole number from 0 to 9, not '") +
                           level + "' (see quorvexc zip add-stream --help)\n");
  }
  for (const Case& c : cases) {
    const Result run = Quorvexc(c.args);
    // The expected message identifies the failing row, as there is no trace here.
    EXPECT_EQ(run.status, kExitUsage) << c.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorvexc: " + c.err + "\n");
  }
}

}  // namespace
}  // namespace quorvex
