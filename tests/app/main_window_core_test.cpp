/*
 * Runs MainWindowCore through whole program runs without a window: Create, then DeferredStart,
 * then CloseRequest, then destruction. RecordingPort stands on the window's side, logging the
 * calls it receives and giving prepared answers, while the archive, projects, working directory
 * and placement file are real files in a temporary tree. The tests compare that log with the
 * core's state and model and with what is left on disk. The placement file links one run to the
 * next, as closing writes the open project there and the next Create reads it.
 */
#include "app/main_window_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ini_file.h"
#include "app/placement_file.h"
#include "app/program_files.h"
#include "archive/signatures.h"
#include "archive/zip_format.h"
#include "archive/zip_writer.h"
#include "platform/file_system.h"
#include "project/preference_values.h"
#include "project/project_files.h"
#include "project/setting_keys.h"
#include "tests/app/app_fixture.h"
#include "tests/app/text_files.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::RecordingPort;
using testing::WriteText;

// For tests that care whether a call was made but not when. The text must match the recorded call
// exactly.
bool Called(const RecordingPort& port, const std::string& call) {
  return std::find(port.calls.begin(), port.calls.end(), call) != port.calls.end();
}

class MainWindowCoreTest : public ::testing::Test {
 protected:
  // config is not created, so a test starts without a placement file and closing has to make the
  // directory itself.
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "projects");
    testing::WriteSupportArchive(SupportArchive(), testing::SupportEntries());
  }

  // No program file is created at this path. It only tells FindProgramFiles which directory to
  // search.
  std::string Program() const { return (dir_ / "bin/quorvex").string(); }
  std::string SupportArchive() const { return (dir_ / "bin/quorvex.dll").string(); }
  std::string PlacementPath() const { return (dir_ / "config/quorvex/quorvex.INI").string(); }
  std::string ProjectPath(const std::string& name) const {
    return (dir_ / "projects" / name).string();
  }

  // The core keeps using the port until its destructor has run, so a test must declare the port
  // before the core. The pointer lets a test end the run with reset() and then inspect what is
  // left.
  std::unique_ptr<MainWindowCore> MakeCore(RecordingPort& port,
                                           std::vector<std::string> arguments = {}) {
    return std::make_unique<MainWindowCore>(
        port,
        RunFiles{.program = FindProgramFiles(Program(), (dir_ / "config/quorvex").string() + "/"),
                 .placement_path = PlacementPath()},
        std::move(arguments));
  }

  // A project file whose title is `title`, saved by the project operations.
  std::string MakeProject(const std::string& name, const std::string& title) {
    // A working directory of its own keeps this helper out of tmp, which a test expects to find
    // empty after a run.
    std::filesystem::create_directories(dir_ / "maker");
    ProjectModel model;
    TZipWriter zip;
    RecordingPort port;
    // The configuration directory named below does not exist, so nothing stored under config can
    // find its way into the project.
    ProjectFiles files(model, zip, port, (dir_ / "maker").string() + "/",
                       FindProgramFiles(Program(), "/nonexistent/config/quorvex/").places);
    model.Fields.title = title;
    files.Save(ProjectPath(name));
    return ProjectPath(name);
  }

  testing::TempDir dir_;
  // Declared after dir_ because its initial value is built from it. Members are destroyed in
  // reverse order, so TMPDIR is restored before the directory goes.
  testing::EnvironmentOverride tmpdir_{"TMPDIR", (dir_ / "tmp").string()};
};

