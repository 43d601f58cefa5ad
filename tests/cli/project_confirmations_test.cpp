// The line each editing command ends with: what changed, never a password.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::ProjectCliTest;
using testing::Result;

// Runs quorvexc commands against p.qvx and compares the whole of what each prints with an expected
// line. SetUp saves a fresh site project for every test, one that already has a site password, an
// installer password and one protected page. The first test sends a chain of commands through that
// single project, so its cases depend on their order. The second saves a project of its own over
// it, edits settings there, then reopens it to see how the keys were stored.
class ProjectConfirmationsTest : public ProjectCliTest {
 protected:
  void SetUp() override {
    // The base creates the directory that TMPDIR names, so it runs before the session that saves
    // the project.
    ProjectCliTest::SetUp();
    MakeSiteProject();
  }
};

// The commands in turn on one project, each with the line it prints; the
// state that each leaves is the next one's start.
TEST_F(ProjectConfirmationsTest, EachCommandSaysWhatChanged) {
  const std::string p = Project();
  const std::string site = Site();
  WriteFile("licence.txt", "Licence text");
  // The wording depends on what is already there: "set" for a first password, "changed" for a
  // replacement. A.htm reports "changed" because a.htm was protected just before and pages match
  // in any case. The site and installer passwords start out present, so they go from changed to
  // removed, then to none to remove, then to set. Moving a case breaks the ones after it.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string says;
  } cases[] = {
      {{"set", p, "allowfind=0"}, "", "Set AllowFind=0 in " + p},
      {{"set", p, "DAYS=30", "timeout=1", "title="},
       "",
       "Set Days=30 and TimeOut=1, removed Title, in " + p},
      {{"set", p, "AllowHome=", "AllowMail="}, "", "Removed AllowHome and AllowMail in " + p},
      {{"set", p, "licencepath=" + PathOf("licence.txt")},
       "",
       "Set LicencePath=" + PathOf("licence.txt") + " in " + p},
      {{"set", p, "Title=\033[2J"}, "", "Set Title=\\x1b[2J in " + p},
      {{"protect", p, site + "/a.htm"},
       testing::kNewPassword,
       "Password of " + site + "/a.htm set in " + p},
      {{"protect", p, site + "/A.htm"},
       testing::kNewPassword,
       "Password of " + site + "/A.htm changed in " + p},
      {{"unprotect", p, site + "/a.htm"},
       "",
       "Password of " + site + "/a.htm removed in " + p + ": the page is no longer protected"},
      {{"site-password", p},
       testing::kNewPassword,
       "Password of the whole site changed in " + p + ": EncryptWholeSite=1"},
      {{"site-password", p, "--off"},
       "",
       "Password of the whole site removed in " + p + ": EncryptWholeSite=0"},
      {{"site-password", p, "--off"},
       "",
       "Password of the whole site not set (none to remove) in " + p + ": EncryptWholeSite=0"},
      {{"site-password", p},
       testing::kNewPassword,
       "Password of the whole site set in " + p + ": EncryptWholeSite=1"},
      {{"install-password", p},
       testing::kNewPassword,
       "Password of the installation package changed in " + p},
      {{"install-password", p, "--clear"},
       "",
       "Password of the installation package removed in " + p},
      {{"install-password", p, "--clear"},
       "",
       "Password of the installation package not set (none to remove) in " + p},
      {{"install-password", p},
       testing::kNewPassword,
       "Password of the installation package set in " + p},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    // The added line end completes the password line; commands without a password get just an
    // empty line.
    const Result run = Run(c.args, c.input + "\n");
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, c.says + "\n");
    EXPECT_EQ(run.err, "");
    testing::ExpectNoPasswords(run);
  }
}

// Keys are stored as the program writes them, whatever case was typed: a
// line that holds one in another case takes the program's spelling in its
// place. A key unknown to the program keeps the spelling typed.
TEST_F(ProjectConfirmationsTest, KeysAreStoredInTheirOwnSpelling) {
  // Replaces the project from SetUp with one where two known keys were set in another spelling, so
  // the cases cover existing lines as well as new ones.
  MakeProject(Project(), [](ProjectModel& model) {
    model.PrefsList.SetValue("allowprint", "1");
    model.PrefsList.SetValue("SetUpSeperateData", "1");
  });
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"allowfind=0", "AllowFind=0"},
      {"ALLOWPRINT=0", "AllowPrint=0"},
      {"setupseperatedata=0", "SetupSeperateData=0"},
      {"destdir=Desktop", "DestDir=Desktop"},
      {"expirycontact=me", "ExpiryContact=me"},
  };
  for (const auto& c : cases) {
    const Result run = Run({"set", Project(), c.typed});
    ASSERT_EQ(run.status, kExitOk) << c.typed << ": " << run.err;
    EXPECT_EQ(run.out, "Set " + std::string(c.stored) + " in " + Project() + "\n");
  }
  ASSERT_EQ(Run({"set", Project(), "--force", "myKey=1"}).status, kExitOk);
  const ProjectModel model = OpenProject(Project());
  const std::vector<std::string> lines(model.PrefsList.Lines().begin(),
                                       model.PrefsList.Lines().end());
  for (const auto& c : cases) {
    // A count of exactly 1 catches a missing line and a repeated one, but not a leftover in
    // another spelling; the prefix loop below looks for those.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.stored), 1) << c.stored;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "myKey=1"), 1);
  for (const std::string& line : lines) {
    // Each prefix is a spelling that was typed or seeded above. The stored SetupSeperateData
    // passes, since it starts with "Setup", which is neither "SetUp" nor "setup".
    EXPECT_FALSE(line.starts_with("allow") || line.starts_with("ALLOW") ||
                 line.starts_with("SetUp") || line.starts_with("setup"))
        << line;
  }
}

}  // namespace
}  // namespace quorvex
