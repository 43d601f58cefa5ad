/*
 * Drives the preferences page by clicking named controls in the main window and compares those
 * controls with the model's settings. Opening the page with PrefsBtnClick fills the controls from
 * PrefsList, and OKBtnClick stores them back there. CancelBtnClick leaves the list as it was.
 * Answers to dialogs and messages are queued in questions_ before the action that raises them, and
 * FinishTransition lets a page change end before the next step.
 */
#include "ui/prefs_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <string>
#include <vector>

#include "project/project_files.h"
#include "project/setting_keys.h"
#include "tests/ui/window_fixture.h"

namespace quorvex::testing {
namespace {

using ui::Page;

// The preferences page in the real window over the real project model.
class PrefsPageTest : public WindowTest {
 protected:
  // The window with a new project, started without a defaults file.
  ui::MainWindow& Open() {
    // Model and WorkDir go through window_, so each test calls Open before using them.
    ui::MainWindow& window = Start({});
    FinishTransition();
    return window;
  }
  // Hands out the live model, so a test can plant settings before an opening and read the result
  // afterwards. Comparing old with new needs a copy of the list.
  ProjectModel& Model() { return window_->Core().Model(); }
  QCheckBox* Box(const char* name) { return Find<QCheckBox>(name); }
  // Qt also reports a control as disabled when one of its parents is, so this tells what the user
  // could really use.
  bool Enabled(const char* name) { return Find(name)->isEnabled(); }
  // A user's click on a box, which applies its dependent-controls row.
  void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
  // Callers append a file name with a plain +, without adding a separator.
  std::string WorkDir() { return window_->Core().State().WorkDir(); }
};

TEST_F(PrefsPageTest, ANewProjectAcceptedStoresAllSeventeenKeys) {
  ui::MainWindow& window = Open();
  window.PrefsBtnClick();
  window.OKBtnClick();
  const SettingsList& prefs = Model().PrefsList;
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {kInstallFile, "0"},  {kWebSeperateData, "0"}, {kOverwrite, "0"},   {kTimeOut, "0"},
      {kDays, "30"},        {kCustomAVI, "0"},       {kCustomIcon, "0"},  {kAllowFind, "1"},
      {kAllowSearch, "1"},  {kAllowPrint, "1"},      {kAllowHome, "1"},   {kAllowMenu, "1"},
      {kMaximize, "1"},     {kAllowMail, "1"},       {kAllowSource, "1"}, {kAllowFavorites, "1"},
      {kProvideLinks, "0"},
  };
  for (const auto& [key, value] : expected) {
    // Looks for the key itself, so that a key missing from the list cannot pass on the text that
    // Value gives for it.
    EXPECT_GE(prefs.IndexOfName(key), 0) << key;
    EXPECT_EQ(prefs.Value(key), value) << key;
  }
  // OK with no change still marks the project modified, drawn in red.
  EXPECT_TRUE(Model().ProjectModified);
  EXPECT_EQ(Find<QLabel>("ProjectLbl")->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(PrefsPageTest, CancelAfterUncheckingEverythingLeavesTheProjectUntouched) {
  ui::MainWindow& window = Open();
  // A copy, not a reference: a reference would follow the live list and equal it whatever Cancel
  // did.
  const SettingsList before = Model().PrefsList;
  window.PrefsBtnClick();
  for (QCheckBox* box : Find("PrefsSheet")->findChildren<QCheckBox*>()) {
    // A click toggles, so boxes that are already off are left alone; clicking them would turn them
    // on.
    if (box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
  }
  window.CancelBtnClick();
  EXPECT_EQ(Model().PrefsList, before);
  EXPECT_FALSE(Model().ProjectModified);
  // The page's working list has to be empty after Cancel, or dropped edits could show up at the
  // next opening.
  EXPECT_TRUE(Model().PrefsWork.Empty());

  // The next opening shows the stored states again.
  window.PrefsBtnClick();
  EXPECT_TRUE(Box("AllowFind")->isChecked());
  EXPECT_TRUE(Box("AllowFavorites")->isChecked());
  EXPECT_FALSE(Box("InstallFile")->isChecked());
}

TEST_F(PrefsPageTest, TheOpeningSetsEveryBoxFromTheProject) {
  ui::MainWindow& window = Open();
  const struct {
    const char* box;
    std::string_view key;
  } boxes[] = {
      {"InstallFile", kInstallFile},       {"SeperateData", kWebSeperateData},
      {"Overwrite", kOverwrite},           {"TimeOut", kTimeOut},
      {"CustomAVI", kCustomAVI},           {"CustomIcon", kCustomIcon},
      {"AllowFind", kAllowFind},           {"AllowSearch", kAllowSearch},
      {"AllowPrint", kAllowPrint},         {"HomePage", kAllowHome},
      {"AllowMenu", kAllowMenu},           {"Maximize", kMaximize},
      {"AllowMail", kAllowMail},           {"AllowSource", kAllowSource},
      {"AllowFavorites", kAllowFavorites}, {"ProvideLinks", kProvideLinks},
  };
  // Each box alone on, then each alone off; only exactly "1" checks a box.
  for (const auto& on : boxes) {
    for (const char* value : {"1", "0"}) {
      SettingsList& prefs = Model().PrefsList;
      // Gives every key the opposite value first; the next line then overwrites the one under
      // test. Sixteen boxes with two values make 32 openings, so a box wired to another box's key
      // shows up.
      for (const auto& other : boxes) prefs.SetValue(other.key, value[0] == '1' ? "0" : "1");
      prefs.SetValue(on.key, value);
      window.PrefsBtnClick();
      for (const auto& shown : boxes) {
        // With "1", the box under test gives true == true and is checked, while the others give
        // false == true and are not. With "0" both results turn round: the box under test is off
        // and the others are on.
        const bool checked = (shown.key == on.key) == (value[0] == '1');
        EXPECT_EQ(Box(shown.box)->isChecked(), checked)
            << on.box << "=" << value << ": " << shown.box;
      }
      // Cancel leaves the page without storing, so the next pass can plant its own values and open
      // it again.
      window.CancelBtnClick();
    }
  }
  Model().PrefsList.SetValue(kAllowFind, "yes");
  window.PrefsBtnClick();
  EXPECT_FALSE(Box("AllowFind")->isChecked());
}

TEST_F(PrefsPageTest, EachGoverningBoxEnablesItsControlsOnClickAndAtOpening) {
  ui::MainWindow& window = Open();
  const struct {
    const char* box;
    std::string_view key;
    std::vector<const char*> controls;
  } rows[] = {
      {"InstallFile", kInstallFile, {"SetupPrefsBtn"}},
      {"TimeOut", kTimeOut, {"DaysLbl", "Days"}},
      {"CustomAVI", kCustomAVI, {"FetchAVIFile", "ClearAVIFile"}},
      {"CustomIcon", kCustomIcon, {"IconBtn", "ClearBtn"}},
      {"ProvideLinks", kProvideLinks, {"LinkBtn"}},
  };
  // In a new project these five keys are "0", so the dependent controls start disabled. The first
  // click must enable them and the second disable them again.
  window.PrefsBtnClick();
  for (const auto& row : rows) {
    for (const char* control : row.controls) EXPECT_FALSE(Enabled(control)) << control;
    Click(row.box);
    for (const char* control : row.controls) EXPECT_TRUE(Enabled(control)) << control;
    Click(row.box);
    for (const char* control : row.controls) EXPECT_FALSE(Enabled(control)) << control;
  }
  window.CancelBtnClick();

  // Here no box is clicked: the stored "1" alone has to enable the controls when the page opens.
  for (const auto& row : rows) Model().PrefsList.SetValue(row.key, "1");
  window.PrefsBtnClick();
  for (const auto& row : rows) {
    for (const char* control : row.controls) EXPECT_TRUE(Enabled(control)) << control;
  }
}

TEST_F(PrefsPageTest, DaysIsStoredWhileItsBoxIsOff) {
  ui::MainWindow& window = Open();
  window.PrefsBtnClick();
  Click("TimeOut");
  auto* days = Find<QSpinBox>("Days");
  // The number is entered while TimeOut is on, as a user would have to do it. Turning the box off
  // afterwards disables the field but must not lose the 45.
  days->setValue(45);
  Click("TimeOut");
  EXPECT_FALSE(days->isEnabled());
  EXPECT_FALSE(Enabled("DaysLbl"));
  window.OKBtnClick();
  EXPECT_EQ(Model().PrefsList.Value(kDays), "45");
  EXPECT_EQ(Model().PrefsList.Value(kTimeOut), "0");
}

// A number of days the site cannot expire after is shown as the project holds
// it and refused by OK while the site expires; nothing rewrites it.
TEST_F(PrefsPageTest, DaysOutsideTheirRangeAreShownAndRefusedNeverRewritten) {
  ui::MainWindow& window = Open();
  // Refusal needs both TimeOut "1" and a number outside 1 to 36500. The values 1 and 36500 are the
  // accepted ends, and 0 or 99999 pass while TimeOut is "0".
  const struct {
    const char* days;
    const char* time_out;
    bool refused;
  } cases[] = {
      {"0", "1", true},      {"-5", "1", true},     {"36501", "1", true}, {"0", "0", false},
      {"99999", "0", false}, {"36500", "1", false}, {"1", "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.days) + " with TimeOut " + c.time_out);
    Model().PrefsList.SetValue(kTimeOut, c.time_out);
    Model().PrefsList.SetValue(kDays, c.days);
    // An accepted OK marks the project modified, so the flag is reset for each case; otherwise a
    // later refusal could not show that it leaves the flag alone.
    Model().ProjectModified = false;
    window.PrefsBtnClick();
    FinishTransition();
    // A QSpinBox clamps a value to its range, so this holds only if the control's own range is
    // wide enough for -5 and 99999.
    EXPECT_EQ(Find<QSpinBox>("Days")->value(), std::stoi(c.days));
    if (c.refused) questions_.ExpectAsk(MessageAnswer::kOk);
    window.OKBtnClick();
    EXPECT_EQ(Model().PrefsList.Value(kDays), c.days);
    if (!c.refused) {
      EXPECT_EQ(window.CurrentPage(), Page::kProject);
      FinishTransition();
      continue;
    }
    EXPECT_EQ(questions_.asked.back().text,
              std::string("The site cannot expire after ") + c.days +
                  " days: give a whole number of days from 1 to 36500.");
    EXPECT_EQ(window.CurrentPage(), Page::kPrefs);
    EXPECT_FALSE(Model().ProjectModified);
    // A refused OK leaves the page open, so it has to be cancelled before the next case can open
    // it.
    window.CancelBtnClick();
    FinishTransition();
    EXPECT_EQ(Model().PrefsList.Value(kDays), c.days);
  }
}

TEST_F(PrefsPageTest, ADaysThatIsNoNumberStopsTheOpening) {
  ui::MainWindow& window = Open();
  // The leading 3 must not be taken as the number: the text has to be an integer as a whole.
  Model().PrefsList.SetValue(kDays, "3x");
  questions_.ExpectError();
  window.PrefsBtnClick();
  EXPECT_EQ(questions_.asked.back().text, "'3x' is not a valid integer value");
  // The error has to come before the page change begins, so the project page stays current with
  // its buttons still showing.
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  EXPECT_TRUE(Find("SaveBtn")->isVisible());
  EXPECT_TRUE(Find("CompileBtn")->isVisible());
}

TEST_F(PrefsPageTest, ThePreviewPlaysTheProjectsOwnAnimationWhenThereIsOne) {
  ui::MainWindow& window = Open();
  auto* preview = Find<ui::AviPlayer>("Animate1");
  window.PrefsBtnClick();
  EXPECT_EQ(preview->FileName(), WorkDir() + kDefaultAnimationFile);
  window.CancelBtnClick();

  // The file is put straight into the working directory, so its presence at the next opening is
  // what makes the preview prefer it to the default animation.
  std::filesystem::copy_file(WorkDir() + kDefaultAnimationFile, WorkDir() + kAnimationEntry);
  window.PrefsBtnClick();
  EXPECT_EQ(preview->FileName(), WorkDir() + kAnimationEntry);
  EXPECT_TRUE(preview->Playing());
}

TEST_F(PrefsPageTest, SaveAsDefaultWritesThePageAndLeavesTheProjectAlone) {
  ui::MainWindow& window = Open();
  Model().Fields = {At("site"), At("site/index.html"), "Trips", At("trips")};
  const SettingsList before = Model().PrefsList;
  window.PrefsBtnClick();
  // AllowPrint starts on and Overwrite starts off, so the saved defaults differ from a new
  // project's in both directions. AllowFind is left alone to show that unchanged boxes are saved
  // too.
  Click("AllowPrint");
  Click("Overwrite");
  QTest::mouseClick(Find("DefaultBtn"), Qt::LeftButton);

  EXPECT_EQ(window.CurrentPage(), Page::kPrefs);
  EXPECT_EQ(Model().PrefsList, before);
  EXPECT_FALSE(Model().ProjectModified);
  // The project's own fields are no defaults: they stay, and the next save
  // keeps them.
  const ProjectFields fields{At("site"), At("site/index.html"), "Trips", At("trips")};
  EXPECT_EQ(Model().Fields, fields);

  // A new project starts from what was saved.
  window.CancelBtnClick();
  // The window was started without a defaults file, so the changed values below can only come from
  // what DefaultBtn saved.
  window.NewBtnClick();
  EXPECT_EQ(Model().PrefsList.Value(kAllowPrint), "0");
  EXPECT_EQ(Model().PrefsList.Value(kOverwrite), "1");
  EXPECT_EQ(Model().PrefsList.Value(kAllowFind), "1");
}

TEST_F(PrefsPageTest, TheKeyboardVisitsTheControlsInTheirOrder) {
  ui::MainWindow& window = Open();
  window.PrefsBtnClick();
  FinishTransition();
  Click("InstallFile");  // enables the installer button, so that it takes focus
  const char* order[] = {
      "AllowFind",      "InstallFile",  "SeperateData", "Overwrite", "TimeOut",     "CustomIcon",
      "HomePage",       "AllowSearch",  "AllowPrint",   "AllowMail", "AllowSource", "AllowMenu",
      "AllowFavorites", "Maximize",     "ProvideLinks", "OKBtn",     "DefaultBtn",  "CancelBtn",
      "SetupPrefsBtn",  "SetPasswords", "CustomAVI",
  };
  Find(order[0])->setFocus();
  for (size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Stops the test when focus is lost, because the next line and the next key press both use the
    // focused widget.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), order[i]);
  }
  // TimeOut is off, so Days is disabled and Tab passes over it. Its focus policy shows that it can
  // be reached once enabled.
  EXPECT_TRUE(Find<QSpinBox>("Days")->focusPolicy() & Qt::TabFocus);
}

}  // namespace
}  // namespace quorvex::testing