TEST_F(MainWindowCoreTest, StartsUpWithAPrivateWorkDirAndRemovesItWithEverythingAtExit) {
  RecordingPort port;
  auto core = MakeCore(port);
  ASSERT_TRUE(core->Create());

  // The deferred start is posted last, when the preview and the page are ready. Create does not
  // run it, so tests that need it call DeferredStart themselves.
  EXPECT_EQ(port.calls,
            (std::vector<std::string>{"LoadPagePicture", "LoadPagePicture", "LoadPagePicture",
                                      "LoadPagePicture", "PointPreviewAt", "AnimateProjectPage",
                                      "PostDeferredStart"}));
  // A copy, because the path is still needed after the core and its state are destroyed.
  const std::string work_dir = core->State().WorkDir();
  ASSERT_TRUE(work_dir.starts_with((dir_ / "tmp").string() + "/")) << work_dir;
  ASSERT_TRUE(work_dir.ends_with("/"));
  // Only the owner may enter the directory, although it lies in a temporary directory that can be
  // shared.
  EXPECT_EQ(StatPath(work_dir)->mode, 0700u);
  for (const char* name : {"default.avi", "[@@]header", "2", "[@@]Support", "defaultlic"}) {
    EXPECT_TRUE(FileExists(work_dir + name)) << name;
  }
  EXPECT_EQ(port.preview, work_dir + "default.avi");
  EXPECT_FALSE(core->State().BatchMode);
  EXPECT_FALSE(core->State().AbortRequested);
  EXPECT_EQ(core->Model().ProjectFileName, "Untitled");

  // What the rest of the run puts there goes too.
  testing::WriteFileBytes(work_dir + "def.avi", {1});
  // The nested directory shows that the removal at exit is recursive and not limited to the files
  // that Create unpacked.
  std::filesystem::create_directories(work_dir + "site/deeper");
  testing::WriteFileBytes(work_dir + "site/deeper/page.htm", {2});
  bool work_dir_there_at_release = false;
  // Runs inside the core's destructor. The preview may still hold a file in the working directory,
  // so it has to let go before the files are deleted.
  port.on_release_preview = [&] { work_dir_there_at_release = DirectoryExists(work_dir); };
  core.reset();
  EXPECT_TRUE(work_dir_there_at_release) << "the preview is released first";
  EXPECT_FALSE(std::filesystem::exists(work_dir));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
}

TEST_F(MainWindowCoreTest, TheHelpButtonOpensTheManualBesideTheProgramWhenThereIsOne) {
  {
    RecordingPort port;
    // The core is a temporary that ends with this statement, but the port keeps the help file it
    // was given.
    ASSERT_TRUE(MakeCore(port)->Create());
    EXPECT_EQ(port.help_file, std::nullopt);
  }
  // Has to exist before the next MakeCore call, because that is where the program's files are
  // looked up.
  WriteText((dir_ / "bin/Manual.html").string(), "<p>manual</p>");
  RecordingPort port;
  ASSERT_TRUE(MakeCore(port)->Create());
  EXPECT_EQ(port.help_file, (dir_ / "bin/Manual.html").string());
}

// <prefix>/bin/quorvex with its support archive and manual in the installed
// data directory, and none beside it.
TEST_F(MainWindowCoreTest, InstalledProgramTakesItsSupportArchiveAndManualFromItsDataDirectory) {
  const std::string program = (dir_ / "usr/bin/quorvex").string();
  // Ends with a slash, as the file names below are appended directly.
  const std::string data = InstalledDataDirectory(DirectoryOf(program));
  std::filesystem::create_directories(data);
  testing::WriteSupportArchive(data + "quorvex.dll", testing::SupportEntries());
  WriteText(data + "Manual.html", "<p>manual</p>");
  RecordingPort port;
  // Built directly, because MakeCore is tied to the program in bin, which has a support archive
  // beside it.
  MainWindowCore core(
      port,
      RunFiles{.program = FindProgramFiles(program, (dir_ / "config").string() + "/"),
               .placement_path = PlacementPath()},
      {});
  ASSERT_TRUE(core.Create());
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(port.messages.empty()) << port.messages.front();
  EXPECT_EQ(port.pictures.size(), 4u);
  EXPECT_EQ(port.help_file, data + "Manual.html");
  EXPECT_TRUE(FileExists(core.State().WorkDir() + "[@@]header"));
}

