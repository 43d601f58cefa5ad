// quorvexc compile: the compile pipeline without questions.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "archive/signatures.h"
#include "cli/progress_format.h"
#include "platform/file_system.h"
#include "tests/cli/project_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/terminal_session.h"

namespace quorvex {
namespace {

using testing::ProjectCliTest;
using testing::Result;

class CompileCommandTest : public ProjectCliTest {
 protected:
  void SetUp() override {
    ProjectCliTest::SetUp();
    WriteFile("site/index.htm", "<html><body>Home</body></html>");
    WriteFile("site/sub/page.htm", "<html><body>Sub page</body></html>");
    WriteSupportArchive();
  }

  // The support archive beside bin/quorvex, with /bin/true for the viewer and
  // `installer` for the installer program.
  void WriteSupportArchive(const std::string& installer = "") const {
    const std::vector<uint8_t> stub = testing::ReadFileBytes("/bin/true");
    WriteArchive("bin/quorvex.dll",
                 {{"Project.bmp", "BM"},
                  {"Prefs.bmp", "BM"},
                  {"Pass.bmp", "BM"},
                  {"AddPass.bmp", "BM"},
                  {"def.avi", "RIFF default"},
                  {"[@@]header", std::string(stub.begin(), stub.end())},
                  {"2", ""},
                  {"[@@]Support", installer},
                  {"defaultlic", "Licence"}},
                 9, "", SupportSignatures);
  }

  // A project `name` for the site, writing `output` ("" for none).
  std::string MakeCompileProject(const std::string& name, const std::string& output,
                                 const char* overwrite = "0") const {
    const std::string path = PathOf(name);
    MakeProject(path, [&](ProjectModel& model) {
      model.Fields = {.web_dir = Site(),
                      .start_page = Site() + "/index.htm",
                      .title = "Site " + name,
                      .output_file = output};
      model.PrefsList.SetValue(kOverwrite, overwrite);
    });
    return path;
  }

  bool WorkDirsGone() const { return std::filesystem::is_empty(dir_ / "tmp"); }
};

TEST_F(CompileCommandTest, InstallationPackageIsNamedInTheLine) {
  const std::vector<uint8_t> installer = testing::ReadFileBytes("/bin/true");
  WriteSupportArchive(std::string(installer.begin(), installer.end()));
  const struct {
    const char* what;
    const char* separate;
    std::string named;
  } cases[] = {
      {"behind the installer", "0", "; installation package " + PathOf("out/a-setup") + "\n"},
      {"in Setup.dat", "1",
       "; installation package " + PathOf("out/a-setup") + " and " + PathOf("out/Setup.dat") +
           "\n"},
  };
  for (const auto& c : cases) {
    const std::string project = MakeCompileProject("a.qvx", PathOf("out/a"), "1");
    ASSERT_EQ(Run({"set", project, "InstallFile=1", std::string("SetupSeperateData=") + c.separate})
                  .status,
              kExitOk);
    const Result run = Run({"compile", project});
    ASSERT_EQ(run.status, kExitOk) << c.what << ": " << run.err;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << c.what << ": " << run.out;
    EXPECT_TRUE(std::filesystem::exists(PathOf("out/a-setup"))) << c.what;
  }
}

TEST_F(CompileCommandTest, CompilesEachProjectInOrderAndRecordsTheDate) {
  const std::string first = MakeCompileProject("a.qvx", PathOf("out/a"));
  const std::string second = MakeCompileProject("b.qvx", PathOf("out/b"));
  const Result run = Run({"compile", first, second});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "") << "no progress when standard error is no terminal";

