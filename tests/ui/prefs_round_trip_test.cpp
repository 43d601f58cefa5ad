// What the preferences pages edit reaches the project file and comes back:
// the icon, the animation, the link buttons, the installer settings and the
// licence text, each through the real window, a save and an open.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/custom_animation.h"
#include "media/avi_writer.h"
#include "project/link_buttons.h"
#include "project/project_files.h"
#include "project/setting_keys.h"
#include "tests/ui/window_fixture.h"
#include "ui/licence_window.h"
#include "ui/project_icon.h"

namespace quorvex::testing {
namespace {

using ui::Page;

// SetUp leaves the window on a new, untitled project, so the tests use window_ at once. A typical
// test edits on a page, accepts with OK, calls SaveNewAndOpen and compares the model with what was
// entered.
class PrefsRoundTripTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Start({});
    FinishTransition();
  }
  ProjectModel& Model() { return window_->Core().Model(); }
  std::string WorkDir() { return window_->Core().State().WorkDir(); }
  // On a checkable button this toggles, so a second Press of the same box turns it off again.
  void Press(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
  // A box clicked on unless it is checked already.
  void Check(const char* name) {
    if (!Find<QAbstractButton>(name)->isChecked()) Press(name);
  }

  // Saves the project as `name` with the Save button (which asks for a name
  // the first time only), starts a new project and opens the saved one again.
  void SaveNewAndOpen(const std::string& name) {
    // A second save in the same test finds the project already named, so no answer is queued for
    // it.
    if (Model().ProjectFileName == kUntitledProject) questions_.ExpectSave(At(name));
    window_->SaveBtnClick();
    // A failed ASSERT in a helper ends the helper but not the test that called it; the test runs
    // on with its own checks.
    ASSERT_TRUE(std::filesystem::exists(At(name)));
    // Starting a new project in between keeps values still in memory from passing for values read
    // from the file.
    window_->NewBtnClick();
    questions_.ExpectOpen(At(name));
    window_->OpenBtnClick();
    ASSERT_EQ(Model().ProjectFileName, At(name));
  }
  // A pixmap may turn into an image of another format, and images whose formats differ need not
  // compare equal. Callers therefore convert to ARGB32 before comparing with DefaultIcon.
  QImage ShownIcon() { return Find<QLabel>("Icon")->pixmap().toImage(); }
  QImage DefaultIcon() {
    return QImage(":/art/default-icon.png").convertToFormat(QImage::Format_ARGB32);
  }
  static std::string ReadFile(const std::string& path) {
    // Binary mode keeps line ends and picture bytes as they are. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(PrefsRoundTripTest, AnIconIsFetchedSavedReopenedAndCleared) {
  // The picture is larger than an icon, so it has to be scaled. Being one solid colour, it keeps
  // that colour at the middle, where (16, 16) is sampled.
  QImage picture(64, 64, QImage::Format_ARGB32);
  picture.fill(QColor(200, 30, 30));
  ASSERT_TRUE(picture.save(QString::fromStdString(At("red.png"))));

  window_->PrefsBtnClick();
  EXPECT_FALSE(Find("IconBtn")->isEnabled());
  // The fetch button is disabled until this box is on, so the box has to be clicked first.
  Press("CustomIcon");
  questions_.ExpectOpen(At("red.png"));
  Press("IconBtn");
  // IconWork holds the icon while the page is open, and OK puts it into IconData. The copy taken
  // here is compared after OK and again after the reopening.
  const std::vector<uint8_t> icon = Model().IconWork;
  EXPECT_GT(icon.size(), 50u);
  EXPECT_EQ(ShownIcon().pixelColor(16, 16), QColor(200, 30, 30));
  window_->OKBtnClick();
  EXPECT_EQ(Model().IconData, icon);

  SaveNewAndOpen("icon.qvx");
  EXPECT_EQ(Model().IconData, icon);
  EXPECT_EQ(Model().PrefsList.Value(kCustomIcon), "1");
  window_->PrefsBtnClick();
  EXPECT_EQ(ShownIcon().pixelColor(16, 16), QColor(200, 30, 30));

  // Clearing leaves no icon and shows the default one.
  Press("ClearBtn");
  // Clearing need not leave the data empty: up to 50 bytes count as no icon, which is why the size
  // is compared with 50 and not with 0.
  EXPECT_LE(Model().IconWork.size(), 50u);
  EXPECT_EQ(ShownIcon().convertToFormat(QImage::Format_ARGB32), DefaultIcon());
  window_->OKBtnClick();
  SaveNewAndOpen("icon.qvx");
  EXPECT_LE(Model().IconData.size(), 50u);
}

TEST_F(PrefsRoundTripTest, AFileThatIsNoPictureIsRefusedAndChangesNothing) {
  std::ofstream(At("notes.png")) << "these are notes, not a picture";
  window_->PrefsBtnClick();
  Press("CustomIcon");
  questions_.ExpectOpen(At("notes.png"));
  // Two answers are queued in the order they are used: first the file chosen, then the error about
  // it.
  questions_.ExpectError();
  Press("IconBtn");
  EXPECT_NE(questions_.asked.back().text.find(At("notes.png")), std::string::npos);
  EXPECT_TRUE(Model().IconWork.empty());
  EXPECT_EQ(ShownIcon().convertToFormat(QImage::Format_ARGB32), DefaultIcon());
}

TEST_F(PrefsRoundTripTest, AnIconDataOfFiftyBytesShowsTheDefaultIcon) {
  // The lambda writes a blue picture and returns its path, so IconFileBytes makes a real icon from
  // it.
  std::vector<uint8_t> icon = ui::IconFileBytes([&] {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    picture.save(QString::fromStdString(At("blue.png")));
    return At("blue.png");
  }());
  Model().IconData = icon;
  window_->PrefsBtnClick();
  EXPECT_EQ(ShownIcon().pixelColor(16, 16), QColor(Qt::blue));
  window_->CancelBtnClick();
  // Keeps the first 50 bytes of a valid icon, exactly the limit, so the size alone already decides
  // for the default.
  icon.resize(50);
  Model().IconData = icon;
  window_->PrefsBtnClick();
  EXPECT_EQ(ShownIcon().convertToFormat(QImage::Format_ARGB32), DefaultIcon());
}

TEST_F(PrefsRoundTripTest, AnAnimationIsFetchedPlayedSavedAndCleared) {
  // Two frames of 120 by 80, each 9600 pixels, shown for 100000 microseconds apiece, which is ten
  // frames a second.
  AviAnimation animation;
  animation.width = 120;
  animation.height = 80;
  animation.microseconds_per_frame = 100000;
  for (const uint32_t colour : {0x00ff0000u, 0x0000ff00u}) {
    animation.frames.push_back({std::vector<uint32_t>(120 * 80, colour)});
  }
  const std::vector<uint8_t> bytes = WriteAvi(animation, AviEncoding::kRgb24);
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the page reads it.
  std::ofstream(At("big.avi"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Starts with the letters of an AVI container but holds nothing playable, so a look at the first
  // bytes alone would not be enough to refuse it.
  std::ofstream(At("broken.avi")) << "RIFF, but not really";

  window_->PrefsBtnClick();
  auto* preview = Find<ui::AviPlayer>("Animate1");
  Press("CustomAVI");

  // A file the preview cannot play is refused with the reader's message.
  questions_.ExpectOpen(At("broken.avi"));
  questions_.ExpectError();
  Press("FetchAVIFile");
  EXPECT_EQ(questions_.asked.back().text, At("broken.avi") + "\r\n\r\nCannot open AVI");
  // A refused file must leave no trace: no animation in the working directory, and the preview
  // still on the default one.
  EXPECT_FALSE(std::filesystem::exists(WorkDir() + kAnimationEntry));
  EXPECT_EQ(preview->FileName(), WorkDir() + kDefaultAnimationFile);

  // One it can play is staged and plays; its size earns a warning. OK makes
  // it def.avi.
  questions_.ExpectOpen(At("big.avi"));
  questions_.ExpectWarning();
  Press("FetchAVIFile");
  EXPECT_NE(questions_.asked.back().text.find("120x80"), std::string::npos);
  // The fetched file is copied byte for byte under the staging name, while the project's own entry
  // stays absent until OK. This is what lets Cancel drop it.
  EXPECT_EQ(ReadFile(WorkDir() + kStagedAnimationFile), ReadFile(At("big.avi")));
  EXPECT_FALSE(std::filesystem::exists(WorkDir() + kAnimationEntry));
  EXPECT_EQ(preview->FileName(), WorkDir() + kStagedAnimationFile);
  EXPECT_TRUE(preview->Playing());
  EXPECT_EQ(preview->FrameCount(), 2);
  window_->OKBtnClick();
  EXPECT_EQ(ReadFile(WorkDir() + kAnimationEntry), ReadFile(At("big.avi")));

  SaveNewAndOpen("animated.qvx");
  EXPECT_EQ(ReadFile(WorkDir() + kAnimationEntry), ReadFile(At("big.avi")));
  window_->PrefsBtnClick();
  EXPECT_EQ(preview->FileName(), WorkDir() + kAnimationEntry);

  // Clearing plays the default animation again; Cancel keeps the project's.
  Press("ClearAVIFile");
  EXPECT_EQ(preview->FileName(), WorkDir() + kDefaultAnimationFile);
  EXPECT_TRUE(preview->Playing());
  window_->CancelBtnClick();
  // Clearing has so far changed only the preview; the file itself stays until OK, so Cancel has
  // nothing to restore.
  EXPECT_EQ(ReadFile(WorkDir() + kAnimationEntry), ReadFile(At("big.avi")));
  EXPECT_EQ(Model().PreviewFile, WorkDir() + kAnimationEntry);

  // Clearing with OK deletes it.
  window_->PrefsBtnClick();
  Press("ClearAVIFile");
  window_->OKBtnClick();
  EXPECT_FALSE(std::filesystem::exists(WorkDir() + kAnimationEntry));
  // Saves and opens once more, since an entry left in the project file would bring the deleted
  // animation back.
  SaveNewAndOpen("animated.qvx");
  EXPECT_FALSE(std::filesystem::exists(WorkDir() + kAnimationEntry));
}

TEST_F(PrefsRoundTripTest, LinkRowsWithTabsAndEqualsSurviveSaveAndOpen) {
  window_->PrefsBtnClick();
  Press("ProvideLinks");
  Press("LinkBtn");
  ASSERT_EQ(window_->CurrentPage(), Page::kLinkBtn);
  // Caption and target both contain a tab and an equals sign. A row is kept as a single line that
  // ParseLinkLine splits, so neither character may be mistaken for a separator.
  const LinkButton typed{"Tides\tand = times", "https://example.org/?a=1&b=\t2"};
  Find<QLineEdit>("LinkCell00")->setText(QString::fromStdString(typed.caption));
  Find<QLineEdit>("LinkCell01")->setText(QString::fromStdString(typed.target));
  // The digits in a cell's name are row and column, with captions in column 0 and targets in
  // column 1. This fills the target of row 2 and leaves row 1 empty.
  Find<QLineEdit>("LinkCell21")->setText("index.html");

  // Cancel of the page drops the rows; OK hands them to the preferences.
  Press("CancelLinkBtn");
  EXPECT_TRUE(Model().LinksWork.Empty());
  Press("LinkBtn");
  Find<QLineEdit>("LinkCell00")->setText(QString::fromStdString(typed.caption));
  Find<QLineEdit>("LinkCell01")->setText(QString::fromStdString(typed.target));
  Find<QLineEdit>("LinkCell21")->setText("index.html");
  Press("OKLinkBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kPrefs);
  window_->OKBtnClick();

  SaveNewAndOpen("links.qvx");
  // Three rows were spanned but two are stored: the empty row 1 is dropped, while row 2 stays
  // because a target without a caption still counts.
  ASSERT_EQ(Model().LinksList.Count(), 2);
  EXPECT_EQ(ParseLinkLine(Model().LinksList[0]), typed);
  EXPECT_EQ(ParseLinkLine(Model().LinksList[1]), (LinkButton{"", "index.html"}));
  window_->PrefsBtnClick();
  Press("LinkBtn");
  EXPECT_EQ(Find<QLineEdit>("LinkCell00")->text().toStdString(), typed.caption);
  // Empty rows are not kept: the second link moved up.
  EXPECT_EQ(Find<QLineEdit>("LinkCell11")->text().toStdString(), "index.html");
}

TEST_F(PrefsRoundTripTest, InstallerSettingsSurviveSaveOpenAndAVisitWithCancel) {
  window_->PrefsBtnClick();
  Press("InstallFile");
  Press("SetupPrefsBtn");
  ASSERT_EQ(window_->CurrentPage(), Page::kSetupPrefs);
  // The equals sign in the path and the tab in the folder name below have to come through the
  // project file unchanged.
  Find<QLineEdit>("FileNameBox")->setText(QString::fromStdString(At("setup = tides")));
  Find<QLineEdit>("DirName")->setText("Tidewater\tKayaks");
  Find<QComboBox>("Destination")->setCurrentText("Desktop");
  Press("SetupSeperateData");
  Press("EncryptInstall");
  // Queued before PasswordBtn is pressed, because that press asks for it.
  questions_.ExpectPassword("launch-42!");
  Press("PasswordBtn");
  Press("SetupPrefsOkBtn");
  EXPECT_EQ(window_->CurrentPage(), Page::kPrefs);
  window_->OKBtnClick();

  SaveNewAndOpen("installer.qvx");
  // A reference to the live list, read after the reopening. The later comparison needs the
  // separate copy named before.
  const SettingsList& prefs = Model().PrefsList;
  EXPECT_EQ(prefs.Value(kSetupExe), At("setup = tides"));
  EXPECT_EQ(prefs.Value(kProgramDir), "Tidewater\tKayaks");
  EXPECT_EQ(prefs.Value(kDestDir), "Desktop");
  EXPECT_EQ(prefs.Value(kSetupSeperateData), "1");
  EXPECT_EQ(prefs.Value(kEncryptInstall), "1");
  EXPECT_EQ(prefs.Value(kInstPasswordStr), "launch-42!");
  // This setting was not touched on the page, yet it is expected with its off value.
  EXPECT_EQ(prefs.Value(kUserDetails), "0");

  // A visit that ends with Cancel leaves them as they were.
  const SettingsList before = prefs;
  window_->PrefsBtnClick();
  Press("SetupPrefsBtn");
  EXPECT_EQ(Find<QLineEdit>("DirName")->text().toStdString(), "Tidewater\tKayaks");
  EXPECT_EQ(Find<QComboBox>("Destination")->currentText(), "Desktop");
  Find<QLineEdit>("DirName")->setText("Other");
  Press("EncryptInstall");
  Press("SetUpPrefsCancelBtn");
  // Only the installer page was cancelled. The preferences page is accepted, so any edit left in
  // the working settings would reach the project here.
  window_->OKBtnClick();
  // Walks the whole table of installer keys, so settings that were not edited are compared as
  // well.
  for (const InstallerKey& key : kInstallerKeys) {
    EXPECT_EQ(Model().PrefsList.Value(key.prefs_name), before.Value(key.prefs_name))
        << key.prefs_name;
  }
}

TEST_F(PrefsRoundTripTest, TheLicenceTextReachesTheProjectFile) {
  window_->PrefsBtnClick();
  Press("InstallFile");
  Press("SetupPrefsBtn");
  Press("ShowLicence");
  Press("EditLicenceBtn");
  // The press returns while the editor is still open, so the test can reach it as the active modal
  // window and work in it directly.
  auto* editor = qobject_cast<ui::LicenceWindow*>(QApplication::activeModalWidget());
  ASSERT_NE(editor, nullptr);
  editor->Editor().setPlainText("Paddle at your own risk.\nNo refunds after launch.");
  QAction* save = nullptr;
  // The menu entry is found by its text, including the ampersand that marks its shortcut letter.
  for (QAction* action : editor->findChild<QMenu*>("TFileSubMenu")->actions()) {
    if (action->text() == "&Save") save = action;
  }
  ASSERT_NE(save, nullptr);
  save->trigger();
  // Closes the editor by rejecting it after the save: text already saved must survive that.
  editor->reject();
  Press("SetupPrefsOkBtn");
  window_->OKBtnClick();
  EXPECT_EQ(Model().PrefsList.Value(kLicencePath), WorkDir() + kLicenceEntry);

  SaveNewAndOpen("licence.qvx");
  EXPECT_EQ(Model().PrefsList.Value(kShowLicence), "1");
  // Compares the file in the working directory after the reopening, so the text itself and not
  // just its path has travelled with the project.
  EXPECT_EQ(ReadFile(WorkDir() + kLicenceEntry),
            "Paddle at your own risk.\nNo refunds after launch.");
}

}  // namespace
}  // namespace quorvex::testing
