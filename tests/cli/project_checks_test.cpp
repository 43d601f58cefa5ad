// What quorvexc refuses of what authors give it: unknown keys, values that do
// not fit their key, a web directory that is not there, a start page outside
// it, a password missing or typed differently twice. A refused command
// changes nothing.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/cli/project_fixture.h"
#include "tests/support/terminal_session.h"

namespace quorvex {
namespace {

using testing::CurrentDirectoryOverride;
using testing::ExpectNoPasswords;
using testing::kInstallerPassword;
using testing::kNewPassword;
using testing::Result;
using testing::TerminalSession;

// Gives each test a project p.qvx whose site lies in a temporary directory, beside files that are
// not part of the site. Two symbolic links lead out of the site: site/link.htm to the page
// outside.htm, and site/up to the directory above. With them a path can look as if it were inside
// the site when its target is not, or look as if it were outside when its target is inside.
class ProjectChecksTest : public testing::ProjectCliTest {
 protected:
  // The base class goes first because the files are written below dir_. A relative link target
  // counts from the directory that holds the link, so "../outside.htm" in site means outside.htm
  // in dir_.
  void SetUp() override {
    ProjectCliTest::SetUp();
    WriteFile("site/index.htm", "<p>Home</p>");
    WriteFile("site/club.html", "<p>Club</p>");
    WriteFile("outside.htm", "<p>Not of the site</p>");
    WriteFile("licence.txt", "Licence");
    std::filesystem::create_directories(dir_ / "other");
    std::filesystem::create_symlink("../outside.htm", dir_ / "site/link.htm");
    std::filesystem::create_symlink("..", dir_ / "site/up");
    MakeSiteProject();
  }

  // `path` as a message names a page: with the file it resolves to when that
  // differs.
  static std::string Resolved(const std::string& path) {
    // A path that cannot be resolved stands for itself and so gets no parentheses. For
    // site/link.htm the result is "<dir>/site/link.htm (<dir>/outside.htm)". Plain files go
    // through this helper too, since the temporary directory may itself be reached through a link,
    // and then their real path differs as well.
    const std::string real = RealPath(path).value_or(path);
    return real == path ? path : path + " (" + real + ")";
  }