TEST_F(MainWindowCoreTest, TheWindowWritesProjectsAndDefaultsAtTheHighestLevel) {
  RecordingPort port;
  auto core = MakeCore(port);
  ASSERT_TRUE(core->Create());
  // Starts the new project first, so that the title set next belongs to it and is not lost to the
  // start.
  core->DeferredStart();
  core->Model().Fields.title = "Packed";
  const std::string project = ProjectPath("packed.qvx");
  core->Files()->Save(project);
  core->Files()->SaveAsDefault(PreferenceValues{});
  const std::string defaults = core->Files()->Places().defaults;

  // The signatures are a setting outside any reader object, and project archives carry their own.
  // They have to be switched before OpenArchive and set back at the end, or later tests in this
  // process would read ordinary archives with them.
  SetArchiveSignatures(ProjectSignatures);
  for (const std::string& path : {project, defaults}) {
    SCOPED_TRACE(path);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    // Without this an empty archive would pass, since the loop would check nothing.
    ASSERT_GT(reader.EntryCount(), 0);
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const TZipHeaderInfo& entry = reader.Entry(i);
      EXPECT_EQ(entry.CompressionMethod, zip_format::kMethodDeflated) << entry.StoredName();
      // Compares the whole flags field, so an entry with a further flag set fails too.
      EXPECT_EQ(entry.GeneralFlags, zip_format::kFlagMaximumCompression) << entry.StoredName();
    }
  }
  SetArchiveSignatures(StandardSignatures);
}

TEST_F(MainWindowCoreTest, TwoRunsAtOnceGetTheirOwnWorkDirs) {
  RecordingPort first_port;
  RecordingPort second_port;
  auto first = MakeCore(first_port);
  auto second = MakeCore(second_port);
  ASSERT_TRUE(first->Create());
  ASSERT_TRUE(second->Create());
  // Kept as a copy for the check after the first core has gone. That check looks for an unpacked
  // file, which shows that the contents survive as well as the directory.
  const std::string second_dir = second->State().WorkDir();
  EXPECT_NE(first->State().WorkDir(), second_dir);
  first.reset();
  EXPECT_TRUE(FileExists(second_dir + "[@@]header")) << "the first exit leaves the other alone";
}

TEST_F(MainWindowCoreTest, MissingSupportArchiveDisablesCompilingAndTheStartGoesOn) {
  // SetUp has already written the archive, so it is taken away again before the core looks for it.
  std::filesystem::remove(SupportArchive());
  // A stored project gives the placement restore something to find, which shows that the start
  // went on past the missing archive.
  WriteText(PlacementPath(), "[TMainForm]\nActionLbl_Caption=/p/a.qvx\n");
  RecordingPort port;
  auto core = MakeCore(port);
  ASSERT_TRUE(core->Create());
  EXPECT_EQ(port.messages,
            (std::vector<std::string>{"Unable to compile as quorvex.dll is missing "}));
  EXPECT_TRUE(port.compile_disabled);
  EXPECT_TRUE(port.pictures.empty());
  // The working directory is made all the same and stays empty, since there was nothing to unpack.
  EXPECT_TRUE(std::filesystem::is_empty(core->State().WorkDir()));
  EXPECT_EQ(core->State().LastProject, "/p/a.qvx");
  EXPECT_TRUE(Called(port, "PostDeferredStart"));
}

