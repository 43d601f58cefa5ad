// quorvexc compile: the compile pipeline without questions.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "archive/signatures.h"
#include "archive/stored_name.h"
#include "cli/progress_format.h"
#include "platform/file_system.h"
#include "project/project_file_kind.h"
#include "tests/cli/project_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/terminal_session.h"

namespace quorvex {
namespace {

using testing::ProjectCliTest;
using testing::Result;

// What standard error tells after `program` was compiled, as the window's
// message at the end does: the program with its size, and its folder.
std::string CompletedLines(const std::string& program) {
  // The size is read from disk at the time of the call, so the program must exist by then;
  // file_size throws for a missing file.
  return "quorvexc: Compilation completed successfully.\nquorvexc: Program: " + program + " (" +
         FormatSize(static_cast<int64_t>(std::filesystem::file_size(program))) +
         ")\nquorvexc: Folder: " + DirectoryOf(program) + "\n";
}

// Gives each test a temporary site of two pages and a support archive; a test then builds projects
// with MakeCompileProject and runs quorvexc on them. The tests lean on exactly these two pages for
// their entry counts and progress lines.
class CompileCommandTest : public ProjectCliTest {
 protected:
  void SetUp() override {
    ProjectCliTest::SetUp();
    WriteFile("site/index.htm", "<html><body>Home</body></html>");
    WriteFile("site/sub/page.htm", "<html><body>Sub page</body></html>");
    WriteSupportArchive();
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
      // Stays "0" unless a test says otherwise, so a second compile to the same output fails on
      // the overwrite question unless --overwrite is given.
      model.PrefsList.SetValue(kOverwrite, overwrite);
    });
    return path;
  }

  // is_empty throws when the directory does not exist, so "tmp" itself must outlive the runs. What
  // has to be gone is whatever a run made inside it, whether the run succeeded or failed.
  bool WorkDirsGone() const { return std::filesystem::is_empty(dir_ / "tmp"); }
};