  // The program as built, for the runs on a terminal.
  static std::string Quorvexc() { return QUORVEXC_PATH; }
};

TEST_F(ProjectChecksTest, RefusedCommandsSayWhyExitAsTheyShouldAndChangeNothing) {
  // Taken once for the whole table: as no row may change the project, one copy of its bytes serves
  // every comparison.
  const std::string before = ReadFile("p.qvx");
  const std::string site = Site();
  const std::string outside = PathOf("outside.htm");
  // One refused command line, the exit status it must give and its message. The message is kept
  // without the "quorvexc: " in front and the line end behind, which the loop adds.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // kExitUsage goes with what is wrong in the command line itself, such as a bad key, a bad value
  // or two options that exclude each other, and its message ends in a pointer to --help.
  // kExitFailure goes with what depends on the files or on the input. Rows that put Title=Kept
  // before a bad setting check that a good setting is not stored when a later one is refused. For
  // Days, 0 and 36501 lie just outside the range from 1 to 36500.
  const Case cases[] = {
      // Keys the program does not know.
      {{"set", Project(), "AllowPrnt=0"},
       kExitUsage,
       "unknown key 'AllowPrnt'; did you mean 'AllowPrint'? (see quorvexc set --help)"},
      {{"set", Project(), "Title=Kept", "expirycontakt=Ask Ann"},
       kExitUsage,
       "unknown key 'expirycontakt'; did you mean 'ExpiryContact'? (see quorvexc set --help)"},
      {{"set", Project(), "Colour=red"},
       kExitUsage,
       "unknown key 'Colour' (--force sets it all the same) (see quorvexc set --help)"},
      // Values that do not fit their key, also with --force.
      {{"set", Project(), "TimeOut=yes"},
       kExitUsage,
       "the value of TimeOut must be 0 or 1, not 'yes' (see quorvexc set --help)"},
      {{"set", Project(), "--force", "allowprint=2"},
       kExitUsage,
       "the value of AllowPrint must be 0 or 1, not '2' (see quorvexc set --help)"},
      {{"set", Project(), "Days=ten"},
       kExitUsage,
       "the value of Days must be a whole number from 1 to 36500, not 'ten' (see quorvexc set "
       "--help)"},
      {{"set", Project(), "Days=36501"},
       kExitUsage,
       "the value of Days must be a whole number from 1 to 36500, not '36501' (see quorvexc set "
       "--help)"},
      {{"set", Project(), "Days=0"},
       kExitUsage,
       "the value of Days must be a whole number from 1 to 36500, not '0' (see quorvexc set "
       "--help)"},
      {{"set", Project(), "Days=-5"},
       kExitUsage,
       "the value of Days must be a whole number from 1 to 36500, not '-5' (see quorvexc set "
       "--help)"},
      {{"set", Project(), "DestDir=program files"},
       kExitUsage,
       "the value of DestDir must be one of 'Program Files', 'Desktop', 'Windows', 'Setup "
       "Directory', not 'program files' (see quorvexc set --help)"},
      // Paths that must be there.
      {{"set", Project(), "Title=Kept", "WebDir=" + PathOf("missing")},
       kExitFailure,
       "The web directory " + PathOf("missing") + " does not exist"},
      {{"set", Project(), "WebDir=" + site + "/index.htm"},
       kExitFailure,
       "The web directory " + site + "/index.htm is not a directory"},
      {{"set", Project(), "StartPage=" + site + "/gone.htm"},
       kExitFailure,
       "The start page " + site + "/gone.htm does not exist"},
      {{"set", Project(), "StartPage=" + site + "/sub"},
       kExitFailure,
       "The start page " + site + "/sub is not a file"},
      {{"set", Project(), "StartPage=" + outside},
       kExitFailure,
       "The start page " + Resolved(outside) + " is not inside the web directory " + site},
      // Through a link, and through ".." after a link, which the text alone
      // would take for a page of the site.
      {{"set", Project(), "StartPage=" + site + "/link.htm"},
       kExitFailure,
       "The start page " + Resolved(site + "/link.htm") + " is not inside the web directory " +
           site},
      {{"set", Project(), "StartPage=site/up/outside.htm"},
       kExitFailure,
       "The start page " + Resolved(site + "/up/outside.htm") +
           " is not inside the web directory " + site},
      {{"set", Project(), "StartPage=site/sub/../../outside.htm"},
       kExitFailure,
       "The start page " + Resolved(outside) + " is not inside the web directory " + site},
      // A new web directory that the start page is not in.
      {{"set", Project(), "WebDir=other"},
       kExitFailure,
       "The start page " + Resolved(site + "/index.htm") + " is not inside the web directory " +
           PathOf("other")},
      {{"set", Project(), "LicencePath=" + PathOf("no-licence.txt")},
       kExitFailure,
       "The licence text " + PathOf("no-licence.txt") + " does not exist"},
      // new checks its web directory and start page before it makes anything.
      {{"new", "q.qvx", "--web-dir", "missing", "--start-page", "missing/index.htm"},
       kExitFailure,
       "The web directory " + PathOf("missing") + " does not exist"},
      {{"new", "q.qvx", "--web-dir", "site", "--start-page", "outside.htm"},
       kExitFailure,
       "The start page " + Resolved(outside) + " is not inside the web directory " + site},
      {{"new", "q.qvx", "--web-dir", "site", "--start-page", "site/link.htm"},
       kExitFailure,
       "The start page " + Resolved(site + "/link.htm") + " is not inside the web directory " +
           site},
      {{"new", "q.qvx", "--start-page", "site/gone.htm"},
       kExitFailure,
       "The start page " + site + "/gone.htm does not exist"},
      // Passwords that are missing.
      {{"protect", Project(), "site/club.html"},
       kExitFailure,
       "No password given for 'site/club.html'"},
      {{"site-password", Project()},
       kExitFailure,
       "No password for the whole site (--off removes it)"},
      {{"install-password", Project()},
       kExitFailure,
       "No password for the installation package (--clear removes it)"},
      {{"install-password", Project(), "--clear", "--password-file", "licence.txt"},
       kExitUsage,
       "--clear and --password-file exclude each other (see quorvexc install-password --help)"},
  };
  // Rows with relative paths such as "site/link.htm" or "q.qvx" count from here, while the
  // expected messages name the pages and directories by absolute path.
  const CurrentDirectoryOverride here(dir_.Path());
  for (const Case& c : cases) {
    // The first and last arguments tell the rows apart in a failure, for example "set Days=ten".
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // The input is a single empty line, so the password commands read an empty password and must
    // refuse it. The other rows have no use for it.
    const Result run = Run(c.args, "\n");
    EXPECT_EQ(run.status, c.status);
    // The whole of the error output is compared, so a second message or a missing line end fails
    // too.
    EXPECT_EQ(run.err, "quorvexc: " + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile("p.qvx"), before);
    // Only the rows for new name q.qvx, but checking after each row is harmless and shows that new
    // leaves no half-made project when its checks fail.
    EXPECT_FALSE(FileExists(PathOf("q.qvx")));
  }
}

// The accepted counterpart of the refusals above, with all settings given in one command.
TEST_F(ProjectChecksTest, ValuesThatFitTheirKeysAreStored) {
  const CurrentDirectoryOverride here(dir_.Path());
  // Two values pass only if links are followed. WebDir=site/up/site goes through the link up and
  // back into site, so it is the same directory as site. The start page becomes
  // <dir>/site/club.html, which as text does not begin with <dir>/site/up/site, yet its real path
  // lies inside that directory's real path. MailAddr= shows that an empty value is accepted.
  const Result run =
      Run({"set", Project(), "allowprint=0", "TimeOut=1", "Days=007", "DestDir=Setup Directory",
           "ExpiryContact=Ask Ann at the club, 555 0134", "WebDir=site/up/site",
           "StartPage=site/sub/../club.html", "LicencePath=licence.txt", "MailAddr="});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  const ProjectModel model = OpenProject(Project());
  // Typed as allowprint, found as AllowPrint: set matches keys without regard to case.
  EXPECT_EQ(model.PrefsList.Value(kAllowPrint), "0");
  // The range check reads 007 as a number, but the text is stored as typed, with its zeros.
  EXPECT_EQ(model.PrefsList.Value(kDays), "007");
  EXPECT_EQ(model.PrefsList.Value(kDestDir), "Setup Directory");
  EXPECT_EQ(model.PrefsList.Value(kExpiryContact), "Ask Ann at the club, 555 0134");
  // The relative path is made absolute, but the link in it is kept, not replaced by its target.
  EXPECT_EQ(model.Fields.web_dir, Site() + "/up/site");
  // Here the ".." is folded away: site/sub/../club.html is stored as site/club.html below the
  // absolute directory.
  EXPECT_EQ(model.Fields.start_page, Site() + "/club.html");
  // The project keeps the licence's text, which later edits of the file do
  // not change.
  WriteFile("licence.txt", "Changed later");
  const std::vector<std::string> entries = EntryNames(Project());
  // The licence text is an entry of its own in the project archive, under the name deflic.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "deflic"), entries.end());
  // The entry still has the first text, although the file it came from was overwritten just
  // before.
  EXPECT_EQ(Run({"zip", "cat", Project(), "deflic"}).out, "Licence");
}

// Removing the licence removes the project's copy of its text too: the next
// open would otherwise find the copy and name it again.
TEST_F(ProjectChecksTest, RemovingTheLicenceRemovesItsText) {
  const CurrentDirectoryOverride here(dir_.Path());
  // Both steps are asserted, since the absence checked further down proves something only if the
  // entry was there first.
  ASSERT_EQ(Run({"set", Project(), "ShowLicence=1", "LicencePath=licence.txt"}).status, kExitOk);
  ASSERT_EQ(Run({"zip", "cat", Project(), "deflic"}).out, "Licence");

  const Result run = Run({"set", Project(), "LicencePath="});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // Read again from the file, after the command has written it.
  const std::vector<std::string> entries = EntryNames(Project());
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "deflic"), entries.end());
  // An open project without a licence of its own still names one: a path that ends in /defaultlic.
  // Only the end is compared, because the directory before it is not fixed.
  EXPECT_TRUE(OpenProject(Project()).PrefsList.Value(kLicencePath).ends_with("/defaultlic"))
      << "the default licence, not the removed one";
}