  const std::regex line(R"((.*): (.*) \((\d+) entries, (\d+(\.\d)? k?B), \d+\.\d s\))");
  std::istringstream lines(run.out);
  for (const auto& [project, output] :
       {std::pair{first, PathOf("out/a")}, std::pair{second, PathOf("out/b")}}) {
    std::string text;
    ASSERT_TRUE(std::getline(lines, text));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    EXPECT_EQ(match[1], project);
    EXPECT_EQ(match[2], output);
    EXPECT_EQ(match[3], "5");
    const std::string size = FormatSize(StatPath(output)->size);
    EXPECT_EQ(match[4], size);
    // The next step: how to open the program.
    ASSERT_TRUE(std::getline(lines, text));
    const std::string name = std::filesystem::path(output).filename().string();
    EXPECT_EQ(text, "Compiled " + name + " (" + size + "). Run " + output + " to open it.");
    std::vector<std::string> entries = EntryNames(output);
    ASSERT_EQ(entries.size(), 5u);
    std::sort(entries.begin() + 3, entries.end());  // the tree comes in listing order
    EXPECT_EQ(entries, (std::vector<std::string>{"WebPrefs", "def.avi", "Pages", "index.htm",
                                                 "sub\\page.htm"}));
    EXPECT_NE(StatPath(output)->mode & 0100, 0u);
    EXPECT_NE(OpenProject(project).PrefsList.Value(kLastCompiled), "");
  }
  EXPECT_TRUE(WorkDirsGone());
}

TEST_F(CompileCommandTest, ExistingOutputIsReplacedOnlyWhenAllowed) {
  struct Case {
    const char* name;
    const char* overwrite_key;
    std::vector<std::string> options;
    bool replaced;
  };
  const Case cases[] = {
      {"Asked", "0", {}, false},
      {"OverwriteOption", "0", {"--overwrite"}, true},
      {"OverwriteKey", "1", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("old", "the old program");
    const std::string project = MakeCompileProject("p.qvx", PathOf("old"), c.overwrite_key);
    std::vector<std::string> args = {"compile", project, "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result run = Run(args);
    EXPECT_EQ(run.out, "");
    if (c.replaced) {
      EXPECT_EQ(run.status, kExitOk) << run.err;
      EXPECT_EQ(EntryNames(PathOf("old")).front(), "WebPrefs");
    } else {
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_EQ(run.err, "quorvexc: " + project + ": " + PathOf("old") +
                             " already exists, Overwrite ? (--overwrite replaces it)\n");
      EXPECT_EQ(ReadFile("old"), "the old program");
      EXPECT_EQ(OpenProject(project).PrefsList.Value(kLastCompiled), "");
    }
    EXPECT_TRUE(WorkDirsGone());
  }
}

TEST_F(CompileCommandTest, SeparateDataFileIsNamedInTheLineAndReplacedOnlyWhenAllowed) {
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/site.exe"));
  ASSERT_EQ(Run({"set", project, "WebSeperateData=1"}).status, kExitOk);
  const std::string program = PathOf("out/site.exe");
  const std::string data = PathOf("out/site.exe.dat");

  const Result run = Run({"compile", project});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::regex line(
      R"((.*): (.*) and (.*) \((\d+) entries, (.*), (.*) of data, \d+\.\d s\)\n(.*)\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.out, match, line)) << run.out;
  EXPECT_EQ(match[1], project);
  EXPECT_EQ(match[2], program);
  EXPECT_EQ(match[3], data);
  EXPECT_EQ(match[4], "5");
  EXPECT_EQ(match[5], FormatSize(StatPath(program)->size));
  EXPECT_EQ(match[6], FormatSize(StatPath(data)->size));
  EXPECT_EQ(match[7], "Compiled site.exe (" +
                          FormatSize(StatPath(program)->size + StatPath(data)->size) + "). Run " +
                          program + " to open it.");
  EXPECT_EQ(testing::ReadFileBytes(program), testing::ReadFileBytes("/bin/true"));
  EXPECT_EQ(EntryNames(data).front(), "WebPrefs");

  // Only the data file is left of an earlier compile: it is not replaced
  // without leave, and the program is not written either.
  std::filesystem::remove(program);
  WriteFile("out/site.exe.dat", "the old data file");
  const Result refused = Run({"compile", project, "--quiet"});
  EXPECT_EQ(refused.status, kExitFailure);
  EXPECT_EQ(refused.err, "quorvexc: " + project + ": " + data +
                             " already exists, Overwrite ? (--overwrite replaces it)\n");
  EXPECT_EQ(ReadFile("out/site.exe.dat"), "the old data file");
  EXPECT_FALSE(std::filesystem::exists(program));

  const Result replaced = Run({"compile", project, "--quiet", "--overwrite"});
  ASSERT_EQ(replaced.status, kExitOk) << replaced.err;
  EXPECT_EQ(EntryNames(data).front(), "WebPrefs");
  EXPECT_TRUE(WorkDirsGone());
}

TEST_F(CompileCommandTest, OutputOptionStandsInForTheProjectsOutputFile) {
  const std::string project = MakeCompileProject("p.qvx", "");
  const Result asked = Run({"compile", project});
  EXPECT_EQ(asked.status, kExitFailure);
  EXPECT_EQ(asked.err, "quorvexc: " + project +
                           ": The project names no output file (WebExFile); give one with "
                           "--output PATH\n");

  const testing::CurrentDirectoryOverride here(dir_.Path());
  const Result run = Run({"compile", "p.qvx", "--output", "given/program"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(EntryNames(PathOf("given/program")).front(), "WebPrefs");
  const ProjectModel stored = OpenProject(project);
  EXPECT_EQ(stored.Fields.output_file, "") << "the project keeps its own";
  EXPECT_NE(stored.PrefsList.Value(kLastCompiled), "");
}

TEST_F(CompileCommandTest, FirstFailingProjectEndsTheRun) {
  const std::string good = MakeCompileProject("good.qvx", PathOf("out/good"));
  const std::string bad = PathOf("bad.qvx");
  MakeProject(bad, [&](ProjectModel& model) { model.Fields.output_file = PathOf("out/bad"); });
  const std::string later = MakeCompileProject("later.qvx", PathOf("out/later"));
  const Result run = Run({"compile", good, bad, later});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_TRUE(run.out.starts_with(good + ": ")) << run.out;
  EXPECT_EQ(run.err, "quorvexc: " + bad +
                         ": You need to supply at least the directory which holds the local "
                         "website, and the initial startup page.\n");
  EXPECT_TRUE(FileExists(PathOf("out/good")));
  EXPECT_FALSE(FileExists(PathOf("out/later")));
  EXPECT_TRUE(WorkDirsGone());
}

TEST_F(CompileCommandTest, FailuresOfTheRunAreOneLine) {
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/p"));
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"MissingProject",
       [] {},
       {"compile", PathOf("none.qvx")},
       "quorvexc: " + PathOf("none.qvx") + ": Cannot open " + PathOf("none.qvx") +
           ": no such file\n"},
      {"MissingSupportArchive",
       [&] { std::filesystem::remove(dir_ / "bin/quorvex.dll"); },
       {"compile", project},
       "quorvexc: Unable to compile as " + PathOf("bin/quorvex.dll") + " is missing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(FileExists(PathOf("out/p")));
    EXPECT_TRUE(WorkDirsGone());
  }
}

TEST_F(CompileCommandTest, FilesThatCannotBeAddedAreWarnedOfAndCountedOrFailStrictly) {
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/p"));
  std::filesystem::create_symlink("gone.htm", Site() + "/dead.htm");
  std::filesystem::create_symlink("../..", Site() + "/up");

  const Result run = Run({"compile", project});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  std::vector<std::string> warnings;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) warnings.push_back(line);
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "quorvexc: warning: " + Site() +
                              "/dead.htm: a link to nothing: No such file or directory",
                          "quorvexc: warning: " + Site() +
                              "/up: a link that leads out of the web directory; not followed",
                      }));
  EXPECT_NE(run.out.find("B, 2 passed over, "), std::string::npos) << run.out;

  const Result strict = Run({"compile", project, "--strict", "--overwrite"});
  EXPECT_EQ(strict.status, kExitFailure);
  EXPECT_NE(strict.err.find("cannot be added"), std::string::npos) << strict.err;
  EXPECT_NE(strict.err.find("(and 1 more)"), std::string::npos) << strict.err;
  EXPECT_TRUE(WorkDirsGone());
}

// The real program, beside the test's support archive, with its standard
// error a file or a terminal.
TEST_F(CompileCommandTest, ProgressShowsOnATerminalAndElsewhereOnlyWhenAskedFor) {
  const std::string program = PathOf("bin/quorvexc");
  std::filesystem::copy_file(QUORVEXC_PATH, program);
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/p"), "1");
  const std::string plain_lines =
      "Preparing\nWriting the viewer's settings\nAdding the animation\nAdding files 1/2\n"
      "Adding files 2/2\nEncrypting protected pages\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string err;
  };
  const Case to_a_file[] = {
      {"by default", {}, ""},
      {"asked for", {"--progress"}, plain_lines},
      {"quiet", {"--quiet"}, ""},
  };
  for (const Case& c : to_a_file) {
    SCOPED_TRACE(std::string("to a file, ") + c.name);
    std::string command = testing::Quoted(program) + " compile " + testing::Quoted(project);
    for (const std::string& option : c.options) command += " " + option;
    const testing::CommandResult run =
        testing::RunCommand(command + " 2>" + testing::Quoted(PathOf("err")));
    EXPECT_EQ(run.status, kExitOk) << ReadFile("err");
    EXPECT_EQ(ReadFile("err"), c.err);
    EXPECT_EQ(run.output.empty(), c.options == std::vector<std::string>{"--quiet"}) << run.output;
  }