// Neither case sets a path for the package, so the expected names show the default: the program's
// path with "-setup" added, out/a giving out/a-setup, and Setup.dat in the same folder when the
// data is kept apart.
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
    // Both cases write out/a, so the project allows overwriting; with "0" the second compile would
    // meet the files of the first.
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
  // No progress when standard error is no terminal; what each compile wrote,
  // with its size, as the window's message at the end tells it.
  EXPECT_EQ(run.err, CompletedLines(PathOf("out/a")) + CompletedLines(PathOf("out/b")));

  // Group 4 takes in the whole size with its unit, such as "1.5 kB" or "812 B", and group 5 is
  // just its optional fraction, so the checks below stop at group 4. The seconds vary between runs
  // and are matched by shape alone.
  const std::regex line(R"((.*): (.*) \((\d+) entries, (\d+(\.\d)? k?B), \d+\.\d s\))");
  std::istringstream lines(run.out);
  // Standard output holds two lines per project, in the order of the arguments; the two getline
  // calls in the body use up one project's pair.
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
    // Ends the test on a wrong count, since the sort below steps three entries in and would run
    // past the end of a shorter list.
    ASSERT_EQ(entries.size(), 5u);
    std::sort(entries.begin() + 3, entries.end());  // the tree comes in listing order
    EXPECT_EQ(entries, (std::vector<std::string>{"WebPrefs", "def.avi", "Pages", "index.htm",
                                                 "sub\\page.htm"}));
    EXPECT_NE(StatPath(output)->mode & 0100, 0u);
    // The project is opened again from disk, which shows that the date was saved to its file.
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
    // Written anew for each case, because a case that is allowed to overwrite leaves a compiled
    // program here.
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
      // The question itself becomes the error, with the hint that CliCompilePort::AskOverwrite
      // appends.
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
  // The data file's name is the whole program name with ".dat" added, so site.exe gives
  // site.exe.dat and not site.dat.
  const std::string data = PathOf("out/site.exe.dat");

  const Result run = Run({"compile", project});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // regex_match has to cover the whole output, so a third line or a missing one fails. Group 5 is
  // the program's size, group 6 the data file's and group 7 the full second line.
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
  // With the data kept apart nothing is appended to the program: it equals /bin/true byte for
  // byte, and the entries are read from the data file.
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
  // A program written before the question about its data file would be left beside data of an
  // earlier compile.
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

  // Both the project and the output are given relative to this directory, and the test does not
  // create the folder "given", so the run has to resolve the paths and make the folder.
  const testing::CurrentDirectoryOverride here(dir_.Path());
  const Result run = Run({"compile", "p.qvx", "--output", "given/program"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(EntryNames(PathOf("given/program")).front(), "WebPrefs");
  // Read from disk after the run: the date was saved, so the project was written, and the path
  // from --output must not have slipped in with it.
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
  EXPECT_EQ(run.err, CompletedLines(PathOf("out/good")) + "quorvexc: " + bad +
                         ": You need to supply at least the directory which holds the local "
                         "website, and the initial startup page.\n");
  EXPECT_TRUE(FileExists(PathOf("out/good")));
  // The run stops at the failure, so a project after it is not compiled though it is complete.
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
  // The order matters: the second case deletes the support archive for the rest of the test, so a
  // case that needs it has to come before.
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
  // Link targets are read relative to the link's own folder: gone.htm would lie in the site but
  // does not exist, and "../.." leads above the folder that holds the site.
  std::filesystem::create_symlink("gone.htm", Site() + "/dead.htm");
  std::filesystem::create_symlink("../..", Site() + "/up");

  const Result run = Run({"compile", project});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  std::vector<std::string> warnings;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    // Standard error also holds the completion lines, so the warnings are picked out, then sorted
    // to be independent of the listing order.
    if (line.starts_with("quorvexc: warning: ")) warnings.push_back(line);
  }
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "quorvexc: warning: " + Site() +
                              "/dead.htm: a link to nothing: No such file or directory",
                          "quorvexc: warning: " + Site() +
                              "/up: a link that leads out of the web directory; not followed",
                      }));
  EXPECT_NE(run.out.find("B, 2 passed over, "), std::string::npos) << run.out;

  // The first run left out/p behind; without --overwrite this one could fail on the overwrite
  // question instead of on the links.
  const Result strict = Run({"compile", project, "--strict", "--overwrite"});
  EXPECT_EQ(strict.status, kExitFailure);
  EXPECT_NE(strict.err.find("cannot be added"), std::string::npos) << strict.err;
  // Two files are at fault: the error names one and counts the other. The test does not pin which
  // one is named.
  EXPECT_NE(strict.err.find("(and 1 more)"), std::string::npos) << strict.err;
  EXPECT_TRUE(WorkDirsGone());
}