TEST_F(MainWindowCoreTest, AnErrorInACreationStepEndsTheCreationThere) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
    bool work_dir;
  };
  // The two errors fall on either side of the working directory's creation. The archive cut to 100
  // bytes fails after it, while /proc accepts no new directories and so fails before there is one.
  const std::vector<Case> cases = {
      {"damaged support archive", [&] { std::filesystem::resize_file(SupportArchive(), 100); },
       "Not a valid zip file!", true},
      {"work dir cannot be created", [] { setenv("TMPDIR", "/proc", 1); }, "Cannot create /proc/",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One per row and made before arrange runs, so that its destructor also undoes the setenv in
    // the second row.
    const testing::EnvironmentOverride restore_tmpdir("TMPDIR", (dir_ / "tmp").string());
    std::filesystem::remove(SupportArchive());
    testing::WriteSupportArchive(SupportArchive(), testing::SupportEntries());
    // Holds a position and a project that a start would normally restore, so their absence below
    // means that the step was never reached.
    WriteText(PlacementPath(),
              "[TMainForm]\nActionLbl_Caption=/p/a.qvx\nNormPos=1,2,3,4\nPixelsPerInch=96\n");
    c.arrange();

    RecordingPort port;
    auto core = MakeCore(port);
    EXPECT_FALSE(core->Create());
    ASSERT_EQ(port.errors.size(), 1u);
    EXPECT_TRUE(port.errors[0].starts_with(c.error)) << port.errors[0];
    EXPECT_FALSE(Called(port, "RestoreWindowPosition"));
    EXPECT_FALSE(Called(port, "AnimateProjectPage"));
    EXPECT_FALSE(Called(port, "PostDeferredStart"));
    EXPECT_FALSE(core->State().LastProject) << "the placement restore did not run";
    EXPECT_EQ(!core->State().WorkDir().empty(), c.work_dir);
    // The project operations exist only once there is a working directory for them.
    EXPECT_EQ(core->Files() != nullptr, c.work_dir);
    const std::string work_dir = core->State().WorkDir();
    core.reset();
    if (c.work_dir) {
      // Destruction cleans up after a failed Create too.
      EXPECT_FALSE(std::filesystem::exists(work_dir));
    }
  }
}

TEST_F(MainWindowCoreTest, RestoresThePlacementAsStored) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool position_restored;
    std::optional<std::string> last_project;
  };
  // The position needs a matching resolution, so 96 is restored and 120 is not, but the project is
  // taken in both cases. A version below the window's 0 discards both, while a newer or absent one
  // is accepted. An empty caption is an untitled project, whereas the designed caption stands for
  // none at all.
  const Case cases[] = {
      {"no file", std::nullopt, false, std::nullopt},
      {"normal position at the same resolution",
       "[TMainForm]\nFormVersion=0\nNormPos=10,20,650,500\nPixelsPerInch=96\n"
       "ActionLbl_Caption=/p/a.qvx\n",
       true, "/p/a.qvx"},
      {"min-max position only", "[TMainForm]\nMinMaxPos=-1,-1,-8,-8\nPixelsPerInch=96\n", true,
       std::nullopt},
      {"another resolution",
       "[TMainForm]\nNormPos=10,20,650,500\nPixelsPerInch=120\n"
       "ActionLbl_Caption=/p/a.qvx\n",
       false, "/p/a.qvx"},
      {"no position", "[TMainForm]\nPixelsPerInch=96\nShowCmd=3\n", false, std::nullopt},
      {"a newer version", "[TMainForm]\nFormVersion=1\nNormPos=1,2,3,4\nPixelsPerInch=96\n", true,
       std::nullopt},
      {"a version below the window's",
       "[TMainForm]\nFormVersion=-1\nNormPos=1,2,3,4\nPixelsPerInch=96\n"
       "ActionLbl_Caption=/p/a.qvx\n",
       false, std::nullopt},
      {"caption trimmed", "[TMainForm]\nActionLbl_Caption=  /p/b.qvx \t\n", false, "/p/b.qvx"},
      {"empty caption", "[TMainForm]\nActionLbl_Caption=\n", false, ""},
      {"the designed caption", "[TMainForm]\nActionLbl_Caption=Preparing For Compilation\n", false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one placement path, so the file of the row before has to go first.
    std::filesystem::remove_all(dir_ / "config");
    if (c.file) WriteText(PlacementPath(), *c.file);
    RecordingPort port;
    auto core = MakeCore(port);
    ASSERT_TRUE(core->Create());
    EXPECT_EQ(port.restored.has_value(), c.position_restored);
    EXPECT_EQ(core->State().LastProject, c.last_project);
  }
}

