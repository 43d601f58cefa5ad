/*
 * Drives the installer preferences page and its licence editor through their named controls, and
 * checks what reaches a SettingsList and the disk. A typical test loads a list built from
 * SetupValues, works the controls and reads the outcome back through StoreIn, as OK would.
 * Questions and file choosers are answered by questions_: a test queues the answers before the
 * click that asks for them, and TearDown fails if one is left over. The licence text moves between
 * three files in the working directory: defaultlic, deflic and staged-deflic. Passes that share
 * one directory and page therefore clean up what they saved and finish closing the editor before
 * the next begins.
 */
#include "ui/setup_prefs_page.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "project/setting_keys.h"
#include "tests/ui/widgets/widget_test_support.h"
#include "tests/ui/window_fixture.h"
#include "ui/licence_window.h"

namespace quorvex::testing {
namespace {

// What SetupWork holds for each installer key, by the page's own spelling.
struct SetupValues {
  // The tests fill these fields by position, so their order is part of each brace list below. All
  // are strings: a field inserted in the middle would still compile and shift the values after it.
  std::string setup_exe;
  std::string seperate_data;
  std::string user_details;
  std::string show_licence;
  std::string licence_path;
  std::string program_dir;
  std::string encrypt_install;
  std::string mail_addr;
  std::string password;
  std::string dest_dir;
};

// Spells the keys out instead of taking them from kInstallerKeys, so a constant whose spelling
// changes makes the tests disagree with the page.
SettingsList SetupWorkOf(const SetupValues& values) {
  SettingsList list;
  list.SetValue("SetupExe", values.setup_exe);
  list.SetValue("SetUpSeperateData", values.seperate_data);
  list.SetValue("UserDetails", values.user_details);
  list.SetValue("ShowLicence", values.show_licence);
  list.SetValue("LicencePath", values.licence_path);
  list.SetValue("ProgramDir", values.program_dir);
  list.SetValue("EncryptInstall", values.encrypt_install);
  list.SetValue("MailAddr", values.mail_addr);
  list.SetValue("InstPasswordStr", values.password);
  list.SetValue("DestDir", values.dest_dir);
  return list;
}

// Reads bytes as they are, so line ends and encodings can be compared exactly. A file that is not
// there reads as an empty string, which is why tests about presence ask std::filesystem::exists
// instead.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the page is asked to read it. An existing file is replaced.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The installer preferences page alone inside a window of the main window's
// size, over scripted questions and a working directory in a TempDir that
// holds the default licence text.
class SetupPrefsPageTest : public ::testing::Test {
 protected:
  // Two lines with no line end after the second, so a text that gained or lost one at the end
  // would not compare equal.
  static constexpr const char* kDefaultText = "The default licence.\nSecond line.";

  // Has to run before the first fixture object is built, because hints_ loads its picture from
  // these resources in its initializer. SetUp would be too late.
  static void SetUpTestSuite() { LoadArtResources(); }
  void SetUp() override {
    window_.setGeometry(200, 150, 410, 280);
    // No layout manages the page, so it gets its size by hand. The screenshot test relies on these
    // numbers.
    page_->setGeometry(0, 0, 410, 280);
    window_.show();
    WriteFile(temp_ / "defaultlic", kDefaultText);
  }
  void TearDown() override {
    EXPECT_TRUE(questions_.AllAnswered()) << "an expected question was never asked";
  }

  // Ends with a slash so that a file name can be appended directly. The page gets the same string,
  // and expected licence paths are compared with it character for character.
  std::string WorkDir() const { return temp_.Path().string() + "/"; }
  void Load(const SettingsList& list) { page_->Load(list, WorkDir()); }
  template <typename T>
  T* Find(const char* name) {
    // Searches the whole tree below the page, not just its direct children. A control of that name
    // but another type counts as missing, since T is matched too.
    T* found = page_->findChild<T*>(name);
    if (found == nullptr) ADD_FAILURE() << "no control " << name;
    return found;
  }
  QCheckBox& Box(const char* name) { return *Find<QCheckBox>(name); }
  QPushButton& Button(const char* name) { return *Find<QPushButton>(name); }
  // What OK stores, into an empty list; none when OK refused.
  std::optional<SettingsList> Stored() {
    // A page that OK refuses also shows an error box, so a test that expects a refusal has to
    // queue ExpectError first.
    SettingsList list;
    if (!page_->StoreIn(list)) return std::nullopt;
    return list;
  }
  // Goes through the whole of OK, so it works only while the page is acceptable: encryption needs
  // a password and user details need an address. Tests that end with one of these empty uncheck
  // its box first.
  std::string StoredValue(std::string_view key) {
    const std::optional<SettingsList> list = Stored();
    if (!list) ADD_FAILURE() << "OK refused the page";
    return list ? list->Value(key) : "";
  }