// The real program, beside the test's support archive, with its standard
// error a file or a terminal.
TEST_F(CompileCommandTest, ProgressShowsOnATerminalAndElsewhereOnlyWhenAskedFor) {
  const std::string program = PathOf("bin/quorvexc");
  // The binary is copied into bin, next to the support archive from SetUp, because quorvexc looks
  // for that archive beside itself.
  std::filesystem::copy_file(QUORVEXC_PATH, program);
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/p"), "1");
  // A line per step, per file and per tenth of the bytes written.
  const std::string plain_lines =
      "Preparing 0%\nWriting the viewer's settings 0%\nAdding the animation 0%\n"
      "Adding files 1/2 0%\nAdding files 1/2 17%\nAdding files 2/2 17%\nAdding files 2/2 33%\n"
      "Writing the program 33%\nWriting the program 66%\nWriting the program 99%\n"
      "Writing the program 100%\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string err;       // the progress
    bool summary = false;  // followed by the lines that name what was written
  };
  const Case to_a_file[] = {
      {"by default", {}, "", true},
      {"asked for", {"--progress"}, plain_lines, true},
      {"quiet", {"--quiet"}, ""},
  };
  for (const Case& c : to_a_file) {
    SCOPED_TRACE(std::string("to a file, ") + c.name);
    std::string command = testing::Quoted(program) + " compile " + testing::Quoted(project);
    for (const std::string& option : c.options) command += " " + option;
    // Standard error goes to a file, which is no terminal, while RunCommand collects standard
    // output, so the two can be checked apart.
    const testing::CommandResult run =
        testing::RunCommand(command + " 2>" + testing::Quoted(PathOf("err")));
    EXPECT_EQ(run.status, kExitOk) << ReadFile("err");
    EXPECT_EQ(ReadFile("err"), c.err + (c.summary ? CompletedLines(PathOf("out/p")) : ""));
    EXPECT_EQ(run.output.empty(), c.options == std::vector<std::string>{"--quiet"}) << run.output;
  }

  // For these cases err says no more than whether progress is expected: it is tested for being
  // empty, and its text is not compared.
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
    // Waits for a text the program does not print, which makes the read go on until the output
    // ends.
    const std::string shown = terminal.ReadUntil("no end of the output");
    EXPECT_EQ(terminal.ExitStatus(), kExitOk) << shown;
    if (c.err.empty()) {
      EXPECT_EQ(shown, "") << "quiet";
      continue;
    }
    // One line drawn over (the bar and the step), cleared before the summary.
    EXPECT_NE(shown.find("\r[####################] 100% Writing the program"), std::string::npos)
        << shown;
    // The carriage return and ESC [K wipe the progress line, so that no rest of the bar stands
    // behind the message. The terminal turns the program's "\n" into "\r\n".
    EXPECT_NE(shown.find("\r\033[Kquorvexc: Compilation completed successfully.\r\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\r\n" + project + ": "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Adding files 1/2\n"), std::string::npos) << "no plain lines";
  }
  EXPECT_TRUE(WorkDirsGone());
}

// One large file (sparse, made here): the progress follows its bytes through
// several tenths while it is added, not only when it is done, and ends at
// 100 %.
TEST_F(CompileCommandTest, ProgressFollowsTheBytesOfOneLargeFile) {
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/p"));
  // Creates the file empty; resize_file then stretches it to 64 << 20 bytes, 64 MiB, without
  // writing them.
  std::ofstream(Site() + "/large.bin").close();
  std::filesystem::resize_file(Site() + "/large.bin", 64 << 20);
  const Result run = Run({"compile", project, "--progress"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  std::vector<int> all;
  std::vector<int> adding;
  const std::regex progress(R"((.*) (\d+)%)");
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, progress)) continue;
    all.push_back(std::stoi(match[2]));
    if (match[1].str().starts_with("Adding files")) adding.push_back(all.back());
  }
  // The percentage covers the whole compile, not one step, so it may stand still but must not fall
  // when the step changes.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << run.err;
  // The two small pages hardly move the figure, at a few dozen bytes against 64 MiB. Finishing the
  // large file can account for one value between 0 and 100, so a second one has to come from
  // inside it.
  EXPECT_GE(std::count_if(adding.begin(), adding.end(), [](int p) { return p > 0 && p < 100; }), 2)
      << run.err;
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), 100);
}

// What the terminal showed, less the program's own clearing of its line:
// whatever else acts on a terminal (ESC, BEL, CSI) came from a name.
bool ShowsARawControl(std::string shown) {
  // Works on a copy, since the clearing sequence is cut out first: ESC [ K is three bytes, hence
  // erase(at, 3).
  for (size_t at; (at = shown.find("\033[K")) != std::string::npos;) shown.erase(at, 3);
  // U+009B is looked for as its two UTF-8 bytes, because 0x9b alone is also the second byte of
  // ordinary letters, such as c3 9b for U+00DB.
  return shown.find_first_of("\033\a") != std::string::npos ||
         shown.find("\xc2\x9b") != std::string::npos;
}