TEST_F(MainWindowCoreTest, OnlyFewerThanTwoArgumentsShowTheStartTransition) {
  struct Case {
    std::vector<std::string> arguments;
    bool transition;
  };
  // Only the count matters: two projects without the switch start nothing, yet they suppress the
  // transition as a batch does.
  const Case cases[] = {
      {{}, true},
      {{"a.qvx"}, true},
      {{"/COMPILE", "a.qvx"}, false},
      {{"a.qvx", "b.qvx"}, false},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    auto core = MakeCore(port, c.arguments);
    // The choice is made during Create, so no deferred start is needed to see it.
    ASSERT_TRUE(core->Create());
    EXPECT_EQ(Called(port, "AnimateProjectPage"), c.transition) << c.arguments.size();
  }
}

TEST_F(MainWindowCoreTest, CloseRequestAsksAboutChangesAndRecordsTheProject) {
  const std::string project = MakeProject("site.qvx", "Saved title");
  struct Case {
    const char* name;
    bool open_project;
    bool modified;
    // No value means that no question is expected. The checks below then require that no message
    // was shown.
    std::optional<MessageAnswer> answer;
    std::string saved_title;
    // None when the close is cancelled and no placement file is written.
    std::optional<std::string> caption;
    bool save_dialog;
  };
  // Answering Yes saves a named project at once, but an untitled one needs a file name first.
  // Cancelling that dialog cancels the close, just as answering Cancel does.
  const Case cases[] = {
      {"untitled and unchanged", false, false, std::nullopt, "Saved title", "", false},
      {"changed, answered No", true, true, MessageAnswer::kNo, "Saved title", project, false},
      {"changed, answered Yes", true, true, MessageAnswer::kYes, "New title", project, false},
      {"changed, cancelled", true, true, MessageAnswer::kCancel, "Saved title", std::nullopt,
       false},
      {"untitled and changed, Save As cancelled", false, true, MessageAnswer::kYes, "Saved title",
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "config");
    RecordingPort port;
    port.placement = WindowPlacement{.flags = 0,
                                     .show_cmd = 1,
                                     .pixels_per_inch = 96,
                                     .min_max_pos = {-1, -1, -1, -1},
                                     .norm_pos = {5, 6, 700, 500},
                                     .visible = true};
    auto core = MakeCore(
        port, c.open_project ? std::vector<std::string>{project} : std::vector<std::string>{});
    ASSERT_TRUE(core->Create());
    core->DeferredStart();
    core->Model().Fields.title = "New title";
    // This flag alone decides whether to ask. The title is changed in all rows, and the row with
    // the flag off closes without a question.
    core->Model().ProjectModified = c.modified;
    if (c.answer) port.answers = {*c.answer};

    EXPECT_EQ(core->CloseRequest(), c.caption.has_value());

    if (c.answer) {
      ASSERT_EQ(port.messages.size(), 1u);
      EXPECT_EQ(port.messages[0],
                (c.open_project ? project : std::string("Untitled")) +
                    "\r\nhas changed and not been saved, Do you wish to save it now ?");
      EXPECT_EQ(port.last_kind, MessageKind::kWarning);
      EXPECT_EQ(port.last_buttons, MessageButtons::kYesNoCancel);
    } else {
      EXPECT_TRUE(port.messages.empty());
    }
    EXPECT_EQ(Called(port, "ChooseSaveFile"), c.save_dialog);
    if (c.save_dialog) {
      EXPECT_EQ(port.dialogs[0].file_name, "Untitled");
    }

    // A second core opens the project from disk, so the title comes from the saved file and not
    // from the first core's model. It is never asked to close and so writes no placement of its
    // own.
    RecordingPort reader_port;
    auto reader = MakeCore(reader_port, {project});
    ASSERT_TRUE(reader->Create());
    reader->DeferredStart();
    EXPECT_EQ(reader->Model().Fields.title, c.saved_title);

    const std::optional<StoredPlacement> stored = ReadPlacementFile(PlacementPath());
    if (!c.caption) {
      EXPECT_FALSE(stored) << "a cancelled close records nothing";
      continue;
    }
    ASSERT_TRUE(stored);
    // For the untitled project the stored caption is empty, not the word Untitled that the
    // question shows.
    EXPECT_EQ(stored->action_caption, c.caption);
    EXPECT_EQ(stored->norm_pos, (PlacementQuad{5, 6, 700, 500}));
    EXPECT_EQ(stored->show_cmd, 1);
    EXPECT_EQ(stored->pixels_per_inch, 96);
    EXPECT_EQ(IniFile::Load(PlacementPath()).Value("TMainForm", "FormVersion"), "0");
    // Saving the title back for the next case.
    if (c.answer == MessageAnswer::kYes && c.open_project) MakeProject("site.qvx", "Saved title");
  }
}

