// quorvexc project commands: help and usage errors.
#include <filesystem>

#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::ExpectNoPasswords;
using testing::kNewPassword;
using testing::ProjectCliTest;
using testing::Result;

// Only the beginning and the end of each help text are compared, so the wording between them can
// change freely. Standard error must stay empty, as help that was asked for is no error.
TEST_F(ProjectCliTest, HelpOfEachProjectCommandSucceeds) {
  struct Case {
    std::vector<std::string> args;
    std::string start;
  };
  const Case cases[] = {
      {{"new", "--help"}, "Usage: quorvexc new PROJECT.qvx [--web-dir DIR] [--start-page FILE]"},
      {{"show", "-h"}, "Usage: quorvexc show PROJECT.qvx [--json]\n"},
      {{"set", "--help"}, "Usage: quorvexc set PROJECT.qvx KEY=VALUE... [--force]\n"},
      {{"protect", "--help"}, "Usage: quorvexc protect PROJECT.qvx PAGE [--password-file FILE]\n"},
      {{"unprotect", "--help"}, "Usage: quorvexc unprotect PROJECT.qvx PAGE\n"},
      {{"site-password", "--help"},
       "Usage: quorvexc site-password PROJECT.qvx [--off] [--password-file FILE]\n"},
      {{"install-password", "--help"},
       "Usage: quorvexc install-password PROJECT.qvx [--clear] [--password-file FILE]\n"},
      // Help wins over what else is missing or wrong.
      {{"set", "p.qvx", "--help"}, "Usage: quorvexc set"},
      {{"protect", "a", "b", "c", "--help"}, "Usage: quorvexc protect"},
  };
  // The trace names the command alone, so two cases of one command, such as the two for "set", are
  // told apart by the expected start in the code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
    // Each command's help closes with the exit statuses, and this is the tail of that passage. A
    // new command needs the same ending to pass here.
    EXPECT_TRUE(run.out.ends_with("2 on a usage error.\n")) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ProjectCliTest, HelpListsTheProjectCommands) {
  const std::string help = Run({"--help"}).out;
  for (const char* command :
       {"new", "show", "set", "protect", "unprotect", "site-password", "install-password"}) {
    // The line break and the two spaces before the name, and the space after it, tie the match to
    // a whole name at the start of a line: "protect" is not satisfied by "unprotect", nor "set" by
    // a longer word.
    EXPECT_NE(help.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  }
}

// No case has a project file on disk, so these mistakes must be noticed before the project is
// opened. If opening came first, "show p.qvx --password-file f" would complain of a missing file
// instead of the option.
TEST_F(ProjectCliTest, UsageErrorsExitWithTwoAndOneLineWithAHintAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each text is the whole message apart from the "quorvexc: " before it and the line break after
  // it, both added in the loop. The hint names the command that was run, so it differs from case
  // to case.
  const Case cases[] = {
      {{"new"}, "missing PROJECT.qvx (see quorvexc new --help)"},
      {{"new", ""}, "PROJECT.qvx is empty (see quorvexc new --help)"},
      {{"new", "p.qvx", "q.qvx"}, "unexpected operand 'q.qvx' (see quorvexc new --help)"},
      {{"new", "p.qvx", "--title"}, "option '--title' needs a value (see quorvexc new --help)"},
      {{"new", "p.qvx", "--json"}, "unknown option '--json' (see quorvexc new --help)"},
      {{"new", "p.qvx", "--title", "a\nb"},
       "the value of --title is not one line (see quorvexc new --help)"},
      {{"show"}, "missing PROJECT.qvx (see quorvexc show --help)"},
      {{"show", "p.qvx", "--json=yes"},
       "option '--json' takes no value (see quorvexc show --help)"},
      {{"show", "p.qvx", "--password-file", "f"},
       "unknown option '--password-file' (see quorvexc show --help)"},
      {{"set", "p.qvx"}, "missing KEY=VALUE (see quorvexc set --help)"},
      {{"protect", "p.qvx"}, "missing PAGE (see quorvexc protect --help)"},
      {{"protect", "p.qvx", ""}, "PAGE is empty (see quorvexc protect --help)"},
      {{"protect", "p.qvx", "a.htm", "--password", "x"},
       "unknown option '--password' (see quorvexc protect --help)"},
      {{"unprotect", "p.qvx"}, "missing PAGE (see quorvexc unprotect --help)"},
      {{"unprotect", "p.qvx", "a", "b"}, "unexpected operand 'b' (see quorvexc unprotect --help)"},
      // A password where none belongs is not repeated.
      {{"site-password", "p.qvx", kNewPassword},
       "too many operands; passwords are never taken from the command line (see quorvexc "
       "site-password --help)"},
      {{"protect", "p.qvx", "a.htm", kNewPassword},
       "too many operands; passwords are never taken from the command line (see quorvexc "
       "protect --help)"},
      {{"protect", "p.qvx", "a.htm", std::string("--password=") + kNewPassword},
       "unknown option '--password' (see quorvexc protect --help)"},
  };
  // The cases name p.qvx without a directory. Running them inside the temporary directory makes a
  // stray project land where the check after the loop looks for it, and not in the directory the
  // tests were started from.
  const testing::CurrentDirectoryOverride here(dir_.Path());
  for (const Case& c : cases) {
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, kExitUsage) << c.err;
    EXPECT_EQ(run.out, "");
    // Comparing the whole text, not a part of it, is what proves that there is just one line and
    // that a rejected password is not echoed in it.
    EXPECT_EQ(run.err, "quorvexc: " + c.err + "\n");
    ExpectNoPasswords(run);
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("p.qvx")));
  // is_empty throws on a path that does not exist, so this relies on the fixture having made the
  // tmp directory. One check after the loop covers all cases, as nothing in between cleans up.
  EXPECT_TRUE(std::filesystem::is_empty(PathOf("tmp")));
}

}  // namespace
}  // namespace quorvex