// Every command that writes a project leaves it the owner's alone, however
// readable it was: it holds passwords.
TEST_F(ProjectChecksTest, EveryCommandThatWritesLeavesTheProjectTheOwnersAlone) {
  // WriteFile gives back the path of the file, which the commands below take after
  // --password-file.
  const std::string password = WriteFile("password.txt", std::string(kNewPassword) + "\n");
  // The order matters, as the commands work on one project in turn: unprotect needs the page that
  // protect has just added, and --off comes after the site password is set.
  const std::vector<std::vector<std::string>> commands = {
      {"set", Project(), "Title=Changed"},
      {"protect", Project(), Site() + "/club.html", "--password-file", password},
      {"unprotect", Project(), Site() + "/club.html"},
      {"site-password", Project(), "--password-file", password},
      {"site-password", Project(), "--off"},
      {"install-password", Project(), "--password-file", password},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    // Made readable by group and others again before each command. Otherwise the 0600 left by the
    // first command would let the later ones pass without doing anything about the mode.
    std::filesystem::permissions(Project(), std::filesystem::perms(0644));
    const Result run = Run(command);
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // 0600 is reading and writing for the owner and nothing for anyone else.
    EXPECT_EQ(StatPath(Project())->mode, 0600u);
  }
}

TEST_F(ProjectChecksTest, ForceSetsAKeyTheProgramDoesNotKnow) {
  // The unknown key and the known Title go in one command, to show that --force does not disturb
  // ordinary settings.
  const Result run = Run({"set", Project(), "--force", "FutureKey=some value", "Title=T"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const ProjectModel model = OpenProject(Project());
  EXPECT_EQ(model.PrefsList.Value("FutureKey"), "some value");
  EXPECT_EQ(model.Fields.title, "T");
  // An empty value takes the key out of the list instead of storing it empty, hence the index of
  // -1 after the next open.
  EXPECT_EQ(Run({"set", Project(), "--force", "FutureKey="}).status, kExitOk);
  EXPECT_EQ(OpenProject(Project()).PrefsList.IndexOfName("FutureKey"), -1);
}

TEST_F(ProjectChecksTest, InstallPasswordIsSetFromAFileAndCleared) {
  // Only the first line of the file is the password, and its line end may be CR LF. A stray "\r"
  // or the word "next" in the stored value would fail the comparison below.
  const std::string file = WriteFile("install.txt", std::string(kNewPassword) + "\r\nnext\n");
  const Result set = Run({"install-password", Project(), "--password-file", file});
  ASSERT_EQ(set.status, kExitOk) << set.err;
  EXPECT_EQ(set.out, "Password of the installation package changed in " + Project() + "\n");
  ExpectNoPasswords(set);
  EXPECT_EQ(OpenProject(Project()).PrefsList.Value(kInstPasswordStr), kNewPassword);
  // The setting must still be listed, so that its presence can be seen, but with *** in place of
  // the value.
  const Result shown = Run({"show", Project()});
  EXPECT_NE(shown.out.find("InstPasswordStr=***"), std::string::npos) << shown.out;
  ExpectNoPasswords(shown);

  const Result cleared = Run({"install-password", Project(), "--clear"});
  ASSERT_EQ(cleared.status, kExitOk) << cleared.err;
  EXPECT_EQ(OpenProject(Project()).PrefsList.IndexOfName(kInstPasswordStr), -1);
  // The site's password stays.
  EXPECT_EQ(OpenProject(Project()).PrefsList.Value(kWebPassword), testing::kSitePassword);
}

TEST_F(ProjectChecksTest, NewChecksItsSiteAndTellsTheNextStep) {
  const CurrentDirectoryOverride here(dir_.Path());
  // Accepted because the check compares real paths: site/up/site and site are one directory, and
  // index.htm is in it.
  const Result complete = Run({"new", "tide.qvx", "--web-dir", "site/up/site", "--start-page",
                               "site/index.htm", "--output", "tide"});
  ASSERT_EQ(complete.status, kExitOk) << complete.err;
  // With web directory, start page and output all given, nothing is left to set and compile is the
  // next step. The missing title does not hold that up.
  EXPECT_EQ(complete.out, "Created tide.qvx. Next: quorvexc compile tide.qvx\n");
  EXPECT_EQ(complete.err, "");

  // Without those three the next step is a set command that lists them. The name has a blank, so
  // it is quoted in the command meant for the shell, but not in the sentence before it.
  const Result bare = Run({"new", "my site.qvx", "--title", "Mine"});
  ASSERT_EQ(bare.status, kExitOk) << bare.err;
  EXPECT_EQ(bare.out,
            "Created my site.qvx. Next: quorvexc set 'my site.qvx' WebDir=DIR StartPage=FILE "
            "WebExFile=PATH\n");
}

// At a terminal a password is asked for twice, not shown, and must be typed
// the same both times.
TEST_F(ProjectChecksTest, PasswordsTypedAtATerminalMustMatch) {
  // One command that asks for a password, and where the password is found in the project
  // afterwards.
  struct Case {
    std::vector<std::string> args;
    std::string key;  // the setting that holds the password, or "" for the page's
  };
  const Case cases[] = {
      {{"protect", "p.qvx", "site/club.html"}, ""},
      {{"site-password", "p.qvx"}, std::string(kWebPassword)},
      {{"install-password", "p.qvx"}, std::string(kInstPasswordStr)},
  };
  // Each command goes through three sessions: two different passwords, an empty one, and two equal
  // ones. Only the last may change the project.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // Read anew for each command, since the last session of the one before has changed the file.
    const std::string before = ReadFile("p.qvx");
    {
      TerminalSession terminal(Quorvexc(), c.args, dir_.Path());
      terminal.ReadUntil("New password: ");
      terminal.Type(kNewPassword);
      terminal.ReadUntil("Repeat the password: ");
      terminal.Type(kInstallerPassword);
      const std::string shown = terminal.ReadUntil("\n<end>");
      EXPECT_EQ(terminal.ExitStatus(), kExitFailure);
      EXPECT_NE(shown.find("quorvexc: The two passwords typed differ; nothing was changed"),
                std::string::npos)
          << shown;
      EXPECT_EQ(shown.find(kNewPassword), std::string::npos) << "echoed: " << shown;
      EXPECT_EQ(ReadFile("p.qvx"), before);
    }
    {
      TerminalSession terminal(Quorvexc(), c.args, dir_.Path());
      terminal.ReadUntil("New password: ");
      // An empty first answer is refused at once, so the second prompt must not appear.
      terminal.Type("");
      const std::string shown = terminal.ReadUntil("\n<end>");
      EXPECT_EQ(terminal.ExitStatus(), kExitFailure);
      EXPECT_EQ(shown.find("Repeat the password"), std::string::npos) << shown;
      EXPECT_NE(shown.find("quorvexc: No password"), std::string::npos) << shown;
      EXPECT_EQ(ReadFile("p.qvx"), before);
    }
    {
      TerminalSession terminal(Quorvexc(), c.args, dir_.Path());
      // The text up to the first prompt is kept as well, so that a failure shows it together with
      // the end of the session.
      const std::string asked = terminal.ReadUntil("New password: ");
      terminal.Type(kNewPassword);
      terminal.ReadUntil("Repeat the password: ");
      terminal.Type(kNewPassword);
      const std::string shown = asked + terminal.ReadUntil("\n<end>");
      EXPECT_EQ(terminal.ExitStatus(), kExitOk) << shown;
      EXPECT_EQ(shown.find(kNewPassword), std::string::npos) << "echoed: " << shown;
    }
    const ProjectModel model = OpenProject(Project());
    if (c.key.empty()) {
      // The page was given as site/club.html and is stored by its absolute path. PagesForPasswords
      // and PagePasswords run in parallel, so the index found in the first picks the password in
      // the second.
      const int page = model.PagesForPasswords.IndexOf(Site() + "/club.html");
      // Ends the test when the page is not listed, as the index is used on the next line.
      ASSERT_GE(page, 0);
      EXPECT_EQ(model.PagePasswords[page], kNewPassword);
    } else {
      EXPECT_EQ(model.PrefsList.Value(c.key), kNewPassword);
    }
  }
}

// Ctrl-C at the password prompt ends the command, changes nothing and
// leaves the terminal showing what is typed.
TEST_F(ProjectChecksTest, InterruptedPasswordPromptGivesTheTerminalBack) {
  const std::string before = ReadFile("p.qvx");
  TerminalSession terminal(Quorvexc(), {"site-password", "p.qvx"}, dir_.Path());
  terminal.ReadUntil("New password: ");
  // Asked only after the prompt has appeared: earlier, the program might not have switched the
  // echo off yet.
  EXPECT_FALSE(terminal.Echoes()) << "the password would be shown";
  // The character that Ctrl-C sends. The terminal turns it into an interrupt signal for the
  // program.
  terminal.Type("\x03");
  const std::string shown = terminal.ReadUntil("\n<end>");
  // The program ends with its ordinary failure status, so it has handled the signal rather than
  // been killed by it, and could restore the echo checked below.
  EXPECT_EQ(terminal.ExitStatus(), kExitFailure);
  EXPECT_NE(shown.find("quorvexc: Interrupted; nothing was changed"), std::string::npos) << shown;
  EXPECT_TRUE(terminal.Echoes());
  EXPECT_EQ(ReadFile("p.qvx"), before);
}

}  // namespace
}  // namespace quorvex