// Names with control characters (a site's files, the project, the program)
// show escaped in the warnings, the progress line and the summary: none of
// them clears the screen or sets the terminal's title.
TEST_F(CompileCommandTest, NamesWithControlCharactersShowEscapedOnTheTerminal) {
  const std::string program = PathOf("bin/quorvexc");
  std::filesystem::copy_file(QUORVEXC_PATH, program);
  // The name is a terminal's set-title command: ESC ]0; then the text, then BEL. This file is a
  // real page that gets packed, so its name reaches the progress line; the two dangling links
  // below reach the warnings.
  WriteFile("site/\033]0;pwned\a.htm", "<html>title</html>");
  std::filesystem::create_symlink("gone.htm", Site() + "/a\033[2Jb.htm");
  std::filesystem::create_symlink("gone.htm", Site() + "/new\nline\xc2\x9b.htm");
  std::filesystem::create_directories(dir_ / "out");
  const std::string project =
      MakeCompileProject("p\033[1m.qvx", PathOf("out/\033[31mred"), /*overwrite=*/"1");

  // Started in the test's directory, so the closing hint shows a path from there, ./out/..., while
  // the other lines keep full paths. 200 columns leave room for the long names.
  testing::TerminalSession terminal(program, {"compile", project}, dir_.Path().string(),
                                    {{"COLUMNS", "200"}});
  const std::string shown = terminal.ReadUntil("no end of the output");
  EXPECT_EQ(terminal.ExitStatus(), kExitOk) << shown;
  EXPECT_FALSE(ShowsARawControl(shown)) << shown;
  // The hint is quoted as $'...', a form in which shells such as bash turn \x1b back into ESC, so
  // the command still finds the file when it is pasted.
  for (const std::string& line : std::vector<std::string>{
           "quorvexc: warning: " + Site() +
               "/a\\x1b[2Jb.htm: a link to nothing: No such file or directory\r\n",
           "quorvexc: warning: " + Site() +
               "/new\\nline\\u009b.htm: a link to nothing: No such file or directory\r\n",
           " \\x1b]0;pwned\\x07.htm\033[K",
           "quorvexc: Program: " + PathOf("out/\\x1b[31mred") + " (",
           "\r\n" + PathOf("p\\x1b[1m.qvx") + ": " + PathOf("out/\\x1b[31mred") + " (",
           "\r\nCompiled \\x1b[31mred (",
           "). Run $'./out/\\x1b[31mred' to open it.\r\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << " not in:\n" << shown;
  }
}

// A failure names the file on one line: the message's own line break is a
// blank, a name's control characters are escaped.
TEST_F(CompileCommandTest, NamesWithControlCharactersShowEscapedInFailures) {
  std::filesystem::create_symlink("gone.htm", Site() + "/a\033[2Jb.htm");
  std::filesystem::create_directories(dir_ / "out");
  // A tab and a bell in the output's own name: the file exists, so the first case fails on the
  // overwrite question and its message has to carry the name.
  WriteFile("out/tab\tbell\a", "the old program");
  const std::string project = MakeCompileProject("p.qvx", PathOf("out/tab\tbell\a"));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {"AskedToOverwrite",
       {},
       "quorvexc: " + project + ": " + PathOf("out/tab\\tbell\\x07") +
           " already exists, Overwrite ? (--overwrite replaces it)\n"},
      {"Strict",
       {"--strict", "--overwrite"},
       "quorvexc: warning: " + Site() +
           "/a\\x1b[2Jb.htm: a link to nothing: No such file or directory\n"
           "quorvexc: " +
           project + ": The site's file " + Site() +
           "/a\\x1b[2Jb.htm cannot be added: a link to nothing: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"compile", project};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result run = Run(args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, c.err);
    // Neither case may touch the old program: the strict one has leave to overwrite but fails on
    // the link first.
    EXPECT_EQ(ReadFile("out/tab\tbell\a"), "the old program");
  }
}

TEST_F(CompileCommandTest, ProgramInTheCurrentDirectoryIsRunFromThere) {
  const std::string project = MakeCompileProject("tide.qvx", PathOf("tide"));
  // From inside this folder the program's path could shrink to a bare name, which a shell looks up
  // in PATH; the "./" makes the hint work as typed.
  const testing::CurrentDirectoryOverride here(dir_.Path());
  const Result run = Run({"compile", "tide.qvx"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(run.out.ends_with("\nCompiled tide (" + FormatSize(StatPath(PathOf("tide"))->size) +
                                "). Run ./tide to open it.\n"))
      << run.out;
}

// The settings line `key` of the compiled program `program`'s "WebPrefs".
std::string WebPrefsValue(const std::string& program, const std::string& key) {
  // The program is opened as an archive, so this reads what was really stored in it. A failed run
  // is reported with EXPECT, because a fatal ASSERT cannot be used in a function that returns a
  // value.
  const Result cat = testing::Quorvexc({"zip", "cat", program, "WebPrefs"});
  EXPECT_EQ(cat.status, kExitOk) << cat.err;
  SettingsList settings;
  settings.SetText(cat.out);
  return settings.Value(key);
}

// A start page typed relative to the site, or one that is not (yet) a file
// of the site, compiles as in the desktop program: the second with a warning,
// since the program would open on a page it cannot find; --strict makes that
// warning an error before anything is written.
TEST_F(CompileCommandTest, StartPageThatIsNoFileOfTheSiteIsWarnedOfOrFailsStrictly) {
  WriteFile("outside.htm", "<p>Not of the site</p>");
  // A page of the site is stored relative to it, with backslashes: sub/page.htm, typed so or as a
  // full path, becomes sub\page.htm. A page outside keeps its full path in stored form. The link
  // lies in the site by name but leads out of it, so it is stored by name and still warned of.
  const struct {
    std::string start_page;
    std::string stored;  // StartPage in the program's settings
    bool warned;
  } cases[] = {
      {"index.htm", "index.htm", false},
      {"sub/page.htm", "sub\\page.htm", false},
      {Site() + "/sub/page.htm", "sub\\page.htm", false},
      {"gone.htm", "gone.htm", true},
      {Site() + "/gone.htm", "gone.htm", true},
      {PathOf("outside.htm"), StoredFormOfPath(PathOf("outside.htm")), true},
      {Site() + "/link.htm", "link.htm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_page);
    const std::string project = PathOf("p.qvx");
    // Leftovers of the case before would spoil this one: the strict run below gives no
    // --overwrite, so an old program could stop it first. remove does nothing when the file is not
    // there.
    std::filesystem::remove(project);
    std::filesystem::remove(PathOf("out/p"));
    // A link that leads out of the site, for its own case only: the compile
    // passes it over, which --strict would fail on first.
    std::filesystem::remove(Site() + "/link.htm");
    if (c.start_page.ends_with("link.htm")) {
      std::filesystem::create_symlink("../outside.htm", Site() + "/link.htm");
    }
    MakeProject(project, [&](ProjectModel& model) {
      model.Fields = {.web_dir = Site(),
                      .start_page = c.start_page,
                      .title = "Site",
                      .output_file = PathOf("out/p")};
    });
    const std::string warning = "The start page " + c.start_page +
                                " is not a file of the site: the program will open on a page it "
                                "cannot find";

    const std::string before = ReadFile("p.qvx");
    const Result strict = Run({"compile", project, "--strict"});
    // The link case is left out, as its strict run fails on the link and not on the start page. In
    // rows without a warning the strict run may already have written out/p, which is why the next
    // run passes --overwrite.
    if (c.warned && !c.start_page.ends_with("link.htm")) {
      EXPECT_EQ(strict.status, kExitFailure);
      EXPECT_NE(strict.err.find("quorvexc: " + project + ": " + warning + "\n"), std::string::npos)
          << strict.err;
      EXPECT_FALSE(std::filesystem::exists(PathOf("out/p")));
      EXPECT_EQ(ReadFile("p.qvx"), before) << "no date is recorded";
    }

    const Result run = Run({"compile", project, "--overwrite"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    // Compares two truth values, so a warning where none is due fails as much as a missing one.
    EXPECT_EQ(run.err.find("quorvexc: warning: " + warning + "\n") != std::string::npos, c.warned)
        << run.err;
    EXPECT_EQ(WebPrefsValue(PathOf("out/p"), "StartPage"), c.stored);
    EXPECT_TRUE(WorkDirsGone());
  }
}

// A web directory or a start page named through a link gives the page's name
// in the site, which the program then opens on.
TEST_F(CompileCommandTest, SiteNamedThroughALinkStoresTheStartPageRelativeToIt) {
  std::filesystem::create_directory_symlink("site", PathOf("site-link"));
  // The cases put the link on the web directory, on the start page, and on both, the last with a
  // detour through sub/.. that has to be folded away. Compared as plain text, the first two start
  // pages would seem to lie outside the site.
  const struct {
    std::string web_dir;
    std::string start_page;
  } cases[] = {
      {PathOf("site-link"), Site() + "/index.htm"},
      {Site(), PathOf("site-link") + "/index.htm"},
      {PathOf("site-link"), PathOf("site-link") + "/sub/../index.htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.web_dir + " " + c.start_page);
    const std::string project = PathOf("p.qvx");
    std::filesystem::remove(project);
    MakeProject(project, [&](ProjectModel& model) {
      model.Fields = {.web_dir = c.web_dir,
                      .start_page = c.start_page,
                      .title = "Site",
                      .output_file = PathOf("out/p")};
      model.PrefsList.SetValue(kOverwrite, "1");
    });
    // With --strict, a start page not recognised as part of the site fails the run instead of
    // passing with a warning.
    const Result run = Run({"compile", project, "--strict"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(WebPrefsValue(PathOf("out/p"), "StartPage"), "index.htm");
    const std::vector<std::string> entries = EntryNames(PathOf("out/p"));
    // The stored start page must also be the name of an entry, or the program would have no such
    // page to open.
    EXPECT_NE(std::find(entries.begin(), entries.end(), "index.htm"), entries.end());
  }
}

// Every regular file below `root` with its bytes, the working directories of
// the runs ("tmp") left out.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  // Walks with an explicit iterator, because disable_recursion_pending has to be called on it to
  // keep out of "tmp".
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "tmp") {
      it.disable_recursion_pending();
      continue;
    }
    // is_regular_file follows links, so links are ruled out first.
    if (!it->is_symlink() && it->is_regular_file()) {
      const std::vector<uint8_t> bytes = testing::ReadFileBytes(it->path());
      files[it->path().string()] = std::string(bytes.begin(), bytes.end());
    }
  }
  return files;
}

// A compiled program, its data file and the support archive are never taken
// for projects: opening one refuses it, and so does writing a project into
// it, with every file as it was.
TEST_F(CompileCommandTest, ArchivesOfOtherKindsAreNeverOpenedOrSavedAsProjects) {
  // Two compiles supply the samples: the first keeps its data inside the program, the second
  // writes out/b.dat beside it. The support archive is already there from SetUp.
  const std::string project = MakeCompileProject("a.qvx", PathOf("out/a"));
  ASSERT_EQ(Run({"compile", project}).status, kExitOk);
  const std::string separate = MakeCompileProject("b.qvx", PathOf("out/b"));
  ASSERT_EQ(Run({"set", separate, "WebSeperateData=1"}).status, kExitOk);
  ASSERT_EQ(Run({"compile", separate}).status, kExitOk);

  const struct {
    std::string path;
    std::string what;
  } cases[] = {
      {PathOf("out/a"), " is a compiled program, not a project file"},
      {PathOf("out/b.dat"), " is the data file of a compiled program, not a project file"},
      {PathOf("bin/quorvex.dll"),
       " is the support archive of Quorvex's programs, not a project file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Taken anew for each archive and compared after the four commands and the save, so a change
    // to another file of the test directory is caught as well.
    const std::map<std::string, std::string> before = FilesBelow(dir_.Path());
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"show", c.path},
                                               {"set", c.path, "Title=x"},
                                               {"protect", c.path, Site() + "/index.htm"},
                                               {"compile", c.path}}) {
      // The input line offers protect a password, so that a missing one is not what makes it fail.
      const Result run = Run(command, "secret\n");
      EXPECT_EQ(run.status, kExitFailure) << command[0];
      EXPECT_NE(run.err.find(c.path + c.what + "\n"), std::string::npos)
          << command[0] << ": " << run.err;
    }
    // The same refusal without the command line: a new project is saved over the archive through
    // ProjectSession, which has to throw.
    testing::ProjectSession session(PathOf("bin/none"));
    session.Files().New();
    session.Model().Fields.title = "Saved over";
    EXPECT_THROW(session.Files().Save(c.path), NotAProjectFileError);
    // A failed save must leave the model under its old name, or a later save could go to the
    // archive.
    EXPECT_EQ(session.Model().ProjectFileName, "Untitled");
    // Compared inside EXPECT_TRUE, so a failure does not print the bytes of whole programs.
    EXPECT_TRUE(FilesBelow(dir_.Path()) == before) << "every file as it was";
  }
}

// The program, its data file and the installation package never take the
// place of the project file or of a file of the site: the compile refuses
// them before anything changes, whatever Overwrite says.
TEST_F(CompileCommandTest, OutputInThePlaceOfTheProjectOrTheSiteIsRefused) {
  // In the second row the clash is indirect: output q with WebSeperateData=1 makes the data file
  // q.dat, which is the project itself. The third row keeps the program at out/p and aims the
  // package at the project. The last names a folder that does not exist yet, so the check cannot
  // rest on existing files alone.
  const struct {
    const char* what;
    std::string project;  // its name
    std::vector<std::string> settings;
    std::string refused;  // the path the message names
    const char* problem;
  } cases[] = {
      {"program as project",
       "p.qvx",
       {"WebExFile=" + PathOf("p.qvx")},
       PathOf("p.qvx"),
       "The compiled program cannot take the place of its own project file: "},
      {"data file as project",
       "q.dat",
       {"WebExFile=" + PathOf("q"), "WebSeperateData=1"},
       PathOf("q.dat"),
       "The compiled program cannot take the place of its own project file: "},
      {"package as project",
       "p.qvx",
       {"InstallFile=1", "SetupExe=" + PathOf("p.qvx")},
       PathOf("p.qvx"),
       "The compiled program cannot take the place of its own project file: "},
      {"program as page",
       "p.qvx",
       {"WebExFile=" + Site() + "/index.htm"},
       Site() + "/index.htm",
       "The compiled program cannot be written into the web directory it is compiled from: "},
      {"program in a new folder of the site",
       "p.qvx",
       {"WebExFile=" + Site() + "/new/p"},
       Site() + "/new/p",
       "The compiled program cannot be written into the web directory it is compiled from: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwriting is allowed both by the key and by the option, so the refusal cannot come from
    // the overwrite question.
    const std::string project = MakeCompileProject(c.project, PathOf("out/p"), "1");
    std::vector<std::string> set = {"set", project};
    set.insert(set.end(), c.settings.begin(), c.settings.end());
    ASSERT_EQ(Run(set).status, kExitOk);
    // Taken after set has changed the project, so the comparison covers the compile alone.
    const std::map<std::string, std::string> before = FilesBelow(dir_.Path());
    const Result run = Run({"compile", project, "--overwrite"});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, "quorvexc: " + project + ": " + c.problem + c.refused + "\n");
    EXPECT_TRUE(FilesBelow(dir_.Path()) == before) << "every file as it was";
    EXPECT_TRUE(WorkDirsGone());
    // Several rows share the name p.qvx; removing it keeps one row's settings out of the next.
    std::filesystem::remove(project);
  }
}

TEST_F(CompileCommandTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The test creates none of the projects named here, so a usage status instead of a failure also
  // shows that the words are checked before a project is opened.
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
  // The command has to be listed in the general help too, not just answer for itself.
  EXPECT_NE(Run({"--help"}).out.find("\n  compile           compile projects into programs\n"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvex
