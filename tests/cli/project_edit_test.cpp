// quorvexc set, site-password, protect and unprotect.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "project/password_rules.h"
#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::CurrentDirectoryOverride;
using testing::ExpectNoPasswords;
using testing::kNewPassword;
using testing::kPagePassword;
using testing::kSitePassword;
using testing::LinesBesidesLicencePath;
using testing::ProjectCliTest;
using testing::Result;

// Drives quorvexc set, site-password, protect and unprotect on p.qvx and checks exit status,
// messages and the project that results. A test first saves a project through the fixture, then
// runs commands, then either reopens the project to inspect its model or, where an edit must be
// refused, compares the file's bytes with a copy taken before. Protected pages and their passwords
// are two separate lists paired by position, so tests of successful page edits check that both
// change together. Tests that pass relative paths first make the test's directory the current one.
// LinesOf turns a list into a vector so that a mismatch can be compared and printed whole.
std::vector<std::string> LinesOf(const LineList& list) { return {list.begin(), list.end()}; }

// --- set ------------------------------------------------------------------------------

TEST_F(ProjectCliTest, SetChangesFieldsAndSettingsInOrder) {
  MakeSiteProject();
  WriteFile("site/index.htm", "<p>Home</p>");
  std::filesystem::create_directories(dir_ / "other/sub");
  WriteFile("other/home.htm", "<p>Home</p>");
  // Relative values are resolved against the current directory: webdir=other is stored as the full
  // path of other. The override must stay alive until the command has run.
  const CurrentDirectoryOverride here(dir_.Path());
  // Words apply from left to right, so Days=6 wins over Days=5. A word splits at its first '=',
  // which gives NewKey the value "a=b", and an empty value removes the key.
  const Result run = Run({"set", Project(), "title=New Title", "webdir=other",
                          "AllowFind=", "allowprint=0", "StartPage=other/sub/../home.htm",
                          "webexfile=", "Days=5", "--force", "NewKey=a=b", "Days=6"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // Settings come first and removals after them, whatever order they were typed in. Days is
  // reported once, with its final value and at its last place, hence after NewKey.
  EXPECT_EQ(run.out, "Set Title=New Title, WebDir=" + PathOf("other") +
                         ", AllowPrint=0, StartPage=" + PathOf("other/home.htm") +
                         ", NewKey=a=b and Days=6, removed AllowFind and WebExFile, in " +
                         Project() + "\n");
  EXPECT_EQ(run.err, "");
  ExpectNoPasswords(run);

  const ProjectModel model = OpenProject(Project());
  EXPECT_EQ(model.Fields, (ProjectFields{.web_dir = PathOf("other"),
                                         .start_page = PathOf("other/home.htm"),
                                         .title = "New Title",
                                         .output_file = ""}));
  // AllowPrint changes where it stands and AllowFind leaves no line behind. Days precedes NewKey
  // here, unlike in the message, because Days=5 had already added its line. The key
  // instpasswordstr keeps its spelling since no word named it.
  EXPECT_EQ(
      LinesBesidesLicencePath(model.PrefsList),
      (std::vector<std::string>{"AllowSearch=1", "AllowPrint=0", "AllowHome=1", "AllowMenu=1",
                                "Maximize=1", "AllowMail=1", "AllowSource=1", "AllowFavorites=1",
                                std::string("WebPassword=") + kSitePassword, "EncryptWholeSite=1",
                                std::string("instpasswordstr=") + testing::kInstallerPassword,
                                "LastCompiled=2024-03-05 14:07", "WebDir=" + PathOf("other"),
                                "StartPage=" + PathOf("other/home.htm"), "Title=New Title",
                                "Days=6", "NewKey=a=b"}));
  EXPECT_EQ(LinesOf(model.PagePasswords), std::vector<std::string>{kPagePassword});
  // The project holds passwords, so after an edit its file must be readable and writable by its
  // owner alone.
  EXPECT_EQ(StatPath(Project())->mode, 0600u);
}

// One bad word refuses the whole command: Days=1 in front of it must not be stored either.
// Password keys are recognised in any case, even with an empty value, and the message repeats the
// key as typed but not the value. A line break is refused because each setting is kept as one
// line.
TEST_F(ProjectCliTest, SetRefusesPasswordsAndMalformedWordsAndChangesNothing) {
  MakeSiteProject();
  const std::string before = ReadFile("p.qvx");
  const std::string site_password = std::string("WebPassword=") + kNewPassword;
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const Case cases[] = {
      {{site_password}, "WebPassword is a password: set it with 'quorvexc site-password'"},
      {{"Days=1", "webPASSWORD="},
       "webPASSWORD is a password: set it with 'quorvexc site-password'"},
      {{std::string("InstPasswordStr=") + kNewPassword},
       "InstPasswordStr is a password: set it with 'quorvexc install-password'"},
      {{"Days=1", "Days"}, "'Days' is not KEY=VALUE"},
      {{"=1"}, "missing KEY in '=1'"},
      {{"Title=two\nlines"}, "the value of Title is not one line"},
      {{"Title=carriage\rreturn"}, "the value of Title is not one line"},
      {{"Odd\nKey=1"}, "a KEY is not one line"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set", Project()};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Result run = Run(args);
    EXPECT_EQ(run.status, kExitUsage) << c.err;
    EXPECT_EQ(run.err, "quorvexc: " + c.err + " (see quorvexc set --help)\n");
    ExpectNoPasswords(run);
  }
  // A single comparison is enough for all the cases, since a change made by any of them would
  // still show here.
  EXPECT_EQ(ReadFile("p.qvx"), before);
}

// Even show, which has nothing to save, must fail on such a project, and with the same message as
// the editing commands.
TEST_F(ProjectCliTest, EditsRefuseADamagedProjectAndLeaveItsFileAlone) {
  MakeSiteProject();
  // One byte of the PrefsList entry's data flipped.
  const std::string file = ReadFile("p.qvx");
  std::string damaged = file;
  // In a zip, an entry's name stands at the end of its local header, just before the data. The
  // central directory repeats the name, but at the end of the archive, so the first match is the
  // one wanted.
  const size_t data = damaged.find("PrefsList") + std::string_view("PrefsList").size();
  // Flipping a bit in place keeps the length, so the archive's offsets still hold and it is the
  // entry's checksum that fails.
  damaged[data + 2] ^= 0x20;
  WriteFile("p.qvx", damaged);
  const std::vector<std::vector<std::string>> commands = {
      {"set", Project(), "Title=Changed"},
      {"protect", Project(), Site() + "/a.htm"},
      {"unprotect", Project(), Site() + "/members.htm"},
      {"site-password", Project()},
      {"site-password", Project(), "--off"},
      {"show", Project()},
  };
  for (const std::vector<std::string>& args : commands) {
    // A valid password is supplied to every command, so that none can fail merely for lack of one.
    const Result run = Run(args, std::string(kNewPassword) + "\n");
    EXPECT_EQ(run.status, kExitFailure) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorvexc: The project file " + Project() +
                           " is damaged: its entry \"PrefsList\" does not read back (CRC error)\n");
    // Compared with the damaged bytes, not the good ones: a command that saved what it had managed
    // to read would overwrite data that might still be recovered.
    EXPECT_EQ(ReadFile("p.qvx"), damaged) << args[0];
  }
}

// --- site-password --------------------------------------------------------------------

TEST_F(ProjectCliTest, SitePasswordSetsOrRemovesThePasswordOfTheWholeSite) {
  // Only the first line counts, and its CR LF is not part of the password.
  const std::string file = WriteFile("password", std::string(kNewPassword) + "\r\nsecond line\n");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    int status;
    std::string web_password;  // afterwards
    std::string encrypt_whole_site;
    std::string err;
  };
  // The three failing cases expect the old password and EncryptWholeSite=1 to remain. After an
  // empty first line the command does not go on to "next", and --off works without reading a
  // password from the input.
  const Case cases[] = {
      {"input", {}, std::string(kNewPassword) + "\nmore\n", kExitOk, kNewPassword, "1", ""},
      {"input with CR LF", {}, std::string(kNewPassword) + "\r\n", kExitOk, kNewPassword, "1", ""},
      {"input without line end", {}, kNewPassword, kExitOk, kNewPassword, "1", ""},
      {"file", {"--password-file", file}, "ignored\n", kExitOk, kNewPassword, "1", ""},
      {"off", {"--off"}, "ignored\n", kExitOk, "", "0", ""},
      {"no input",
       {},
       "",
       kExitFailure,
       kSitePassword,
       "1",
       "quorvexc: No password for the whole site (--off removes it)\n"},
      {"empty line",
       {},
       "\nnext\n",
       kExitFailure,
       kSitePassword,
       "1",
       "quorvexc: No password for the whole site (--off removes it)\n"},
      {"off with a file",
       {"--off", "--password-file", file},
       "",
       kExitUsage,
       kSitePassword,
       "1",
       "quorvexc: --off and --password-file exclude each other (see quorvexc site-password "
       "--help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved anew for each case, so a site password is always present at the start and success
    // reads "changed" or "removed", not "set".
    MakeSiteProject();
    std::vector<std::string> args = {"site-password", Project()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result run = Run(args, c.input);
    EXPECT_EQ(run.status, c.status);
    const std::string change = c.encrypt_whole_site == "0" ? "removed" : "changed";
    EXPECT_EQ(run.out, c.status != kExitOk
                           ? ""
                           : "Password of the whole site " + change + " in " + Project() +
                                 ": EncryptWholeSite=" + c.encrypt_whole_site + "\n");
    EXPECT_EQ(run.err, c.err);
    ExpectNoPasswords(run);
    const ProjectModel model = OpenProject(Project());
    EXPECT_EQ(model.PrefsList.Value(kWebPassword), c.web_password);
    // An empty value alone would not show whether the line is gone, so its presence is checked
    // too. EncryptWholeSite, by contrast, stays in the list as 0.
    EXPECT_EQ(model.PrefsList.IndexOfName(kWebPassword) >= 0, !c.web_password.empty());
    EXPECT_EQ(model.PrefsList.Value(kEncryptWholeSite), c.encrypt_whole_site);
  }
}

// --- protect --------------------------------------------------------------------------

TEST_F(ProjectCliTest, ProtectAddsPagesWithinTheWebDirectory) {
  struct Case {
    const char* name;
    std::string web_dir;
    std::string page;      // as given, from the test's directory
    std::string expected;  // as listed
  };
  // Pages are listed under the web directory as the project spells it, whichever way they were
  // reached: link/sub/a.htm becomes site/sub/a.htm, and the reverse happens when the project names
  // the link. Without a web directory any full path is accepted. None of these pages exists on
  // disk, so protecting one does not require its file.
  const Case cases[] = {
      {"full path", Site(), Site() + "/sub/a.htm", Site() + "/sub/a.htm"},
      {"relative", Site(), "site/a.htm", Site() + "/a.htm"},
      {"dots resolved", Site(), "./site/sub/..//b.htm", Site() + "/b.htm"},
      {"through a link to the web directory", Site(), "link/sub/a.htm", Site() + "/sub/a.htm"},
      {"web directory named by a link", PathOf("link"), "site/sub/a.htm",
       PathOf("link") + "/sub/a.htm"},
      {"no web directory", "", "/elsewhere/x.htm", "/elsewhere/x.htm"},
  };
  // The target is relative to the directory that holds the link, so link leads to the site
  // directory beside it.
  std::filesystem::create_directory_symlink("site", dir_ / "link");
  const CurrentDirectoryOverride here(dir_.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeProject(Project(), [&](ProjectModel& model) {
      model.Fields.web_dir = c.web_dir;
      model.PagesForPasswords.Add(Site() + "/members.htm");
      model.PagePasswords.Add(kPagePassword);
    });
    const Result run = Run({"protect", Project(), c.page}, std::string(kNewPassword) + "\n");
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Password of " + c.expected + " set in " + Project() + "\n");
    EXPECT_EQ(run.err, "");
    const ProjectModel model = OpenProject(Project());
    // The new page and its password are both appended, which leaves them at the same position in
    // their lists.
    EXPECT_EQ(LinesOf(model.PagesForPasswords),
              (std::vector<std::string>{Site() + "/members.htm", c.expected}));
    EXPECT_EQ(LinesOf(model.PagePasswords),
              (std::vector<std::string>{kPagePassword, kNewPassword}));
    EXPECT_EQ(StatPath(Project())->mode, 0600u);
  }
}

TEST_F(ProjectCliTest, ProtectRefusesPagesOutsideTheWebDirectory) {
  MakeSiteProject();
  const std::string before = ReadFile("p.qvx");
  const CurrentDirectoryOverride here(dir_.Path());
  struct Case {
    std::string page;
    std::string resolved;
  };
  // Being within the directory is more than sharing a prefix: site2/a.htm begins with "site" but
  // lies beside it. Directory names are compared with their case, so SITE is another directory.
  // site/out is a link that leads outside, and site/sub is itself a directory, not a page.
  const Case cases[] = {
      {"/etc/passwd", "/etc/passwd"},       {"site/../secret.htm", PathOf("secret.htm")},
      {"index.htm", PathOf("index.htm")},   {"site2/a.htm", PathOf("site2/a.htm")},
      {"SITE/a.htm", PathOf("SITE/a.htm")}, {"site/out/a.htm", PathOf("site/out/a.htm")},
      {"site/sub", PathOf("site/sub")},
  };
  std::filesystem::create_directories(dir_ / "site2");
  // The target is relative to site, where the link stands, so site/out leads to the site2
  // directory created above.
  std::filesystem::create_directory_symlink("../site2", dir_ / "site/out");
  for (const Case& c : cases) {
    const Result run = Run({"protect", Project(), c.page}, std::string(kNewPassword) + "\n");
    EXPECT_EQ(run.status, kExitFailure) << c.page;
    // The path shown has its dots resolved but its links left as given: site/out/a.htm is not
    // reported as site2/a.htm.
    EXPECT_EQ(run.err, "quorvexc: " + c.resolved +
                           " is not within your stated Web Directory : " + Site() + "\n");
    ExpectNoPasswords(run);
  }
  EXPECT_EQ(ReadFile("p.qvx"), before);
}

// Three runs leave two entries. Members.HTM matches the listed members.htm and replaces its
// password with "second", other.htm is appended with "third", and members.htm then turns "second"
// into "fourth" in the first position.
TEST_F(ProjectCliTest, ProtectGivesAPageListedInAnyCaseTheNewPasswordAndKeepsItsSpelling) {
  MakeSiteProject();
  const std::string members = Site() + "/members.htm";
  const std::string other = Site() + "/other.htm";
  ASSERT_EQ(Run({"protect", Project(), Site() + "/Members.HTM"}, "second\n").status, kExitOk);
  ASSERT_EQ(Run({"protect", Project(), other}, "third\n").status, kExitOk);
  ASSERT_EQ(Run({"protect", Project(), members}, "fourth\n").status, kExitOk);
  const ProjectModel model = OpenProject(Project());
  EXPECT_EQ(LinesOf(model.PagesForPasswords), (std::vector<std::string>{members, other}));
  EXPECT_EQ(LinesOf(model.PagePasswords), (std::vector<std::string>{"fourth", "third"}));
}

TEST_F(ProjectCliTest, ProtectReadsOneLineOfPasswordFromAFileOrStandardInput) {
  const std::string good_file = WriteFile("good", std::string(kNewPassword) + "\r\nmore\n");
  const std::string empty_file = WriteFile("empty", "\nnot this\n");
  const std::string page = Site() + "/a.htm";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string err;  // "" for success
  };
  // Only a line end is stripped, so a CR in the middle of the line stays and is refused. With
  // --password-file the standard input is not used, and an empty first line is an error that names
  // the file instead of the page.
  const Case cases[] = {
      {"input", {}, std::string(kNewPassword) + "\n" + kPagePassword + "\n", ""},
      {"input with CR LF", {}, std::string(kNewPassword) + "\r\n", ""},
      {"file", {"--password-file", good_file}, "ignored\n", ""},
      {"no input", {}, "", "No password given for '" + page + "'"},
      {"empty line", {}, "\n" + std::string(kNewPassword), "No password given for '" + page + "'"},
      {"empty file",
       {"--password-file", empty_file},
       "",
       "No password in the first line of " + empty_file},
      {"CR inside",
       {},
       std::string(kNewPassword) + "\rx\n",
       "A password cannot hold a line break."},
      {"missing file",
       {"--password-file", PathOf("none")},
       "",
       "Cannot open " + PathOf("none") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSiteProject();
    std::vector<std::string> args = {"protect", Project(), page};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result run = Run(args, c.input);
    ExpectNoPasswords(run);
    const ProjectModel model = OpenProject(Project());
    if (c.err.empty()) {
      EXPECT_EQ(run.status, kExitOk) << run.err;
      EXPECT_EQ(LinesOf(model.PagePasswords),
                (std::vector<std::string>{kPagePassword, kNewPassword}));
    } else {
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.err, "quorvexc: " + c.err + "\n");
      // The one page is the one the project started with; a failed command must not list the new
      // page without a password.
      EXPECT_EQ(model.PagesForPasswords.Count(), 1);
    }
  }
}

// Runs the same cases through protect and site-password, so that both commands keep one rule. The
// limit is tested from both sides: kMaxPasswordBytes bytes are stored, one more is refused. The
// line end does not count, so the longest password is still accepted when CR LF follows it.
TEST_F(ProjectCliTest, PasswordCommandsStoreOnlyPasswordsThatKeepThePasswordRule) {
  const std::string longest(kMaxPasswordBytes, 'p');
  const std::string blank_file = WriteFile("blank", " \t \r\nsecond line\n");
  const std::string long_file = WriteFile("long", longest + "q\n");
  const std::string longest_file = WriteFile("longest", longest + "\r\n");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string input;
    std::string err;  // "" when the password is stored
  };
  const Case cases[] = {
      {"blanks", {}, "   \n", "A password cannot be made only of blanks."},
      {"tabs and spaces", {}, "\t \t\r\n", "A password cannot be made only of blanks."},
      {"blanks in a file",
       {"--password-file", blank_file},
       "",
       "A password cannot be made only of blanks."},
      {"CR inside", {}, "pass\rword\n", "A password cannot hold a line break."},
      {"one byte too long", {}, longest + "q\n", "A password can be at most 1024 bytes long."},
      {"too long in a file",
       {"--password-file", long_file},
       "",
       "A password can be at most 1024 bytes long."},
      {"longest", {}, longest + "\n", ""},
      {"longest in a file", {"--password-file", longest_file}, "", ""},
  };
  for (const char* command : {"protect", "site-password"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + ": " + c.name);
      MakeSiteProject();
      const std::string before = ReadFile("p.qvx");
      std::vector<std::string> args = {command, Project()};
      // Comparing with a std::string compares the text; two const char pointers would compare
      // addresses.
      if (command == std::string("protect")) args.push_back(Site() + "/a.htm");
      args.insert(args.end(), c.options.begin(), c.options.end());
      const Result run = Run(args, c.input);
      if (!c.err.empty()) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, kExitFailure);
        EXPECT_EQ(run.err, "quorvexc: " + c.err + "\n");
        EXPECT_EQ(ReadFile("p.qvx"), before);
        continue;
      }
      EXPECT_EQ(run.status, kExitOk) << run.err;
      EXPECT_TRUE(run.out.starts_with("Password of ")) << run.out;
      // ExpectNoPasswords knows just the fixture's fixed passwords, so this one is searched for
      // here.
      EXPECT_EQ(run.out.find(longest), std::string::npos);
      const ProjectModel model = OpenProject(Project());
      if (command == std::string("protect")) {
        EXPECT_EQ(LinesOf(model.PagePasswords), (std::vector<std::string>{kPagePassword, longest}));
      } else {
        EXPECT_EQ(model.PrefsList.Value(kWebPassword), longest);
      }
    }
  }
}

// With two pages and one password, positions no longer tell which password belongs to which page.
// Both commands must refuse rather than edit by position and risk giving a page the wrong
// password.
TEST_F(ProjectCliTest, PageCommandsRefuseListsThatDoNotPairUp) {
  MakeProject(Project(), [&](ProjectModel& model) {
    model.PagesForPasswords.Add(Site() + "/a.htm");
    model.PagesForPasswords.Add(Site() + "/b.htm");
    model.PagePasswords.Add(kPagePassword);
  });
  const std::string before = ReadFile("p.qvx");
  for (const char* command : {"protect", "unprotect"}) {
    const Result run = Run({command, Project(), Site() + "/b.htm"}, "x\n");
    EXPECT_EQ(run.status, kExitFailure) << command;
    EXPECT_EQ(run.err, "quorvexc: The protected pages of " + Project() +
                           " do not pair up with their passwords\n");
  }
  EXPECT_EQ(ReadFile("p.qvx"), before);
}

// --- unprotect ------------------------------------------------------------------------

TEST_F(ProjectCliTest, UnprotectRemovesThePageInAnyCaseWithItsPassword) {
  MakeProject(Project(), [&](ProjectModel& model) {
    // The list holds one page twice, as b and B. Unprotecting b has to remove both, at positions 1
    // and 3, along with "password b" and "password B"; otherwise the page would remain protected
    // by the other entry.
    for (const char* page : {"a", "b", "c", "B"}) {
      model.PagesForPasswords.Add(Site() + "/" + page + ".htm");
      model.PagePasswords.Add(std::string("password ") + page);
    }
    // Typed in by hand, not a path.
    model.PagesForPasswords.Add("members.htm");
    model.PagePasswords.Add(kPagePassword);
  });
  const CurrentDirectoryOverride here(dir_.Path());
  // Members.htm resolves to a full path that is not listed, so it can be found only by comparing
  // the text as typed, again in any case.
  for (const char* page : {"site/b.htm", "Members.htm"}) {
    const Result run = Run({"unprotect", Project(), page});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Password of " + std::string(page) + " removed in " + Project() +
                           ": the page is no longer protected\n");
    EXPECT_EQ(run.err, "");
  }
  const ProjectModel model = OpenProject(Project());
  EXPECT_EQ(LinesOf(model.PagesForPasswords),
            (std::vector<std::string>{Site() + "/a.htm", Site() + "/c.htm"}));
  EXPECT_EQ(LinesOf(model.PagePasswords), (std::vector<std::string>{"password a", "password c"}));
}

// The page is listed by its path under site, not as link/x.htm, so unprotect has to resolve the
// link the same way as protect did. The count of 2 in between shows that there was an entry to
// remove.
TEST_F(ProjectCliTest, UnprotectFindsAPageGivenThroughALinkAsProtectListedIt) {
  MakeSiteProject();
  std::filesystem::create_directory_symlink("site", dir_ / "link");
  const CurrentDirectoryOverride here(dir_.Path());
  ASSERT_EQ(Run({"protect", Project(), "link/x.htm"}, std::string(kNewPassword) + "\n").status,
            kExitOk);
  EXPECT_EQ(OpenProject(Project()).PagesForPasswords.Count(), 2);
  const Result run = Run({"unprotect", Project(), "link/x.htm"});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  const ProjectModel model = OpenProject(Project());
  EXPECT_EQ(LinesOf(model.PagesForPasswords), std::vector<std::string>{Site() + "/members.htm"});
  EXPECT_EQ(LinesOf(model.PagePasswords), std::vector<std::string>{kPagePassword});
}

TEST_F(ProjectCliTest, UnprotectOfAPageNotListedFailsAndChangesNothing) {
  MakeSiteProject();
  const std::string before = ReadFile("p.qvx");
  const Result run = Run({"unprotect", Project(), "site/none.htm"});
  EXPECT_EQ(run.status, kExitFailure);
  // The message repeats the page as typed, not its full path.
  EXPECT_EQ(run.err, "quorvexc: site/none.htm is not a protected page of " + Project() + "\n");
  EXPECT_EQ(ReadFile("p.qvx"), before);
}

}  // namespace
}  // namespace quorvex
