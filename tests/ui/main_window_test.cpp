/*
 * Runs the whole main window against scripted answers: a test queues the questions it expects,
 * presses buttons or calls the click handlers, then reads widgets, the project model and files in
 * a temporary directory. Page changes run through a transition that hides the pages until it ends,
 * so most tests finish it before going on. Several tests destroy the window and start another to
 * see what the placement and project files carried over. The compile tests use a timer to act
 * while CompileBtnClick is still running.
 */
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "app/placement_file.h"
#include "project/setting_keys.h"
#include "tests/support/environment_override.h"
#include "tests/ui/window_fixture.h"

namespace quorvex::testing {
namespace {

using ui::Page;

// Read from the art directory on disk, independently of the copies the window loaded.
QImage ArtPicture(const char* name) { return QImage(QString(QUORVEX_ART_DIR "/") + name); }

// Pictures compare by their pixels: the window holds copies.
bool SamePicture(const QImage& a, const QImage& b) {
  // Two null pictures count as the same, a null and a real one do not. This is how a page without
  // a picture is compared.
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  // Brought to one format first, since images of different formats can compare unequal though they
  // look the same.
  return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Makes `dir` the current directory, as for a program started there, until
// it goes.
class CurrentDirectory {
 public:
  // The old directory is recorded in the initialiser, before the body changes it. The current
  // directory belongs to the whole process, so relative paths elsewhere are affected too.
  explicit CurrentDirectory(const std::filesystem::path& dir)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  // A copy would restore the directory a second time, at some later moment.
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;
  ~CurrentDirectory() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

class MainWindowTest : public WindowTest {
 protected:
  QStackedWidget* Pages() { return Find<QStackedWidget>("PagesCtrl"); }
  ui::PageTransition* Transition() { return Find<ui::PageTransition>("Transition1"); }
  // True only if the widget's parents are visible as well.
  bool Shown(const char* name) { return Find(name)->isVisible(); }
  bool Enabled(const char* name) { return Find(name)->isEnabled(); }

 public:
  // Public, like At and Find below, because the edit functions in the close test work on a
  // MainWindowTest reference from outside the class. The click goes through the widget's mouse
  // handling, so a disabled button does not react to it.
  void Press(const char* button) { QTest::mouseClick(Find(button), Qt::LeftButton); }
  using WindowTest::At;
  using WindowTest::Find;
};

TEST_F(MainWindowTest, StartsOnTheProjectPageWithItsTransition) {
  ui::MainWindow& window = Start();
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  EXPECT_TRUE(window.TransitionRunning());
  // The pages stay hidden while the transition runs over them.
  EXPECT_FALSE(Pages()->isVisible());
  FinishTransition();
  EXPECT_TRUE(Pages()->isVisible());
  EXPECT_EQ(window.size(), QSize(602, 400));
  EXPECT_EQ(Pages()->count(), 7);
  const char* names[] = {"ProjectSheet",  "PrefsSheet",       "SetupPrefsSheet", "LinkBtnSheet",
                         "PasswordSheet", "AddPasswordSheet", "CompileSheet"};
  // A page's number is its index in the stack, so the order of the sheets has to follow the Page
  // values.
  for (int tag = 0; tag < 7; ++tag) {
    EXPECT_EQ(Pages()->widget(tag)->objectName(), names[tag]) << tag;
  }
}

TEST_F(MainWindowTest, TransitionPicturesFollowThePagesTags) {
  ui::MainWindow& window = Start();
  FinishTransition();
  const QImage project = ArtPicture("Project.bmp");
  const QImage prefs = ArtPicture("Prefs.bmp");
  const QImage pass = ArtPicture("Pass.bmp");
  const QImage add_pass = ArtPicture("AddPass.bmp");
  // A null picture, expected for the compile page, which has none.
  const QImage blank;
  // The steps form a chain: each one leaves the page the step before it went to, so they cannot be
  // reordered freely. The picture a page is left with need not be the one it was shown with: the
  // setup preferences appear with the password picture and are left with the project picture.
  const struct {
    Page target;
    const QImage& leaving;
    const QImage& showing;
  } steps[] = {
      {Page::kCompile, project, blank},  {Page::kProject, blank, project},
      {Page::kPassword, project, pass},  {Page::kAddPassword, pass, add_pass},
      {Page::kPassword, add_pass, pass}, {Page::kSetupPrefs, pass, pass},
      {Page::kPrefs, project, prefs},    {Page::kLinkBtn, prefs, prefs},
  };
  for (const auto& step : steps) {
    const int tag = static_cast<int>(step.target);
    window.ShowPage(step.target);
    EXPECT_TRUE(SamePicture(Transition()->Background(), step.leaving)) << tag;
    EXPECT_TRUE(SamePicture(Transition()->Picture(), step.showing)) << tag;
    EXPECT_FALSE(Pages()->isVisible()) << tag;
    // The current page changes at once, before its transition has ended.
    EXPECT_EQ(window.CurrentPage(), step.target);
    // Brings the window to rest, so that the next step starts from a page that is fully shown.
    FinishTransition();
    EXPECT_TRUE(Pages()->isVisible()) << tag;
  }
}

TEST_F(MainWindowTest, APageChangeDuringATransitionIsTheOneShownAtItsEnd) {
  ui::MainWindow& window = Start();
  FinishTransition();
  window.ShowPage(Page::kPrefs);
  // Asked for while the change to the preferences is still running.
  window.ShowPage(Page::kCompile);
  EXPECT_FALSE(Pages()->isVisible());
  FinishTransition();
  EXPECT_EQ(window.CurrentPage(), Page::kCompile);
  EXPECT_TRUE(Pages()->isVisible());
}

// Root's Chromium does not start with its sandbox: Help starts one without
// it, on the manual's address, instead of the desktop's default browser.
TEST_F(MainWindowTest, HelpForRootStartsTheBrowserWithoutItsSandbox) {
  // Other users take another path to the browser, so the test has nothing to look at for them.
  if (::geteuid() != 0) GTEST_SKIP() << "only root's browser needs the switch";
  WriteFile("path/chromium", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.part\"\n"
                             "/bin/mv \"$0.args.part\" \"$0.args\"\n");
  std::filesystem::permissions(At("path/chromium"), std::filesystem::perms::owner_all);
  // Set before the window starts and restored when the test ends. With this one folder in PATH, no
  // installed browser can be found by name.
  const EnvironmentOverride path("PATH", At("path"));
  ui::MainWindow& window = Start();
  window.SetHelpFile(At("Manual.html"));
  Press("HelpBtn");
  const std::filesystem::path told = At("path/chromium.args");
  // The browser runs as a process of its own, so its file may appear after the click has returned.
  // qWaitFor keeps handling events for up to 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(told); }, 10000));
  std::ifstream lines(told);
  std::stringstream args;
  args << lines.rdbuf();
  // The path is absolute, so the address has three slashes after "file:".
  EXPECT_EQ(args.str(), "--no-sandbox\nfile://" + At("Manual.html") + "\n");
}

TEST_F(MainWindowTest, BatchModeNeverHidesThePageControl) {
  ui::MainWindow& window = Start();
  FinishTransition();
  // Switched on after the start, whose own transition has already been finished.
  window.Core().State().BatchMode = true;
  // Goes through the page table itself, so a page added there is covered too.
  for (const ui::PageRow& row : ui::kPageTable) {
    window.ShowPage(row.page);
    EXPECT_EQ(window.CurrentPage(), row.page) << row.name;
    EXPECT_TRUE(Pages()->isVisible()) << row.name;
    EXPECT_FALSE(window.TransitionRunning()) << row.name;
  }
}

TEST_F(MainWindowTest, CommandsStopARunningTransition) {
  const struct {
    const char* name;
    // Queues the answers that the command will need; empty where it asks nothing.
    std::function<void(ScriptedQuestions&)> script;
    void (ui::MainWindow::*command)();
  } cases[] = {
      {"minimise", [](ScriptedQuestions&) {}, &ui::MainWindow::Image2Click},
      {"new", [](ScriptedQuestions&) {}, &ui::MainWindow::NewBtnClick},
      {"open", [](ScriptedQuestions& q) { q.ExpectOpen(std::nullopt); },
       &ui::MainWindow::OpenBtnClick},
      // The compile stops at once on the missing web directory.
      {"compile", [](ScriptedQuestions& q) { q.ExpectAsk(MessageAnswer::kOk); },
       &ui::MainWindow::CompileBtnClick},
      {"close", [](ScriptedQuestions&) {}, &ui::MainWindow::Image1Click},
  };
  for (const auto& c : cases) {
    ui::MainWindow& window = Start();
    FinishTransition();
    window.ShowPage(Page::kPrefs);
    // The case proves nothing unless a transition is running when the command comes.
    ASSERT_TRUE(window.TransitionRunning()) << c.name;
    // Has to come before the command, which asks its questions before it returns.
    c.script(questions_);
    (window.*c.command)();
    EXPECT_FALSE(window.TransitionRunning()) << c.name;
    // isHidden looks at the page control's own state. isVisible would also be false after the
    // close, when the window around it is gone from the screen.
    EXPECT_FALSE(Pages()->isHidden()) << c.name;
    // Each case gets a new window, since one of the commands closes it.
    window_.reset();
  }
}

// Follows the buttons through the modes: the preferences swap Compile for its inert picture and
// hide Save and Save As, and Cancel, New and OK each bring them back. Open, New, Exit and Help
// stay usable meanwhile.
TEST_F(MainWindowTest, ModesShowAndHideTheButtons) {
  ui::MainWindow& window = Start();
  FinishTransition();
  EXPECT_TRUE(Shown("CompileBtn"));
  EXPECT_FALSE(Shown("DisabledCompileBtn"));
  EXPECT_TRUE(Shown("SaveBtn") && Shown("SaveAsBtn"));

  window.PrefsBtnClick();
  EXPECT_EQ(window.CurrentPage(), Page::kPrefs);
  // The preview plays the default animation of the support archive.
  auto* preview = Find<ui::AviPlayer>("Animate1");
  EXPECT_TRUE(preview->Playing());
  EXPECT_EQ(preview->FileName(), window.Core().State().WorkDir() + "default.avi");
  EXPECT_FALSE(Shown("CompileBtn"));
  EXPECT_TRUE(Shown("DisabledCompileBtn"));
  EXPECT_FALSE(Shown("SaveBtn") || Shown("SaveAsBtn"));
  for (const char* name : {"OpenBtn", "NewBtn", "ExitBtn", "HelpBtn", "Image1", "Image2"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }

  window.CancelBtnClick();
  EXPECT_FALSE(preview->Playing());
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  EXPECT_TRUE(Shown("CompileBtn"));
  EXPECT_TRUE(Shown("SaveBtn") && Shown("SaveAsBtn"));
  // Opening the preferences and cancelling them is not a change to the project.
  EXPECT_FALSE(window.Core().Model().ProjectModified);

  // New from the preferences leaves them for the project page, with Save and
  // Save As.
  window.PrefsBtnClick();
  // New is pressed from the preferences at rest here; CommandsStopARunningTransition has the case
  // of a running one.
  FinishTransition();
  window.NewBtnClick();
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  EXPECT_FALSE(preview->Playing());
  EXPECT_TRUE(Shown("CompileBtn"));
  EXPECT_TRUE(Shown("SaveBtn") && Shown("SaveAsBtn"));
  FinishTransition();

  // OK commits the working copies and marks the project modified.
  window.PrefsBtnClick();
  window.OKBtnClick();
  // OK counts as a change even though nothing was edited on the page.
  EXPECT_TRUE(window.Core().Model().ProjectModified);
  EXPECT_TRUE(Shown("CompileBtn"));
}

TEST_F(MainWindowTest, AMissingSupportArchiveDisablesCompilingForTheRun) {
  // Removed before the window starts, because the start is when the archive is looked for.
  std::filesystem::remove(At("bin/quorvex.dll"));
  // The message comes up during Start, so its answer has to be queued first.
  questions_.ExpectAsk(MessageAnswer::kOk);
  ui::MainWindow& window = Start();
  ASSERT_EQ(questions_.asked.size(), 1u);
  EXPECT_EQ(questions_.asked[0].text, "Unable to compile as quorvex.dll is missing ");
  EXPECT_FALSE(Shown("CompileBtn"));
  EXPECT_TRUE(Shown("DisabledCompileBtn"));
  // Without the default animation the preview cannot play: the preferences
  // open with that error.
  questions_.ExpectError();
  window.PrefsBtnClick();
  EXPECT_EQ(questions_.asked.back().text, "Cannot open AVI");
  window.CancelBtnClick();
  // Cancel normally brings the Compile button back, as ModesShowAndHideTheButtons shows; here the
  // inert one has to stay.
  EXPECT_FALSE(Shown("CompileBtn"));
  EXPECT_TRUE(Shown("DisabledCompileBtn"));
}

TEST_F(MainWindowTest, TypingATitleMarksTheProjectAndCloseAsks) {
  ui::MainWindow& window = Start();
  FinishTransition();
  auto* title = Find<QLineEdit>("TitleEdit");
  // Typed with key events, so that the edit's own change handling marks the project, as it would
  // for a user.
  QTest::keyClicks(title, "Trips");
  EXPECT_TRUE(window.Core().Model().ProjectModified);
  EXPECT_EQ(window.Core().Model().Fields.title, "Trips");
  // An unsaved project has its name drawn in red.
  EXPECT_EQ(Find<QLabel>("ProjectLbl")->palette().color(QPalette::WindowText), QColor(Qt::red));

  questions_.ExpectAsk(MessageAnswer::kNo);
  EXPECT_TRUE(window.close());
  ASSERT_EQ(questions_.asked.size(), 1u);
  EXPECT_EQ(questions_.asked[0].text,
            "Untitled\r\nhas changed and not been saved, Do you wish to save it now ?");
  // The placement is written on a close that goes through, also when the changes were dropped.
  EXPECT_TRUE(std::filesystem::exists(Placement()));
}

// Edits of the preferences and password pages that no OK has applied are
// unsaved changes too: the close asks, Yes applies and saves them, No drops
// them, Cancel (and Escape, which answers Cancel) keeps the window.
TEST_F(MainWindowTest, TheCloseOffersTheEditsOfThePreferencesPages) {
  // Each case edits a freshly saved project, closes the window and then reads the project file
  // back in a new window. Pressing AllowPrint turns the default "1" into "0", which may reach the
  // file only with Yes.
  const struct Case {
    const char* name;
    std::function<void(MainWindowTest&)> edit;  // on the open preferences page
    std::optional<MessageAnswer> answer;        // none: nothing is asked
    bool closes;
    const char* allow_print;  // in the project afterwards
    int protected_pages;
  } cases[] = {
      {"nothing edited", [](MainWindowTest&) {}, std::nullopt, true, "1", 0},
      {"the password page accepted unchanged",
       [](MainWindowTest& t) {
         t.Press("SetPasswords");
         t.Press("OKPageEncryptBtn");
       },
       std::nullopt, true, "1", 0},
      {"on the password page, unchanged", [](MainWindowTest& t) { t.Press("SetPasswords"); },
       std::nullopt, true, "1", 0},
      {"a box, Yes", [](MainWindowTest& t) { t.Press("AllowPrint"); }, MessageAnswer::kYes, true,
       "0", 0},
      {"a box, No", [](MainWindowTest& t) { t.Press("AllowPrint"); }, MessageAnswer::kNo, true, "1",
       0},
      {"a box, Cancel", [](MainWindowTest& t) { t.Press("AllowPrint"); }, MessageAnswer::kCancel,
       false, "1", 0},
      {"a page password accepted on its page, Yes",
       [](MainWindowTest& t) {
         t.Press("SetPasswords");
         t.Press("NewPassBtn");
         t.Find<QLineEdit>("EncryptPageEdit")->setText(QString::fromStdString(t.At("site/a.html")));
         t.Find<QComboBox>("PasswordEdit")->setEditText("Lamp#oil7");
         t.Press("PassOKBtn");
         t.Press("OKPageEncryptBtn");
       },
       MessageAnswer::kYes, true, "1", 1},
      {"a page password still on the add-password page, Yes",
       [](MainWindowTest& t) {
         t.Press("SetPasswords");
         t.Press("NewPassBtn");
         t.Find<QLineEdit>("EncryptPageEdit")->setText(QString::fromStdString(t.At("site/a.html")));
         t.Find<QComboBox>("PasswordEdit")->setEditText("Lamp#oil7");
       },
       MessageAnswer::kYes, true, "1", 1},
  };
  // The page to protect has to exist in the folder that each case sets as the web directory.
  WriteFile("site/a.html", "<html>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed so that its existence afterwards tells whether this case closed the window, and so
    // that Start does not reopen the project of the case before.
    std::filesystem::remove(Placement());
    ui::MainWindow& window = Start({});
    FinishTransition();
    ProjectModel& model = window.Core().Model();
    model.Fields.web_dir = At("site");
    // Gives the project a file and leaves it without unsaved changes, so a question at the close
    // can come only from the edit.
    window.Core().Files()->Save(At("p.qvx"));
    window.PrefsBtnClick();
    c.edit(*this);
    // Queued only where the close is expected to ask.
    if (c.answer) questions_.ExpectAsk(*c.answer);

    EXPECT_EQ(window.close(), c.closes);
    if (c.answer) {
      EXPECT_EQ(questions_.asked.back().text,
                At("p.qvx") + "\r\nhas changed and not been saved, Do you wish to save it now ?");
    }
    // A close that was cancelled must not write the placement.
    EXPECT_EQ(std::filesystem::exists(Placement()), c.closes);
    window_.reset();
    // The result is read from the saved file, since the first window's model could hold edits that
    // were never written.
    ui::MainWindow& reopened = Start({At("p.qvx")});
    EXPECT_EQ(reopened.Core().Model().PrefsList.Value(kAllowPrint), c.allow_print);
    EXPECT_EQ(reopened.Core().Model().PagesForPasswords.Count(), c.protected_pages);
    window_.reset();
  }
}

// A project named on the command line by a path relative to where the
// program started is remembered whole, so that a start from another folder
// reopens it.
TEST_F(MainWindowTest, AProjectNamedByARelativePathIsRememberedWhole) {
  ui::MainWindow& first = Start();
  FinishTransition();
  first.Core().Model().Fields.title = "Trips";
  first.Core().Files()->Save(At("trips.qvx"));
  window_.reset();
  {
    // Only this block runs inside the temporary folder. The third start comes from the old
    // directory, where the bare name "trips.qvx" would not lead to the file.
    const CurrentDirectory here(temp_.Path());
    ui::MainWindow& second = Start({"trips.qvx"});
    // The name is completed to a full path when the project is opened, not first when it is
    // stored.
    EXPECT_EQ(second.Core().Model().ProjectFileName, At("trips.qvx"));
    EXPECT_TRUE(second.close());
  }
  // The caption field of the placement file holds the project to reopen.
  EXPECT_EQ(ReadPlacementFile(Placement())->action_caption, At("trips.qvx"));
  window_.reset();
  // Started without a file name, so the project can only come from the placement file.
  ui::MainWindow& third = Start({});
  EXPECT_EQ(third.Core().Model().Fields.title, "Trips");
}

TEST_F(MainWindowTest, ThePlacementFileKeepsThePosition) {
  ui::MainWindow& first = Start();
  FinishTransition();
  first.move(40, 30);
  EXPECT_TRUE(first.close());
  const std::optional<StoredPlacement> stored = ReadPlacementFile(Placement());
  ASSERT_TRUE(stored && stored->norm_pos);
  // Left, top, right and bottom, not a width and height: 40 + 602 = 642 and 30 + 400 = 430.
  EXPECT_EQ(*stored->norm_pos, (PlacementQuad{40, 30, 642, 430}));
  window_.reset();

  ui::MainWindow& second = Start();
  EXPECT_EQ(second.pos(), QPoint(40, 30));
}

// A compile of a small site whose large file takes many blocks, so that the
// Abort button can be clicked while it is added.
class CompilePageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteFile("site/index.html", "<html><body>Home</body></html>");
    // 4 << 20 is 4194304 bytes, enough for the compile to handle events many times while it adds
    // the file.
    std::string noise(4 << 20, '\0');
    // The fixed seed gives the same bytes in each run, and noise hardly shrinks when compressed,
    // so the file stays a long piece of work.
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile("site/big.bin", noise);
  }

  ui::MainWindow& StartWithSite() {
    ui::MainWindow& window = Start();
    FinishTransition();
    ProjectModel& model = window.Core().Model();
    // In order: web directory, start page, title and the program to write.
    model.Fields = {At("site"), At("site/index.html"), "Trips", At("out/trips")};
    std::filesystem::create_directories(At("out"));
    // The model was filled directly, past the edit fields, so the window has to be told.
    window.ProjectChanged();
    return window;
  }

  // Clicks Abort once, when the compile page shows the large file; records
  // what the window looked like then.
  void ClickAbortDuringTheLargeFile() {
    // Owned by the window, which therefore has to be started before this is called. The timer
    // fires from the events handled inside CompileBtnClick.
    auto* timer = new QTimer(window_.get());
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      // Polls until the label names the large file; the small page before it could be done too
      // quickly to hit.
      if (!Find<QLabel>("FileLbl")->text().contains("big.bin")) return;
      // Stopped before the click, because the question it raises is answered inside that call and
      // a second timeout must not click again.
      timer->stop();
      during_.compile_page = window_->CurrentPage() == Page::kCompile;
      // True if even one of these is still enabled, so the test's single check for false covers
      // the seven.
      during_.commands_enabled = Enabled("OpenBtn") || Enabled("NewBtn") || Enabled("SaveBtn") ||
                                 Enabled("SaveAsBtn") || Enabled("ExitBtn") || Enabled("Image1") ||
                                 Enabled("PrefsBtn");
      during_.inert_compile_button = Shown("DisabledCompileBtn") && !Shown("CompileBtn");
      // During a compile the button named Compile is the one that aborts it.
      Find<QAbstractButton>("Compile")->click();
    });
    timer->start(1);
  }