TEST_F(MainWindowCoreTest, AFailedSaveEndsTheCloseRequestBeforeTheFileIsWritten) {
  std::filesystem::create_directories(dir_ / "projects/gone");
  const std::string project = MakeProject("gone/site.qvx", "Title");
  RecordingPort port;
  auto core = MakeCore(port, {project});
  ASSERT_TRUE(core->Create());
  core->DeferredStart();
  // Removed only after the project was opened, so the save is the first step to fail.
  std::filesystem::remove_all(dir_ / "projects/gone");
  core->Model().ProjectModified = true;
  port.answers = {MessageAnswer::kYes};
  // The error reaches the caller instead of turning into a false result. The cast marks the result
  // as deliberately unused.
  EXPECT_ANY_THROW((void)core->CloseRequest());
  // Saving comes before the placement is recorded, so a failed save leaves no file that says the
  // window closed.
  EXPECT_FALSE(std::filesystem::exists(PlacementPath()));
  // The change still counts as unsaved, so a later close request will ask again.
  EXPECT_TRUE(core->Model().ProjectModified);
}

TEST_F(MainWindowCoreTest, APlacementFileThatCannotBeWrittenDoesNotKeepTheWindowOpen) {
  // With a plain file in its place, the directory for the placement file cannot be created.
  WriteText(dir_ / "config", "a file where the directory should be");
  RecordingPort port;
  auto core = MakeCore(port);
  ASSERT_TRUE(core->Create());
  // The inner check is on the result and the outer one on exceptions: the close is allowed, and
  // the error goes to the port instead.
  EXPECT_NO_THROW(EXPECT_TRUE(core->CloseRequest()));
  ASSERT_EQ(port.errors.size(), 1u);
  EXPECT_NE(port.errors[0].find(dir_ / "config"), std::string::npos) << port.errors[0];
}

TEST_F(MainWindowCoreTest, TheNextStartReopensTheProjectOpenAtExit) {
  const std::string project = MakeProject("site.qvx", "My site");
  struct Case {
    const char* name;
    std::vector<std::string> first_run;
    std::function<void()> between;
    std::string reopened;
    std::string title;
  };
  // The project is made once for the table, so the row that deletes it has to come last.
  const std::vector<Case> cases = {
      {"a project", {project}, [] {}, project, "My site"},
      {"an untitled project", {}, [] {}, "Untitled", ""},
      {"a project deleted since",
       {project},
       [&] { std::filesystem::remove(project); },
       "Untitled",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "config");
    {
      // This run ends with the block, so its core is gone before the second start reads the
      // placement file that CloseRequest wrote.
      RecordingPort port;
      auto core = MakeCore(port, c.first_run);
      ASSERT_TRUE(core->Create());
      core->DeferredStart();
      EXPECT_TRUE(core->CloseRequest());
    }
    c.between();
    RecordingPort port;
    auto core = MakeCore(port);
    ASSERT_TRUE(core->Create());
    // With no arguments, this opens what Create read from the placement file. A project that has
    // been deleted ends up as a new untitled one.
    core->DeferredStart();
    EXPECT_EQ(core->Model().ProjectFileName, c.reopened);
    EXPECT_EQ(core->Model().Fields.title, c.title);
    EXPECT_FALSE(core->State().LastProject);
    if (c.reopened == "Untitled") {
      // The preference tells a new project from the bare state after Create, whose preference list
      // is empty.
      EXPECT_EQ(core->Model().PrefsList.Value(kAllowFind), "1") << "a new project has defaults";
    }
  }
}

