// quorvexc new and show, and what every project command needs.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "project/link_buttons.h"
#include "project/preference_values.h"
#include "tests/cli/project_fixture.h"
#include "tests/support/terminal_session.h"

namespace quorvex {
namespace {

using testing::ExpectNoPasswords;
using testing::LinesBesidesLicencePath;
using testing::ProjectCliTest;
using testing::ProjectSession;
using testing::Result;
using testing::WriteFileBytes;

// --- new ------------------------------------------------------------------------------

TEST_F(ProjectCliTest, NewWithoutDefaultsFileHasTheNineFlagsAndTheGivenFields) {
  // new refuses a web directory or start page that does not exist, so the page has to be there
  // first.
  WriteFile("site/index.htm", "<p>Home</p>");
  const testing::CurrentDirectoryOverride here(dir_.Path());
  // Options are given in both forms, with the value as the next argument and joined by "=" as in
  // --output=/opt/out.
  const Result run = Run({"new", "p.qvx", "--web-dir", "site", "--start-page",
                          "site/sub/../index.htm", "--title", "My Site", "--output=/opt/out"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.out, "Created p.qvx. Next: quorvexc compile p.qvx\n");
  EXPECT_EQ(run.err, "");

  EXPECT_EQ(StatPath(Project())->mode, 0600u) << "the file holds passwords";
  // The list is compared in order, so this fixes both which entries a new project has and their
  // sequence.
  EXPECT_EQ(EntryNames(Project()), (std::vector<std::string>{"PrefsList", "Icon", "PagePasswords",
                                                             "PagesForPasswords", "LinksList"}));
  const ProjectModel model = OpenProject(Project());
  // Both paths were given relative to the current directory and are stored absolute, the start
  // page with its "sub/.." folded away.
  EXPECT_EQ(model.Fields, (ProjectFields{.web_dir = Site(),
                                         .start_page = Site() + "/index.htm",
                                         .title = "My Site",
                                         .output_file = "/opt/out"}));
  // The nine flags come first, all switched on, and the four given fields follow as settings of
  // their own. The LicencePath line is left out of the comparison, because it is not among the
  // things given to new.
  EXPECT_EQ(
      LinesBesidesLicencePath(model.PrefsList),
      (std::vector<std::string>{
          "AllowFind=1", "AllowSearch=1", "AllowPrint=1", "AllowHome=1", "AllowMenu=1",
          "Maximize=1", "AllowMail=1", "AllowSource=1", "AllowFavorites=1", "WebDir=" + Site(),
          "StartPage=" + Site() + "/index.htm", "Title=My Site", "WebExFile=/opt/out"}));
  EXPECT_TRUE(model.PagesForPasswords.Empty());
}

TEST_F(ProjectCliTest, NewTakesSettingsLinksIconAndAnimationFromTheDefaultsFile) {
  {
    // A window session writes the defaults file that new reads later. The block ends the session
    // before the command runs, so only what was saved can reach the new project.
    ProjectSession window(GuiProgram());
    ProjectModel& model = window.Model();
    // Comes before the changes to SetupWork, LinksWork and IconWork, the working copies that
    // SaveAsDefault stores.
    model.BeginPreferences();
    model.SetupWork.SetValue(kUserDetails, "1");
    model.LinksWork.Add("Home|http://example.invalid");
    model.IconWork = std::vector<uint8_t>(80, 7);
    // The animation is a file in the session's working directory, and PreviewFile names it.
    // CustomAVI below marks it as in use.
    WriteFileBytes(window.WorkDirPath() + "def.avi", {'a', 'v', 'i'});
    model.PreviewFile = window.WorkDirPath() + "def.avi";
    // Only three controls are set. AllowFind is left alone, and the check below expects it stored
    // as 0, whereas a project made without defaults has 1 there.
    PreferenceValues controls;
    controls.Days = 7;
    controls.AllowPrint = true;
    controls.CustomAVI = true;
    window.Files().SaveAsDefault(controls);
  }
  // Without the file, new would fall back on its built-in flags and the checks below would fail
  // for a confusing reason.
  ASSERT_TRUE(FileExists(DefaultsFile()));

  const Result run = Run({"new", Project(), "--title", "T"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const ProjectModel model = OpenProject(Project());
  // The defaults bring settings but no paths: apart from the title given on the command line, the
  // fields stay empty.
  EXPECT_EQ(model.Fields,
            (ProjectFields{.web_dir = "", .start_page = "", .title = "T", .output_file = ""}));
  EXPECT_EQ(model.PrefsList.Value(kUserDetails), "1");
  EXPECT_EQ(model.PrefsList.Value(kDays), "7");
  EXPECT_EQ(model.PrefsList.Value(kAllowPrint), "1");
  EXPECT_EQ(model.PrefsList.Value(kAllowFind), "0")
      << "not the flags of a project without defaults";
  // The list's text ends each line with CR LF, the last one too.
  EXPECT_EQ(model.LinksList.Text(), "Home|http://example.invalid\r\n");
  EXPECT_EQ(model.IconData, std::vector<uint8_t>(80, 7));
  // The animation is stored under its file name and ahead of the other entries; in a project
  // without one, PrefsList comes first.
  EXPECT_EQ(EntryNames(Project()).front(), "def.avi");
}

// Whatever already has the name, new must refuse with the same message and leave it as it was.
TEST_F(ProjectCliTest, NewNeverReplacesWhatIsThere) {
  struct Case {
    // Names the case in a failure and, with .qvx added, also the path, as in "dangling link.qvx".
    const char* name;
    // Puts something at the path before new is run on it.
    std::function<void(const std::string&)> prepare;
  };
  // The dangling link is the least obvious of the three: a test for existence that follows links
  // finds nothing there, although the name is taken.
  const Case cases[] = {
      {"file",
       [&](const std::string& path) {
         WriteFileBytes(path, {'k', 'e', 'e', 'p'});
       }},
      {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"dangling link",
       [&](const std::string& path) { std::filesystem::create_symlink(PathOf("missing"), path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(std::string(c.name) + ".qvx");
    c.prepare(path);
    const Result run = Run({"new", path});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, "quorvexc: Cannot create " + path + ": it exists already\n");
    // Writing through the dangling link would create its target, so the target must still be
    // absent.
    EXPECT_FALSE(FileExists(PathOf("missing")));
  }
  // The old content is intact, so the file was not emptied before the refusal either.
  EXPECT_EQ(ReadFile("file.qvx"), "keep");
}

TEST_F(ProjectCliTest, NewThatCannotWriteFailsWithOneLine) {
  // The directories above the project do not exist, and new does not make them.
  const Result run = Run({"new", PathOf("no/such/dir/p.qvx")});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_TRUE(run.err.starts_with("quorvexc: ")) << run.err;
  // The first line end is also the last character, so the message is exactly one line. Its wording
  // is left open beyond the prefix.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The project's name shows escaped in the message, and as a word for the
// shell that names the file in the command to copy.
TEST_F(ProjectCliTest, NewShowsANameWithControlCharactersEscaped) {
  const testing::CurrentDirectoryOverride here(dir_.Path());
  // The name holds the escape character, octal 033, and a single quote, so plain single quotes
  // could not carry it in a shell command.
  const Result run = Run({"new", "n\033[2J'.qvx"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // Octal 033 is hexadecimal 1b, hence \x1b in both places. The sentence shows the quote as it is,
  // while the command uses the $'...' form, in which a shell such as bash turns \x1b back into the
  // escape character and \' into the quote. Pasted, it therefore names the real file.
  EXPECT_EQ(run.out,
            "Created n\\x1b[2J'.qvx. Next: quorvexc set $'n\\x1b[2J\\'.qvx' WebDir=DIR "
            "StartPage=FILE WebExFile=PATH\n");
  // Only the display is escaped; the file itself has the raw characters in its name.
  EXPECT_TRUE(FileExists(PathOf("n\033[2J'.qvx")));
}

// --- show -----------------------------------------------------------------------------

// On a terminal the values show escaped; a script reading from a pipe gets
// them as they are.
TEST_F(ProjectCliTest, ShowEscapesControlCharactersOnATerminalOnly) {
  // The title begins with a sequence that, printed raw, would make many terminals change their
  // window title instead of showing the text.
  MakeProject(Project(), [](ProjectModel& model) { model.Fields.title = "\033]0;pwned\a Site"; });
  const Result piped = Run({"show", Project()});
  ASSERT_EQ(piped.status, kExitOk) << piped.err;
  EXPECT_NE(piped.out.find("Title:          \033]0;pwned\a Site\n"), std::string::npos);

  testing::TerminalSession terminal(QUORVEXC_PATH, {"show", Project()}, "");
  // The text waited for does not occur in the output, so the read goes on to the end and returns
  // everything shown.
  const std::string shown = terminal.ReadUntil("no end of the output");
  EXPECT_EQ(terminal.ExitStatus(), kExitOk) << shown;
  // The line ends in CR LF because the terminal adds the carriage return to the program's line
  // feed.
  EXPECT_NE(shown.find("Title:          \\x1b]0;pwned\\x07 Site\r\n"), std::string::npos) << shown;
  // The title appears a second time among the settings and must be escaped there as well.
  EXPECT_NE(shown.find("  Title=\\x1b]0;pwned\\x07 Site\r\n"), std::string::npos) << shown;
  // Neither the escape character nor the bell may reach the terminal anywhere in the output, not
  // just in the lines checked above.
  EXPECT_EQ(shown.find_first_of("\033\a"), std::string::npos) << shown;
}

TEST_F(ProjectCliTest, ShowListsEverythingWithPasswordsMasked) {
  MakeSiteProject();
  const Result run = Run({"show", Project()});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectNoPasswords(run);
  const std::string site = Site();
  // The whole output is compared, so a new line, a changed column or another order of settings has
  // to be entered here too.
  std::string expected =
      "Web directory:  " + site + "\nStart page:     " + site +
      "/index.htm\nTitle:          Our \"Site\"\nOutput file:    " + PathOf("out/site") +
      "\nLast compiled:  2024-03-05 14:07\nIcon:           the default icon\n"
      "Licence:        the default licence\nSettings:\n";
  for (const char* flag :
       {"AllowFind=1", "AllowSearch=1", "AllowPrint=1", "AllowHome=1", "AllowMenu=1", "Maximize=1",
        "AllowMail=1", "AllowSource=1", "AllowFavorites=1"}) {
    expected += std::string("  ") + flag + "\n";
  }
  // The key instpasswordstr is listed in the lower case in which the project has it and is masked
  // all the same, so masking must not depend on the spelling. LastCompiled and the four fields
  // appear twice, once in the summary and once as settings.
  expected +=
      "  WebPassword=***\n  EncryptWholeSite=1\n  instpasswordstr=***\n"
      "  LastCompiled=2024-03-05 14:07\n  WebDir=" +
      site + "\n  StartPage=" + site +
      "/index.htm\n  Title=Our \"Site\"\n  WebExFile=" + PathOf("out/site") +
      "\nLink buttons: (none)\nProtected pages:\n  " + site + "/members.htm (password ***)\n";
  EXPECT_EQ(run.out, expected);
}

TEST_F(ProjectCliTest, ShowJsonListsEverythingWithPasswordsMasked) {
  MakeSiteProject();
  const Result run = Run({"show", Project(), "--json"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectNoPasswords(run);
  const std::string site = Site();
  // A default icon or licence is null in JSON, where the text form has a phrase. Quotes inside the
  // title must come out as \" to keep the JSON valid.
  std::string expected = "{\n  \"web_dir\":\"" + site + "\",\n  \"start_page\":\"" + site +
                         "/index.htm\",\n  \"title\":\"Our \\\"Site\\\"\",\n  \"output\":\"" +
                         PathOf("out/site") +
                         "\",\n  \"last_compiled\":\"2024-03-05 14:07\",\n  \"icon\":null,\n"
                         "  \"licence\":null,\n  \"settings\":[";
  for (const char* flag : {"AllowFind", "AllowSearch", "AllowPrint", "AllowHome", "AllowMenu",
                           "Maximize", "AllowMail", "AllowSource", "AllowFavorites"}) {
    // Each flag ends in a comma because the settings added below follow it; only the last of
    // those, WebExFile, goes without.
    expected += std::string("\n    {\"name\":\"") + flag + "\",\"value\":\"1\"},";
  }
  // Protected pages are listed by path alone, with no *** beside them as in the text form.
  expected +=
      "\n    {\"name\":\"WebPassword\",\"value\":\"***\"},"
      "\n    {\"name\":\"EncryptWholeSite\",\"value\":\"1\"},"
      "\n    {\"name\":\"instpasswordstr\",\"value\":\"***\"},"
      "\n    {\"name\":\"LastCompiled\",\"value\":\"2024-03-05 14:07\"},"
      "\n    {\"name\":\"WebDir\",\"value\":\"" +
      site + "\"},\n    {\"name\":\"StartPage\",\"value\":\"" + site +
      "/index.htm\"},\n    {\"name\":\"Title\",\"value\":\"Our \\\"Site\\\"\"},"
      "\n    {\"name\":\"WebExFile\",\"value\":\"" +
      PathOf("out/site") + "\"}\n  ],\n  \"link_buttons\":[],\n  \"protected_pages\":[\n    \"" +
      site + "/members.htm\"\n  ]\n}\n";
  EXPECT_EQ(run.out, expected);
}

TEST_F(ProjectCliTest, ShowOfAFreshProjectHasEmptyFieldsNoDateAndNoPages) {
  // No function to fill the model is passed, so the fields stay empty.
  MakeProject(Project());
  const Result text = Run({"show", Project()});
  ASSERT_EQ(text.status, kExitOk) << text.err;
  std::string settings;
  for (const char* flag :
       {"AllowFind=1", "AllowSearch=1", "AllowPrint=1", "AllowHome=1", "AllowMenu=1", "Maximize=1",
        "AllowMail=1", "AllowSource=1", "AllowFavorites=1"}) {
    settings += std::string("  ") + flag + "\n";
  }
  // Empty fields end right after the colon, without padding. They are missing from the settings
  // too: the nine flags are followed directly by the link buttons.
  EXPECT_EQ(text.out,
            "Web directory:\nStart page:\nTitle:\nOutput file:\nLast compiled:  Unknown\n"
            "Icon:           the default icon\nLicence:        the default licence\n"
            "Settings:\n" +
                settings + "Link buttons: (none)\nProtected pages: (none)\n");

  const Result json = Run({"show", Project(), "--json"});
  ASSERT_EQ(json.status, kExitOk) << json.err;
  // The unknown date is null here, not the word Unknown. Only the start and the end are compared,
  // as the flags in between are covered by the text form above.
  EXPECT_TRUE(
      json.out.starts_with("{\n  \"web_dir\":\"\",\n  \"start_page\":\"\",\n  \"title\":"
                           "\"\",\n  \"output\":\"\",\n  \"last_compiled\":null,\n"))
      << json.out;
  EXPECT_TRUE(
      json.out.ends_with("\"}\n  ],\n  \"link_buttons\":[],\n  \"protected_pages\":[]\n}\n"))
      << json.out;
}

// The icon, the licence and the link buttons show; nothing shown names the
// working directory of the run, which is gone once it ends.
TEST_F(ProjectCliTest, ShowListsIconLicenceAndLinksAndNoWorkingDirectory) {
  MakeProject(Project(), [&](ProjectModel& model) {
    // The icon is 60 bytes long, the size that show must report. The next two lines set its first
    // six bytes to 0 0 1 0 1 0 and the rest stay 'i'.
    model.IconData.assign(60, 'i');
    model.IconData[0] = model.IconData[1] = model.IconData[3] = model.IconData[5] = 0;
    model.IconData[2] = model.IconData[4] = 1;
    model.LinksList.Add(LinkLine({"Home page", "https://example.org/"}));
    // An empty line between the two links must be skipped: the expected outputs below list two
    // buttons with nothing between them.
    model.LinksList.Add("");
    // The tab in the caption tells the two forms apart: the text output passes it on as it is,
    // while JSON has to write \t.
    model.LinksList.Add(LinkLine({"Guide\tbook", "docs/guide.html"}));
  });
  WriteFile("licence.txt", "Our licence");
  // The licence goes in through the command, so the project takes over the file's 11 bytes, the
  // size reported below.
  ASSERT_EQ(Run({"set", Project(), "LicencePath=" + PathOf("licence.txt")}).status, kExitOk);

  // The same icon is shown under both values of CustomIcon: the setting decides whether it counts
  // as used, not whether it is listed.
  const struct {
    const char* custom_icon;
    const char* icon_text;
    const char* icon_json;
  } cases[] = {
      {"0", "the project's own, 60 bytes, not used (CustomIcon is not 1)",
       "{\"bytes\":60,\"used\":false}"},
      {"1", "the project's own, 60 bytes", "{\"bytes\":60,\"used\":true}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.custom_icon);
    // Both rounds work on one project, so the second overwrites the 0 stored by the first.
    ASSERT_EQ(Run({"set", Project(), std::string("CustomIcon=") + c.custom_icon}).status, kExitOk);
    const Result text = Run({"show", Project()});
    ASSERT_EQ(text.status, kExitOk) << text.err;
    // The line breaks at both ends tie the match to whole lines and fix that the licence comes
    // straight after the icon.
    EXPECT_NE(text.out.find(std::string("\nIcon:           ") + c.icon_text +
                            "\nLicence:        the project's own, 11 bytes\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nLink buttons:\n  Home page -> https://example.org/\n"
                            "  Guide\tbook -> docs/guide.html\nProtected pages:"),
              std::string::npos)
        << text.out;
    const Result json = Run({"show", Project(), "--json"});
    ASSERT_EQ(json.status, kExitOk) << json.err;
    EXPECT_NE(json.out.find(std::string("\n  \"icon\":") + c.icon_json +
                            ",\n  \"licence\":{\"bytes\":11},\n"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\n  \"link_buttons\":[\n    {\"caption\":\"Home page\",\"target\":"
                            "\"https://example.org/\"},\n    {\"caption\":\"Guide\\tbook\","
                            "\"target\":\"docs/guide.html\"}\n  ],\n"),
              std::string::npos)
        << json.out;
    // PathOf("tmp") is where the runs put their working directories. The LicencePath setting is
    // left out of both forms altogether, and the licence is reported by its size instead.
    for (const Result* run : {&text, &json}) {
      EXPECT_EQ(run->out.find(PathOf("tmp")), std::string::npos) << run->out;
      EXPECT_EQ(run->out.find("LicencePath"), std::string::npos) << run->out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("tmp")));
  }
}

// --- Every command on an existing project ---------------------------------------------

TEST_F(ProjectCliTest, CommandsOnAnythingButAProjectFailAndCreateNothing) {
  // An ordinary file that merely has the name of a project.
  WriteFile("page.qvx", "<html></html>");
  std::filesystem::create_directory(PathOf("dir.qvx"));
  // The commands are written without their project, which is put in below.
  const std::vector<std::vector<std::string>> commands = {{"show"},
                                                          {"set", "Days=1"},
                                                          {"protect", "site/a.htm"},
                                                          {"unprotect", "site/a.htm"},
                                                          {"site-password"},
                                                          {"install-password"}};
  for (const std::vector<std::string>& command : commands) {
    for (const char* name : {"missing.qvx", "dir.qvx", "page.qvx"}) {
      SCOPED_TRACE(command.front() + " " + name);
      std::vector<std::string> args = command;
      // The project goes right behind the command word: {"set", "Days=1"} becomes set, the path,
      // Days=1. For show, which has one word, that position is the end.
      args.insert(args.begin() + 1, PathOf(name));
      // A password is supplied so that the password commands cannot fail merely for lack of one.
      const Result run = Run(args, std::string(testing::kNewPassword) + "\n");
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.out, "");
      // For a file that can be opened but is no project, only the form of the message is checked,
      // a single line with the usual prefix.
      if (std::string(name) == "page.qvx") {
        EXPECT_TRUE(run.err.starts_with("quorvexc: ")) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
      } else {
        // A directory gets the same message as a name that does not exist.
        EXPECT_EQ(run.err, "quorvexc: Cannot open " + PathOf(name) + ": no such file\n");
      }
      ExpectNoPasswords(run);
    }
  }
  // A command that changes a project must not make one when there is none; only new does that.
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing.qvx")));
  EXPECT_EQ(ReadFile("page.qvx"), "<html></html>");
}

TEST_F(ProjectCliTest, CommandsLeaveNoWorkingDirectoryBehind) {
  // The runs share one project and build on each other: new makes it, and the second unprotect
  // finds the page already gone.
  const std::vector<std::vector<std::string>> runs = {
      {"new", Project()},
      {"show", Project()},
      {"set", Project(), "Days=3"},
      {"protect", Project(), Site() + "/a.htm"},
      {"unprotect", Project(), Site() + "/a.htm"},
      {"unprotect", Project(), Site() + "/a.htm"},  // fails: no longer protected
      {"site-password", Project()},
      {"site-password", Project(), "--off"},
  };
  for (const std::vector<std::string>& args : runs) {
    // The result is left unchecked on purpose, since a run that fails must clean up as well as one
    // that succeeds.
    Run(args, std::string(testing::kNewPassword) + "\n");
    // Checked after each run, so that a directory left behind is put down to the command that left
    // it.
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("tmp"))) << args.front();
  }
}

}  // namespace
}  // namespace quorvex