  // The starting values are the wrong ones, so the checks fail if the timer never caught the large
  // file.
  struct {
    bool compile_page = false;
    bool commands_enabled = true;
    bool inert_compile_button = false;
  } during_;
};

TEST_F(CompilePageTest, AbortConfirmedStopsTheCompileAndLeavesNoOutput) {
  ui::MainWindow& window = StartWithSite();
  questions_.ExpectAbort(true);
  questions_.ExpectAsk(MessageAnswer::kOk);  // told as information, not as an error
  ClickAbortDuringTheLargeFile();
  // Returns only when the compile has ended, so the click, the question and the abort have
  // happened by the next line.
  window.CompileBtnClick();

  EXPECT_TRUE(during_.compile_page);
  EXPECT_FALSE(during_.commands_enabled);
  EXPECT_TRUE(during_.inert_compile_button);
  ASSERT_EQ(questions_.asked.size(), 2u);
  EXPECT_EQ(questions_.asked[0].text, "Abort the compilation ?");
  EXPECT_EQ(questions_.asked[1].text, "User Aborted Operation");
  // The partly written program has to be removed, not left as something that looks finished.
  EXPECT_FALSE(std::filesystem::exists(At("out/trips")));
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  for (const char* name : {"OpenBtn", "NewBtn", "SaveBtn", "ExitBtn", "Image1", "PrefsBtn"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  EXPECT_TRUE(Shown("CompileBtn"));
  // An aborted compile leaves no compile date.
  EXPECT_EQ(Find<QLabel>("CompileDateLbl")->text(), "Unknown");
}

TEST_F(CompilePageTest, AbortCancelledLetsTheCompileFinish) {
  ui::MainWindow& window = StartWithSite();
  // The abort is asked for and then declined, so the compile has to go on from where it stood.
  questions_.ExpectAbort(false);
  questions_.ExpectCompleted(CompletedAnswer::kClose);
  ClickAbortDuringTheLargeFile();
  window.CompileBtnClick();

  ASSERT_EQ(questions_.asked.size(), 2u);
  EXPECT_EQ(questions_.asked[1].kind, "completed");
  // Compared up to the opening bracket only, as what follows may vary.
  EXPECT_TRUE(questions_.asked[1].text.starts_with(
      "Compilation completed successfully.\r\n\r\nProgram: " + At("out/trips") + " ("))
      << questions_.asked[1].text;
  EXPECT_TRUE(std::filesystem::exists(At("out/trips")));
  EXPECT_NE(Find<QLabel>("CompileDateLbl")->text(), "Unknown");
  // The page stays at its end: the total full, its button the way back.
  EXPECT_EQ(window.CurrentPage(), Page::kCompile);
  EXPECT_EQ(Find<QProgressBar>("TotalProgress")->value(), 100);
  EXPECT_EQ(Find<QLabel>("ActionLbl")->text(), "Compilation Completed Successfully");
  EXPECT_EQ(Find<QAbstractButton>("Compile")->text(), "&Back");
  for (const char* name : {"OpenBtn", "NewBtn", "SaveBtn", "ExitBtn", "Image1", "PrefsBtn"}) {
    EXPECT_TRUE(Enabled(name)) << name;
  }
  // The same button that aborted now leads back to the project page.
  Find<QAbstractButton>("Compile")->click();
  FinishTransition();
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
}

// A start page that is no file of the site compiles, as a page not made yet
// may be meant; the window says at the end that the program will open on a
// page it cannot find.
TEST_F(CompilePageTest, AStartPageThatIsNoFileOfTheSiteIsWarnedOfAtTheEnd) {
  ui::MainWindow& window = StartWithSite();
  window.Core().Model().Fields.start_page = "gone.html";
  // The answers are queued in the order they come up: first the completion, then the warning.
  questions_.ExpectCompleted(CompletedAnswer::kClose);
  questions_.ExpectWarning();
  window.CompileBtnClick();

  ASSERT_EQ(questions_.asked.size(), 2u);
  EXPECT_EQ(questions_.asked[1].text,
            "The start page gone.html is not a file of the site: the program will open on a page "
            "it cannot find.");
  // The warning does not stop the compile; the program is there.
  EXPECT_TRUE(std::filesystem::exists(At("out/trips")));
}

// A page protected under a web directory given relative to where the
// program started is listed once, in the web directory's spelling, and the
// site compiles.
TEST_F(CompilePageTest, APageProtectedUnderARelativeWebDirectoryCompiles) {
  // Kept until the end of the test, since the relative web directory has to resolve during the
  // compile as well.
  const CurrentDirectory here(temp_.Path());
  WriteFile("site/secret.html", "<html>secret</html>");
  ui::MainWindow& window = StartWithSite();
  ProjectModel& model = window.Core().Model();
  model.Fields.web_dir = "site";
  model.Fields.start_page = "site/index.html";
  window.PrefsBtnClick();
  Press("SetPasswords");
  Press("NewPassBtn");
  // The dialog returns a full path, while the web directory is the relative "site". The page has
  // to be recognised as lying in it.
  questions_.ExpectOpen(At("site/secret.html"));
  Find<QAction>("EncryptPageEditBtn")->trigger();
  Find<QComboBox>("PasswordEdit")->setEditText("Lamp#oil7");
  Press("PassOKBtn");
  auto* listed = Find<QListWidget>("PageBox");
  ASSERT_EQ(listed->count(), 1);
  // Listed as "site/secret.html" and not by the full path that was picked.
  EXPECT_EQ(listed->item(0)->text().toStdString(), "site/secret.html");
  Press("OKPageEncryptBtn");
  // The page's own OK only returns to the preferences; this one puts the password list into the
  // project that is compiled.
  window.OKBtnClick();
  FinishTransition();

  questions_.ExpectCompleted(CompletedAnswer::kClose);
  window.CompileBtnClick();
  EXPECT_TRUE(questions_.asked.back().text.starts_with("Compilation completed successfully."))
      << questions_.asked.back().text;
  EXPECT_TRUE(std::filesystem::exists(At("out/trips")));
}

}  // namespace
}  // namespace quorvex::testing