  // Opens the licence editor from the page (ShowLicence is checked first).
  ui::LicenceWindow* OpenEditor() {
    // The button is disabled while the box is clear, and click() does nothing on a disabled
    // button.
    Box("ShowLicence").setChecked(true);
    Button("EditLicenceBtn").click();
    // The editor is a child of the page and stays open after click() returns, so the test can
    // drive it straight away. An earlier editor still waiting for deletion could be found here
    // instead, hence FinishClosing between two openings.
    auto* editor = page_->findChild<ui::LicenceWindow*>("TLicenceForm");
    if (editor == nullptr) ADD_FAILURE() << "the licence editor did not open";
    return editor;
  }
  static QAction* MenuItem(ui::LicenceWindow& editor, const char* caption) {
    for (QAction* action : editor.findChild<QMenu*>("TFileSubMenu")->actions()) {
      // Captions are compared whole, ampersand included, which keeps "&Save" apart from "Save To
      // &File".
      if (action->text() == caption) return action;
    }
    ADD_FAILURE() << "no menu item " << caption;
    return nullptr;
  }
  // Replaces the editor's text as typing would.
  static void Type(ui::LicenceWindow& editor, const QString& text) {
    // Replacing a selection is an edit and marks the document as changed. setPlainText would start
    // the document afresh as unmodified, and the tests about unsaved text need the change.
    editor.Editor().selectAll();
    editor.Editor().insertPlainText(text);
  }
  static void FinishClosing() {
    // deleteLater only posts an event, and no event loop runs between the lines of a test.
    // Delivering these events here makes a closed editor really disappear, so that findChild and
    // QPointer can tell.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Declared first and so destroyed last: the directory outlives the window and any editor still
  // open in it.
  TempDir temp_;
  // Plays the user. What was asked is kept in asked and the file choosers in dialogs, so a test
  // that indexes them from 0 clears asked first when earlier questions may be in it.
  ScriptedQuestions questions_;
  ui::BalloonHint hints_{QImage(":/art/hint.png")};
  QWidget window_;
  // Owned by window_, which is declared after questions_ and hints_ and is therefore destroyed
  // before them, so the page never outlives the objects it was given.
  ui::SetupPrefsPage* page_ = new ui::SetupPrefsPage(questions_, hints_, &window_);
};

TEST_F(SetupPrefsPageTest, WhatIsLoadedIsStoredBackUnchanged) {
  // The rows cover each of the four destinations, both states of each flag, empty fields,
  // non-ASCII text, and tabs and equals signs inside values. A row with encryption on has a
  // password and one with user details on has an address, as OK would refuse it otherwise.
  const SetupValues cases[] = {
      {"/home/ann/out/setup.exe", "1", "1", "1", "/work/deflic", "My Program", "1",
       "ann@example.com", "secret", "Program Files"},
      {"/tmp/a\tb=c/Setup.exe", "0", "0", "0", "/w/defaultlic", "Dir=Name\tTab", "0", "", "",
       "Desktop"},
      {"/home/zoë/日本/setup.exe", "1", "0", "1", "/ü/deflic", "Prógramme 日本", "1", "",
       "pässwörd=\t日本", "Windows"},
      {"", "0", "1", "0", "", "", "0", "zoë@exämple.org", "", "Setup Directory"},
  };
  // One page takes all the rows in turn, so a value left behind by the row before would show up in
  // the comparison.
  for (const SetupValues& values : cases) {
    const SettingsList loaded = SetupWorkOf(values);
    Load(loaded);
    const std::optional<SettingsList> stored = Stored();
    ASSERT_TRUE(stored) << values.setup_exe;
    // Comparing whole lists also catches a key that the page stored but was never given.
    EXPECT_EQ(*stored, loaded) << stored->Text();
  }
}

TEST_F(SetupPrefsPageTest, StoringWritesEveryKeyInTheSetupWorkSpelling) {
  Load(SetupWorkOf({"x.exe", "1", "0", "0", "", "Dir", "0", "", "", "Desktop"}));
  SettingsList list;
  list.SetValue("Other", "kept");
  // Names are matched without regard to case, so this entry counts as SetupExe. It must take the
  // new value at index 1 instead of staying there with the old one while a second is added.
  list.SetValue("SETUPEXE", "old.exe");
  ASSERT_TRUE(page_->StoreIn(list));

  EXPECT_EQ(list.Value("Other"), "kept");
  EXPECT_EQ(list.Value("SetupExe"), "x.exe");
  EXPECT_EQ(list.IndexOfName("SetupExe"), 1) << "replaced in place";
  const std::string text = list.Text();
  // Searches the raw text because a lookup by name ignores case and would accept
  // SetupSeperateData, the spelling of the check box, as well.
  EXPECT_NE(text.find("SetUpSeperateData=1"), std::string::npos) << text;
  for (const InstallerKey& key : kInstallerKeys) {
    // These three are loaded empty above, and an empty value may leave its name out of the list.
    // The other keys have values here and must be present.
    const bool may_be_empty = key.setup_work_name == kLicencePath ||
                              key.setup_work_name == kMailAddr ||
                              key.setup_work_name == kInstPasswordStr;
    EXPECT_TRUE(may_be_empty || list.IndexOfName(key.setup_work_name) >= 0)
        << key.setup_work_name << " missing from\n"
        << text;
  }
}

TEST_F(SetupPrefsPageTest, AnUnknownOrMissingDestinationSelectsProgramFiles) {
  // A destination has to match as a whole: one of these has the wrong case and a trailing blank,
  // and another starts with a valid name but goes on after a tab.
  for (const char* destination : {"", "Elsewhere", "desktop ", "Desktop\tX"}) {
    // Moves the selection away from Program Files first. Without this, a page that ignored an
    // unknown destination and kept its old selection would pass.
    Load(SetupWorkOf({"", "0", "0", "0", "", "", "0", "", "", "Windows"}));
    Load(SetupWorkOf({"", "0", "0", "0", "", "", "0", "", "", destination}));
    EXPECT_EQ(Find<QComboBox>("Destination")->currentText(), "Applications (~/.local/opt)")
        << destination;
    // The unknown name is not carried through: OK writes the destination that the list fell back
    // to.
    EXPECT_EQ(StoredValue("DestDir"), "Program Files") << destination;
  }
}

// The list shows where each destination puts the program on this system; the
// project keeps the names its files have always held.
TEST_F(SetupPrefsPageTest, TheDestinationsShowWhereTheyInstall) {
  // Each pair holds the name stored in the project and the text shown for it, in the order of the
  // list.
  const std::pair<const char*, const char*> destinations[] = {
      {"Program Files", "Applications (~/.local/opt)"},
      {"Desktop", "Desktop"},
      {"Windows", "Shared data (~/.local/share)"},
      {"Setup Directory", "Beside the installation package"},
  };
  auto* list = Find<QComboBox>("Destination");
  ASSERT_EQ(list->count(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto& [stored, shown] = destinations[i];
    EXPECT_EQ(list->itemText(i).toStdString(), shown);
    // Checks the mapping both ways: "Windows" loads as "Shared data (~/.local/share)" and must be
    // stored as "Windows" again, never as the text shown.
    Load(SetupWorkOf({"", "0", "0", "0", "", "", "0", "", "", stored}));
    EXPECT_EQ(list->currentText().toStdString(), shown);
    EXPECT_EQ(StoredValue("DestDir"), stored);
  }
}

TEST_F(SetupPrefsPageTest, ButtonsAreEnabledExactlyWhileTheirBoxIsChecked) {
  const struct {
    const char* box;
    const char* button;
    // A pointer to member lets one loop set a different flag in each row while the other two stay
    // at 0.
    std::string SetupValues::*key;
  } rows[] = {
      {"EncryptInstall", "PasswordBtn", &SetupValues::encrypt_install},
      {"UserDetails", "MailBtn", &SetupValues::user_details},
      {"ShowLicence", "EditLicenceBtn", &SetupValues::show_licence},
  };
  for (const auto& row : rows) {
    // Also holds for the second and third rows, although pages were loaded by then: the earlier
    // rows left these boxes at 0.
    EXPECT_FALSE(Button(row.button).isEnabled()) << row.button << " at start";
    // Goes through both changes and ends on 1, so the first click below unchecks the box and the
    // second checks it again.
    for (const char* flag : {"1", "0", "1"}) {
      SetupValues values{"", "0", "0", "0", "", "", "0", "a@b", "pw", ""};
      values.*row.key = flag;
      Load(SetupWorkOf(values));
      EXPECT_EQ(Button(row.button).isEnabled(), std::string(flag) == "1")
          << row.button << " after loading " << flag;
    }
    Box(row.box).click();
    EXPECT_FALSE(Button(row.button).isEnabled()) << row.button << " after unchecking";
    Box(row.box).click();
    EXPECT_TRUE(Button(row.button).isEnabled()) << row.button << " after checking";
  }
}

TEST_F(SetupPrefsPageTest, ThePasswordPromptKeepsClearsOrTakesThePassword) {
  const struct {
    std::optional<std::string> answer;
    // Whether an error box follows the prompt. A refused answer leaves the old password in place,
    // just as Cancel does.
    bool refused;
    std::string password_after;
  } cases[] = {
      {std::nullopt, false, "old secret"},           // Cancel
      {"", false, ""},                               // an empty answer clears it
      {"  \t ", true, "old secret"},                 // blanks only
      {"two\nlines", true, "old secret"},            // a line break
      {std::string(1025, 'x'), true, "old secret"},  // too long
      {"new = secret\t1", false, "new = secret\t1"},
  };
  for (const auto& c : cases) {
    // Puts the old password back for each case and turns encryption on, without which the password
    // button could not be clicked.
    Load(SetupWorkOf({"", "0", "0", "0", "", "", "1", "", "old secret", ""}));
    questions_.asked.clear();
    // The answers are queued in the order the page asks: the prompt first, then the error box if
    // the answer is refused.
    questions_.ExpectPassword(c.answer);
    if (c.refused) questions_.ExpectError();
    Button("PasswordBtn").click();

    ASSERT_FALSE(questions_.asked.empty());
    EXPECT_EQ(questions_.asked[0].kind, "password");
    EXPECT_EQ(questions_.asked[0].text, "Installation Password");
    EXPECT_EQ(questions_.asked[0].current, "old secret");
    if (c.refused) {
      ASSERT_EQ(questions_.asked.size(), 2u);
      EXPECT_EQ(questions_.asked[1].kind, "error");
      // A refused answer is still something the user typed as a password, so the message may say
      // what is wrong but not repeat it. value() is fine here because each refused case has an
      // answer.
      EXPECT_EQ(questions_.asked[1].text.find(c.answer.value()), std::string::npos)
          << "the error box shows the password";
    }
    Box("EncryptInstall").setChecked(false);  // so that OK takes an empty password
    EXPECT_EQ(StoredValue("InstPasswordStr"), c.password_after) << c.answer.value_or("(none)");
  }
}

TEST_F(SetupPrefsPageTest, NoControlOrHintShowsThePassword) {
  const std::string password = "hidden-pass-word";
  Load(SetupWorkOf({"", "0", "0", "0", "", "", "1", "", password, ""}));
  questions_.ExpectPassword("another-hidden-one");
  Button("PasswordBtn").click();
  // Looks for the password that was loaded as well as the one just entered, since either could end
  // up in a caption or a hint.
  for (const std::string& secret : {password, std::string("another-hidden-one")}) {
    const QString text = QString::fromStdString(secret);
    for (const QLineEdit* edit : page_->findChildren<QLineEdit*>())
      EXPECT_FALSE(edit->text().contains(text)) << edit->objectName().toStdString();
    for (const QLabel* label : page_->findChildren<QLabel*>())
      EXPECT_FALSE(label->text().contains(text));
    // Hidden and disabled widgets are searched too, as findChildren does not care whether a
    // control shows.
    for (const QWidget* widget : page_->findChildren<QWidget*>()) {
      const std::string name = widget->objectName().toStdString();
      EXPECT_FALSE(hints_.HintOf(widget).contains(text)) << name;
      EXPECT_FALSE(widget->toolTip().contains(text)) << name;
      if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        EXPECT_FALSE(button->text().contains(text)) << name;
      }
    }
    for (const QComboBox* box : page_->findChildren<QComboBox*>())
      EXPECT_EQ(box->findText(text, Qt::MatchContains), -1);
  }
  // Proves that the new password was really taken. Had the prompt been ignored, the searches above
  // would have passed for the second secret without testing anything.
  EXPECT_EQ(StoredValue("InstPasswordStr"), "another-hidden-one");
}

TEST_F(SetupPrefsPageTest, OnlyAMailAddressIsTakenForTheUserDetails) {
  const struct {
    // An address needs exactly one @ with text on both sides and no blank or tab inside. Blanks
    // around it are trimmed: the third case is stored without its leading spaces and trailing tab.
    // An empty answer clears the address, while no answer means Cancel.
    std::optional<std::string> answer;
    std::string address_after;  // "old@example.com" when refused or cancelled
  } cases[] = {
      {std::nullopt, "old@example.com"},
      {"ann@example.com", "ann@example.com"},
      {"  zoë@exämple.org\t", "zoë@exämple.org"},
      {"", ""},
      {"ann.example.com", "old@example.com"},
      {"ann@@example.com", "old@example.com"},
      {"a@b@c", "old@example.com"},
      {"@example.com", "old@example.com"},
      {"ann@", "old@example.com"},
      {"ann smith@example.com", "old@example.com"},
      {"ann@exa\tmple.com", "old@example.com"},
  };
  for (const auto& c : cases) {
    Load(SetupWorkOf({"", "0", "1", "0", "", "", "0", "old@example.com", "", ""}));
    questions_.asked.clear();
    questions_.ExpectText(c.answer);
    // Cancel also leaves the old address but shows no error, so it takes both an answer and an
    // unchanged address to make a refusal. That gives two questions for "ann@" and one for Cancel.
    const bool refused = c.answer && c.address_after == "old@example.com";
    if (refused) questions_.ExpectError();
    Button("MailBtn").click();

    ASSERT_FALSE(questions_.asked.empty());
    EXPECT_EQ(questions_.asked[0].current, "old@example.com");
    EXPECT_EQ(questions_.asked.size(), refused ? 2u : 1u) << c.answer.value_or("(none)");
    Box("UserDetails").setChecked(false);  // so that OK takes an empty address
    EXPECT_EQ(StoredValue("MailAddr"), c.address_after) << c.answer.value_or("(none)");
  }
}

TEST_F(SetupPrefsPageTest, OkRefusesEncryptionWithoutPasswordAndDetailsWithoutAddress) {
  const struct {
    // Each row has just one box checked without its value, so a single error box is expected and
    // its text can be tied to that box.
    SetupValues values;
    const char* names;  // a word the error box must hold
  } cases[] = {
      {{"", "0", "0", "0", "", "", "1", "", "", ""}, "password"},
      {{"", "0", "1", "0", "", "", "0", "", "", ""}, "e-mail address"},
  };
  for (const auto& c : cases) {
    Load(SetupWorkOf(c.values));
    SettingsList list;
    // The list starts with a value of its own, so a page that wrote some keys before finding the
    // problem would be caught by the comparison with the copy.
    list.SetValue("SetupExe", "untouched.exe");
    const SettingsList before = list;
    questions_.asked.clear();
    questions_.ExpectError();
    EXPECT_FALSE(page_->StoreIn(list)) << c.names;
    EXPECT_EQ(list, before) << "something was written";
    ASSERT_EQ(questions_.asked.size(), 1u);
    EXPECT_NE(questions_.asked[0].text.find(c.names), std::string::npos)
        << questions_.asked[0].text;
  }
}

TEST_F(SetupPrefsPageTest, ResetEmptiesTheFieldsAndSelectsProgramFiles) {
  // Gives the fields and the destination values other than those Reset sets, so that each
  // expectation below needs a real change.
  Load(SetupWorkOf({"/a/setup.exe", "1", "0", "1", "/w/deflic", "Dir", "0", "", "", "Desktop"}));
  page_->Reset();
  EXPECT_EQ(Find<QLineEdit>("FileNameBox")->text(), "");
  EXPECT_EQ(Find<QLineEdit>("DirName")->text(), "");
  EXPECT_EQ(Find<QComboBox>("Destination")->currentText(), "Applications (~/.local/opt)");
  // The boxes keep their states.
  EXPECT_TRUE(Box("SetupSeperateData").isChecked());
  EXPECT_TRUE(Box("ShowLicence").isChecked());
}

TEST_F(SetupPrefsPageTest, ThePackageChooserFillsTheFileNameBox) {
  Load(SetupWorkOf({"/old/setup.exe", "0", "0", "0", "", "", "0", "", "", ""}));
  // The chooser is an action, not a button, so it is triggered instead of clicked.
  QAction* chooser = page_->findChild<QAction*>("FileNameBoxBtn");
  ASSERT_NE(chooser, nullptr);
  // No file name stands for Cancel, which must leave the text in the box alone.
  questions_.ExpectSave(std::nullopt);
  chooser->trigger();
  EXPECT_EQ(Find<QLineEdit>("FileNameBox")->text(), "/old/setup.exe");
  questions_.ExpectSave("/new/Setup Ünï.exe");
  chooser->trigger();
  EXPECT_EQ(StoredValue("SetupExe"), "/new/Setup Ünï.exe");
  ASSERT_EQ(questions_.dialogs.size(), 2u);
  EXPECT_EQ(questions_.dialogs[0].title, "Installation Package");
  // The chooser opens on the path already in the box. dialogs keeps both requests, and index 0 is
  // the one that was cancelled.
  EXPECT_EQ(questions_.dialogs[0].file_name, "/old/setup.exe");
  // A Linux program has no extension: the chooser adds none, and its filter
  // names none.
  EXPECT_EQ(questions_.dialogs[0].default_extension, "");
  EXPECT_EQ(questions_.dialogs[0].filter.find(".exe"), std::string::npos);
}

TEST_F(SetupPrefsPageTest, LabelMnemonicsMoveToTheirFields) {
  const std::pair<const char*, const char*> labels[] = {
      {"Setup &File", "FileNameBox"},
      {"Program Directory &Name", "DirName"},
      {"Program &Destination Directory", "Destination"},
  };
  for (const auto& [caption, field] : labels) {
    const QLabel* found = nullptr;
    // The labels are looked up by caption, ampersand included. The buddy is the control that Qt
    // gives the focus when the mnemonic is pressed, so Alt+F should lead to FileNameBox.
    for (const QLabel* label : page_->findChildren<QLabel*>())
      if (label->text() == caption) found = label;
    ASSERT_NE(found, nullptr) << caption;
    EXPECT_EQ(found->buddy(), Find<QWidget>(field)) << caption;
  }
}

TEST_F(SetupPrefsPageTest, PageScreenshot) {
  // Encryption is off and the other two boxes are on, so the picture shows a disabled button
  // beside enabled ones.
  Load(SetupWorkOf({"/home/ann/out/Setup.exe", "1", "1", "1", "", "My Program", "0",
                    "ann@example.com", "", "Desktop"}));
  const QImage shot = page_->grab().toImage();
  // An image counts device pixels, so this equals the page's size at a scale factor of 1.
  EXPECT_EQ(shot.size(), QSize(410, 280));
  SaveShot(shot, "setup_prefs_page");
}

// The licence editor.

TEST_F(SetupPrefsPageTest, TheEditorOpensOnTheLicenceTextCentredOverTheWindow) {
  Load(SetupWorkOf({"", "0", "0", "1", WorkDir() + "defaultlic", "", "0", "", "", ""}));
  ui::LicenceWindow* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(editor->isModal());
  EXPECT_EQ(editor->windowTitle(), "User Licence Agreement");
  EXPECT_EQ(editor->size(), QSize(496, 408));
  // Both are top-level windows, so both geometries are in screen coordinates. The editor is larger
  // than its window and overhangs it: a 410x280 window at 200,150 has its centre at 404,289, which
  // puts a 496x408 editor at 157,86.
  EXPECT_EQ(editor->geometry().center(), window_.geometry().center())
      << editor->geometry().x() << "," << editor->geometry().y() << " "
      << editor->geometry().width() << "x" << editor->geometry().height();
  EXPECT_EQ(editor->Editor().toPlainText(), kDefaultText);
  EXPECT_EQ(editor->Editor().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  const QStringList captions = {"&Load From File", "Save To &File", "&Save", "&Exit"};
  const QStringList hints = {
      "Load licence from external text file", "Save licence to external text file",
      "Save licence\r\n(not saved to project until\r\nyou finish editing preferences)\r\n",
      "Exit licence editor"};
  // Items are compared by index, so their order in the menu counts as well as their texts.
  const QList<QAction*> items = editor->findChild<QMenu*>("TFileSubMenu")->actions();
  ASSERT_EQ(items.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i]->text(), captions[i]);
    EXPECT_EQ(items[i]->statusTip(), hints[i]);
  }
  SaveShot(editor->grab().toImage(), "licence_window");
  editor->reject();  // unchanged: closes without a question
  FinishClosing();
  EXPECT_EQ(page_->findChild<ui::LicenceWindow*>(), nullptr);
  // Opening and closing without a save must not redirect the path to a staged copy.
  EXPECT_EQ(StoredValue("LicencePath"), WorkDir() + "defaultlic");
}

TEST_F(SetupPrefsPageTest, TheEditorPrefersTheProjectsSavedLicence) {
  WriteFile(temp_ / "deflic", "The project's own licence.");
  Load(SetupWorkOf({"", "0", "0", "1", WorkDir() + "defaultlic", "", "0", "", "", ""}));
  ui::LicenceWindow* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // The path in the project still names defaultlic, yet deflic wins because it exists in the
  // working directory.
  EXPECT_EQ(editor->Editor().toPlainText(), "The project's own licence.");
  editor->reject();
}

// The licence saved waits beside the project's until the preferences' OK.
TEST_F(SetupPrefsPageTest, SaveWritesTheStagedLicenceAndTheLicencePathFollows) {
  Load(SetupWorkOf({"", "0", "0", "1", WorkDir() + "defaultlic", "", "0", "", "", ""}));
  ui::LicenceWindow* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Type(*editor, "Ünïcode licence\nline two");
  MenuItem(*editor, "&Save")->trigger();

  // ReadFile returns raw bytes, so this also checks that the text is written as UTF-8 with plain
  // line feeds.
  EXPECT_EQ(ReadFile(temp_ / "staged-deflic"), "Ünïcode licence\nline two");
  EXPECT_EQ(ReadFile(temp_ / "defaultlic"), kDefaultText);
  // The path follows as soon as the save succeeds, while the editor is still open.
  EXPECT_EQ(StoredValue("LicencePath"), WorkDir() + "staged-deflic");
  MenuItem(*editor, "&Exit")->trigger();  // saved: no question
  FinishClosing();
  EXPECT_EQ(page_->findChild<ui::LicenceWindow*>(), nullptr);

  // Loading the project again forgets the saved state until the next save.
  Load(SetupWorkOf({"", "0", "0", "1", "/elsewhere/lic", "", "0", "", "", ""}));
  // staged-deflic is still on disk at this point. Its presence alone must not redirect the path:
  // that takes a save made since the last Load.
  EXPECT_EQ(StoredValue("LicencePath"), "/elsewhere/lic");
}

TEST_F(SetupPrefsPageTest, LoadFromFileAndSaveToFile) {
  Load(SetupWorkOf({"", "0", "0", "1", WorkDir() + "defaultlic", "", "0", "", "", ""}));
  WriteFile(temp_ / "mine.txt", "Mine\r\nwith Windows line ends\r\n");
  ui::LicenceWindow* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);

  questions_.ExpectOpen(std::nullopt);
  MenuItem(*editor, "&Load From File")->trigger();
  EXPECT_EQ(editor->Editor().toPlainText(), kDefaultText);
  questions_.ExpectOpen((temp_ / "mine.txt").string());
  MenuItem(*editor, "&Load From File")->trigger();
  // Each CR LF pair becomes one line end, and the last one is kept. The export below writes the
  // same text, so a file with Windows line ends comes out with plain line feeds.
  EXPECT_EQ(editor->Editor().toPlainText(), "Mine\nwith Windows line ends\n");

  questions_.ExpectSave((temp_ / "out.txt").string());
  MenuItem(*editor, "Save To &File")->trigger();
  EXPECT_EQ(ReadFile(temp_ / "out.txt"), "Mine\nwith Windows line ends\n");
  // Exporting to a file of the user's choice is not the same as saving for the project, so nothing
  // is staged.
  EXPECT_FALSE(std::filesystem::exists(temp_ / "staged-deflic"));
  EXPECT_EQ(questions_.dialogs.at(0).title, "Load Licence From File");

  // Neither is the project's licence yet: closing asks.
  questions_.ExpectAsk(MessageAnswer::kNo);
  editor->close();
  EXPECT_FALSE(std::filesystem::exists(temp_ / "staged-deflic"));
  // Answering No drops the loaded text, and the path stays what the project had.
  EXPECT_EQ(StoredValue("LicencePath"), WorkDir() + "defaultlic");
}

TEST_F(SetupPrefsPageTest, ClosingWithUnsavedEditsAsks) {
  const struct {
    MessageAnswer answer;
    bool closes;
    bool saves;
  } cases[] = {
      {MessageAnswer::kYes, true, true},
      {MessageAnswer::kNo, true, false},
      {MessageAnswer::kCancel, false, false},
  };
  for (const auto& c : cases) {
    for (const bool by_exit : {true, false}) {
      // Removes what a Yes in an earlier pass saved, so that the check for the file below speaks
      // for this pass alone.
      std::filesystem::remove(temp_ / "staged-deflic");
      Load(SetupWorkOf({"", "0", "0", "1", WorkDir() + "defaultlic", "", "0", "", "", ""}));
      // A QPointer turns null when its object is deleted, which is how the test sees whether the
      // window really closed.
      QPointer<ui::LicenceWindow> editor = OpenEditor();
      ASSERT_NE(editor, nullptr);
      Type(*editor, "Edited");
      questions_.asked.clear();
      questions_.ExpectAsk(c.answer);
      if (by_exit) {
        MenuItem(*editor, "&Exit")->trigger();
      } else {
        editor->close();
      }
      // Has to come before the isNull check: until the posted deletion is delivered, a closed
      // editor still exists.
      FinishClosing();
      const std::string what = std::string(by_exit ? "Exit" : "close") + " answered " +
                               std::to_string(static_cast<int>(c.answer));
      ASSERT_EQ(questions_.asked.size(), 1u) << what;
      EXPECT_EQ(editor.isNull(), c.closes) << what;
      EXPECT_EQ(std::filesystem::exists(temp_ / "staged-deflic"), c.saves) << what;
      if (c.saves) {
        EXPECT_EQ(ReadFile(temp_ / "staged-deflic"), "Edited") << what;
      }
      EXPECT_EQ(StoredValue("LicencePath"), WorkDir() + (c.saves ? "staged-deflic" : "defaultlic"))
          << what;
      // After Cancel the editor is still there with its edits, so closing it asks once more. If it
      // stayed, the next pass could find it instead of its own editor.
      if (editor) {
        EXPECT_TRUE(editor->isVisible()) << what;
        questions_.ExpectAsk(MessageAnswer::kNo);
        editor->reject();
        FinishClosing();
      }
    }
  }
}

TEST_F(SetupPrefsPageTest, LatinOneBytesReadAsLatinOne) {
  // "Café" in Latin-1, "naïve" in UTF-8 and a lone Latin-1 "ÿ" at the end.
  WriteFile(temp_ / "latin.txt", "Caf\xe9 na\xc3\xafve \xa9 2024 \xff");
  Load(SetupWorkOf({"", "0", "0", "1", (temp_ / "latin.txt").string(), "", "0", "", "", ""}));
  ui::LicenceWindow* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // The bytes are judged one sequence at a time, not file by file: C3 AF is valid UTF-8 and gives
  // one letter, while E9 before a space is not and is read as Latin-1.
  EXPECT_EQ(editor->Editor().toPlainText(), QString::fromUtf8("Café naïve © 2024 ÿ"));
  MenuItem(*editor, "&Save")->trigger();
  // Saving settles on UTF-8, so the single byte E9 comes back as the two bytes C3 A9.
  EXPECT_EQ(ReadFile(temp_ / "staged-deflic"), "Café naïve © 2024 ÿ");
  editor->reject();
}

TEST_F(SetupPrefsPageTest, FilesThatCannotBeReadAreReportedByName) {
  std::filesystem::create_directory(temp_ / "folder.txt");
  // 1048577 bytes, one more than the largest file that is still read.
  WriteFile(temp_ / "huge.txt", std::string((1 << 20) + 1, 'x'));
  const std::string unreadable[] = {(temp_ / "missing.txt").string(),
                                    (temp_ / "folder.txt").string(), (temp_ / "huge.txt").string()};
  for (const std::string& path : unreadable) {
    // On opening: the text starts empty.
    Load(SetupWorkOf({"", "0", "0", "1", path, "", "0", "", "", ""}));
    questions_.asked.clear();
    // Queued before the editor opens, because it reads the file while opening. The failure is
    // reported, but the window still comes up.
    questions_.ExpectError();
    ui::LicenceWindow* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Editor().toPlainText(), "");
    ASSERT_EQ(questions_.asked.size(), 1u);
    EXPECT_NE(questions_.asked[0].text.find(path), std::string::npos) << questions_.asked[0].text;

    // From Load From File: the text stays.
    Type(*editor, "Kept");
    // Saving now leaves nothing unsaved, so a failed load that wrongly marked the text as changed
    // would bring up a question nobody queued at the reject below.
    MenuItem(*editor, "&Save")->trigger();
    questions_.asked.clear();
    questions_.ExpectOpen(path);
    questions_.ExpectError();
    MenuItem(*editor, "&Load From File")->trigger();
    EXPECT_EQ(editor->Editor().toPlainText(), "Kept");
    EXPECT_NE(questions_.asked.back().text.find(path), std::string::npos);
    editor->reject();  // nothing unsaved
    FinishClosing();
    // Removes the staged file so that the next path is tried in the same directory state as the
    // first.
    std::filesystem::remove(temp_ / "staged-deflic");
  }
  // A file of exactly 1 MB is still read: 16384 lines of 63 letters.
  std::string lines;
  // Each line is 64 bytes with its line end, and 16384 times 64 is 1048576, exactly the limit. The
  // text is plain ASCII, so the editor's length in characters is the same number.
  for (int line = 0; line < 16384; ++line) lines += std::string(63, 'x') + "\n";
  WriteFile(temp_ / "huge.txt", lines);
  Load(SetupWorkOf({"", "0", "0", "1", (temp_ / "huge.txt").string(), "", "0", "", "", ""}));
  ui::LicenceWindow* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Editor().toPlainText().size(), 1 << 20);
  editor->reject();
}

TEST_F(SetupPrefsPageTest, AFailedSaveKeepsTheOldLicenceAndTheWindow) {
  // A staged licence that cannot be replaced: a folder with something in it.
  std::filesystem::create_directories(temp_ / "staged-deflic" / "inside");
  Load(SetupWorkOf({"", "0", "0", "1", WorkDir() + "defaultlic", "", "0", "", "", ""}));
  QPointer<ui::LicenceWindow> editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Type(*editor, "Edited");
  questions_.asked.clear();
  questions_.ExpectError();
  MenuItem(*editor, "&Save")->trigger();
  // The message names the file that could not be written, so the user can tell which path is in
  // the way.
  EXPECT_NE(questions_.asked.at(0).text.find(WorkDir() + "staged-deflic"), std::string::npos)
      << questions_.asked.at(0).text;
  // Only a save that succeeded may redirect the path, so the project still points at a licence
  // that exists.
  EXPECT_EQ(StoredValue("LicencePath"), WorkDir() + "defaultlic");

  // Yes to saving on close fails the same way: the window stays.
  questions_.ExpectAsk(MessageAnswer::kYes);
  // The close question comes first and the error second, as Yes leads to a save that fails.
  questions_.ExpectError();
  editor->close();
  FinishClosing();
  // Closing now would lose the edits that the user asked to keep, so the failed save has to cancel
  // the close.
  ASSERT_FALSE(editor.isNull());
  EXPECT_TRUE(editor->isVisible());

  // Save To File into a missing folder.
  questions_.ExpectSave((temp_ / "no" / "such.txt").string());
  questions_.ExpectError();
  MenuItem(*editor, "Save To &File")->trigger();
  EXPECT_NE(questions_.asked.back().text.find((temp_ / "no" / "such.txt").string()),
            std::string::npos);

  // A failed save or export does not count as saved, so closing asks again, and No is the way out
  // without writing.
  questions_.ExpectAsk(MessageAnswer::kNo);
  editor->reject();
  FinishClosing();
  EXPECT_TRUE(editor.isNull());
  // The folder in the way is left as it was, contents included.
  EXPECT_TRUE(std::filesystem::is_directory(temp_ / "staged-deflic" / "inside"));
}

}  // namespace
}  // namespace quorvex::testing