TEST_F(MainWindowCoreTest, BatchOpensAndCompilesEachProjectThenCloses) {
  const std::string a = MakeProject("a.QVX", "Site A");
  const std::string c = MakeProject("c.qvx", "Site C");
  WriteText(ProjectPath("b.txt"), "not a project");
  RecordingPort port;
  std::vector<std::string> compiled;
  auto core = MakeCore(port, {"/compile", a, ProjectPath("b.txt"), c});
  // Set after the core is made because the callback reads it. It notes the model at the moment of
  // compiling, as the next project in the batch replaces it.
  port.on_compile = [&] {
    compiled.push_back(core->Model().ProjectFileName + " " + core->Model().Fields.title +
                       (core->State().BatchMode ? " batch" : ""));
  };
  ASSERT_TRUE(core->Create());
  EXPECT_FALSE(Called(port, "AnimateProjectPage"));
  core->DeferredStart();
  // b.txt exists but is passed over for its extension, and a.QVX is taken despite its upper case.
  EXPECT_EQ(compiled, (std::vector<std::string>{a + " Site A batch", c + " Site C batch"}));
  EXPECT_EQ(port.calls.back(), "PostClose");
  EXPECT_TRUE(port.messages.empty()) << "a batch asks nothing";

  // PostClose only asks for the close, so the test carries it out here. The project recorded is
  // the last one compiled.
  EXPECT_TRUE(core->CloseRequest());
  EXPECT_EQ(ReadPlacementFile(PlacementPath())->action_caption, c);
}

TEST_F(MainWindowCoreTest, ABatchErrorStopsThereWithoutClosing) {
  const std::string a = MakeProject("a.qvx", "Site A");
  const std::string c = MakeProject("c.qvx", "Site C");
  RecordingPort port;
  // Thrown from inside the compile, as a failed write would be. The same text must arrive at the
  // caller of DeferredStart.
  port.on_compile = [] { throw std::runtime_error("Cannot write /out/site"); };
  auto core = MakeCore(port, {"-C", a, c});
  ASSERT_TRUE(core->Create());
  try {
    core->DeferredStart();
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot write /out/site");
  }
  // One compile shows that the second project was not tried after the error.
  EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "Compile"), 1);
  EXPECT_FALSE(Called(port, "PostClose"));
  EXPECT_EQ(core->Model().ProjectFileName, a) << "the window stays on the failed project";
}

TEST_F(MainWindowCoreTest, NonStartingCommandLinesKeepTheEmptyStateOfCreation) {
  const std::string a = MakeProject("a.qvx", "Site A");
  // A switch with nothing after it, a single file that is no project, and two projects without the
  // switch: all three are classified as nothing to do.
  const std::vector<std::vector<std::string>> command_lines = {
      {"/COMPILE"}, {ProjectPath("notes.txt")}, {a, a}};
  for (const auto& arguments : command_lines) {
    RecordingPort port;
    auto core = MakeCore(port, arguments);
    ASSERT_TRUE(core->Create());
    core->DeferredStart();
    EXPECT_EQ(core->Model().ProjectFileName, "Untitled");
    // New would have filled the preferences, so an empty list shows that no new project was
    // started either.
    EXPECT_TRUE(core->Model().PrefsList.Text().empty()) << "no defaults applied";
    EXPECT_FALSE(Called(port, "Compile"));
    EXPECT_FALSE(Called(port, "PostClose"));
  }
}

TEST_F(MainWindowCoreTest, AProjectArgumentThatNamesNoFileStartsANewProject) {
  RecordingPort port;
  // Both missing and site.qvx are absent, so the long form of this path names no file that could
  // be opened.
  auto core = MakeCore(port, {ProjectPath("missing/site.qvx")});
  ASSERT_TRUE(core->Create());
  core->DeferredStart();
  EXPECT_EQ(core->Model().ProjectFileName, "Untitled");
  // The default preference shows that New's work was done, unlike the command lines that leave the
  // state of Create untouched.
  EXPECT_EQ(core->Model().PrefsList.Value(kAllowFind), "1");
}

}  // namespace
}  // namespace quorvex