  const Case on_a_terminal[] = {
      {"by default", {}, "\r"},
      {"asked for", {"--progress"}, "\r"},
      {"quiet", {"--quiet"}, ""},
  };
  for (const Case& c : on_a_terminal) {
    SCOPED_TRACE(std::string("on a terminal, ") + c.name);
    std::vector<std::string> args = {"compile", project};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::TerminalSession terminal(program, args, "", {{"COLUMNS", "100"}});
    const std::string shown = terminal.ReadUntil("no end of the output");
    EXPECT_EQ(terminal.ExitStatus(), kExitOk) << shown;
    if (c.err.empty()) {
      EXPECT_EQ(shown, "") << "quiet";
      continue;
    }
    // One line drawn over (the bar and the step), cleared before the summary.
    EXPECT_NE(shown.find("\r[####################] 100% Adding files 2/2 "), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\r\033[K" + project + ": "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Adding files 1/2\n"), std::string::npos) << "no plain lines";
  }
  EXPECT_TRUE(WorkDirsGone());
}

TEST_F(CompileCommandTest, ProgramInTheCurrentDirectoryIsRunFromThere) {
  const std::string project = MakeCompileProject("tide.qvx", PathOf("tide"));
  const testing::CurrentDirectoryOverride here(dir_.Path());
  const Result run = Run({"compile", "tide.qvx"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(run.out.ends_with("\nCompiled tide (" + FormatSize(StatPath(PathOf("tide"))->size) +
                                "). Run ./tide to open it.\n"))
      << run.out;
}

// A project saved with a start page that is gone or outside its site (by an
// older version, or by hand) would compile into a program that opens on a
// page it cannot find.
TEST_F(CompileCommandTest, StartPageMissingOrOutsideTheSiteFailsBeforeAnythingIsWritten) {
  WriteFile("outside.htm", "<p>Not of the site</p>");
  std::filesystem::create_symlink("../outside.htm", Site() + "/link.htm");
  const std::string outside = RealPath(PathOf("outside.htm")).value();
  const struct {
    std::string start_page;
    std::string problem;
  } cases[] = {
      {Site() + "/gone.htm", "The start page " + Site() + "/gone.htm does not exist"},
      {PathOf("outside.htm"), "The start page " + PathOf("outside.htm") +
                                  (outside == PathOf("outside.htm") ? "" : " (" + outside + ")") +
                                  " is not inside the web directory " + Site()},
      {Site() + "/link.htm", "The start page " + Site() + "/link.htm (" + outside +
                                 ") is not inside the web directory " + Site()},
  };
  for (const auto& c : cases) {
    const std::string project = PathOf("p.qvx");
    std::filesystem::remove(project);
    MakeProject(project, [&](ProjectModel& model) {
      model.Fields = {.web_dir = Site(),
                      .start_page = c.start_page,
                      .title = "Site",
                      .output_file = PathOf("out/p")};
    });
    const std::string before = ReadFile("p.qvx");
    const Result run = Run({"compile", project});
    EXPECT_EQ(run.status, kExitFailure) << c.start_page;
    EXPECT_EQ(run.err, "quorvexc: " + project + ": " + c.problem + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(PathOf("out/p"))) << c.start_page;
    EXPECT_EQ(ReadFile("p.qvx"), before) << "no date is recorded";
    EXPECT_TRUE(WorkDirsGone());
  }
}

TEST_F(CompileCommandTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"compile"}, "missing PROJECT.qvx"},
      {{"compile", ""}, "PROJECT.qvx is empty"},
      {{"compile", "a.qvx", "b.qvx", "--output", "x"}, "--output takes one project only"},
      {{"compile", "a.qvx", "--output="}, "the value of --output is not a path"},
      {{"compile", "a.qvx", "--json"}, "unknown option '--json'"},
      {{"compile", "a.qvx", "--quiet", "--progress"}, "--quiet and --progress exclude each other"},
  };
  for (const Case& c : cases) {
    const Result run = Run(c.args);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, "quorvexc: " + c.err + " (see quorvexc compile --help)\n");
  }
}

TEST_F(CompileCommandTest, HelpDescribesTheCommand) {
  const Result help = Run({"compile", "--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_TRUE(help.out.starts_with(
      "Usage: quorvexc compile PROJECT.qvx... [--output PATH] [--overwrite] [--quiet | "
      "--progress] [--strict]\n"))
      << help.out;
  EXPECT_NE(help.out.find("  --progress            show the progress on standard error also when "
                          "it is\n                        no terminal, as plain lines\n"),
            std::string::npos)
      << help.out;
  EXPECT_NE(Run({"--help"}).out.find("\n  compile           compile projects into programs\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvex
