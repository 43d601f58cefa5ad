/*
 * Drives the main window from the keyboard and checks that a key does what a click on its button
 * would do, and nothing where that button could not be clicked. A Mode brings a new window to one
 * page or state, and StartIn applies it and activates the window so that focus and shortcuts work.
 * Press then sends keys to the focused control, and the tests look at clicks counted by signal
 * spies, at the name of the focused control or at the project's own values. The buttons and their
 * keys come from ui::KeyTable(), which ties the spies and the hint checks to the same table.
 */
#include "ui/shortcuts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"

namespace quorvex::testing {
namespace {

using ui::Page;
using Names = std::vector<std::string>;

// The window in one of its modes, reached as a user would reach it.
struct Mode {
  // Used in failure messages, to tell which of the looped cases went wrong.
  const char* name;
  // Does its own waiting for page changes. StartIn does not wait afterwards, because one mode has
  // to be handed over with its transition still running.
  std::function<void(ui::MainWindow&)> enter;
};

class ShortcutsTest : public WindowTest {
 protected:
  // Starts the window, puts it into `mode` and makes it the active window,
  // so that its keys and its focus chain work.
  ui::MainWindow& StartIn(const Mode& mode) {
    // Tests call this once per case. The old window goes before the new one is made, so controls
    // found in it must not be used after this call.
    window_.reset();
    ui::MainWindow& window = Start();
    FinishTransition();
    mode.enter(window);
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << mode.name;
    return window;
  }

  // Clicks the buttons named `names` one after the other, waiting for each
  // page change.
  void Click(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      Find<QAbstractButton>(name)->click();
      FinishTransition();
    }
  }

  // The name a user knows the focused control by: the nearest named widget
  // (an editable drop-down's or spin box's own field has none of its own).
  static std::string FocusName() {
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
      const QString name = widget->objectName();
      // Qt names some of its inner widgets itself, such as qt_spinbox_lineedit, so a name with
      // that prefix is passed over and the walk goes on to the control around it.
      if (!name.isEmpty() && !name.startsWith("qt_")) return name.toStdString();
    }
    return "(none)";
  }

  // Presses `key` where the keyboard is, as a user would.
  void Press(QKeySequence key) {
    // With nothing focused the key goes to the window itself, where the shortcuts still apply.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
    // Sends just the first chord of the sequence, which is enough because the keys in these tests
    // have a single chord each.
    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
  }
};

// Needs no steps, since a new window already shows the project page.
const Mode kProjectMode{"project page", [](ui::MainWindow&) {}};
const Mode kPrefsMode{"preferences", [](ui::MainWindow& w) {
                        w.PrefsBtnClick();
                        // Waits here because a Mode gets the window alone and cannot call the
                        // fixture's FinishTransition.
                        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.TransitionRunning(); }));
                      }};
// Each page inside the preferences, reached through its button; the boxes
// that enable those buttons are ticked first.
Mode PrefsPageMode(const char* name, std::vector<const char*> clicks) {
  // The list is captured by copy: enter runs long after this function has returned and its
  // parameter is gone.
  return {name, [clicks](ui::MainWindow& w) {
            w.PrefsBtnClick();
            for (const char* click : clicks) {
              // Each click waits for the page change before it. click() does nothing on a disabled
              // button, so a click made too early could be lost without a sign.
              EXPECT_TRUE(QTest::qWaitFor([&] { return !w.TransitionRunning(); }));
              w.findChild<QAbstractButton*>(click)->click();
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.TransitionRunning(); }));
          }};
}
// These modes are built before main runs, so they may hold names and functions but must not touch
// a widget until enter is called. InstallFile comes first because its box enables SetupPrefsBtn.
const Mode kSetupMode = PrefsPageMode("installer preferences", {"InstallFile", "SetupPrefsBtn"});
const Mode kLinkMode = PrefsPageMode("link buttons", {"ProvideLinks", "LinkBtn"});
const Mode kPasswordMode = PrefsPageMode("passwords", {"SetPasswords"});
const Mode kAddPasswordMode = PrefsPageMode("add password", {"SetPasswords", "NewPassBtn"});
// A compile as the window shows it while one runs.
const Mode kCompileMode{"compiling", [](ui::MainWindow& w) {
                          w.DisablePreferences();
                          w.ShowCompilePage();
                          w.DisableCommands();
                        }};
// The preferences page being left for the passwords: no page control shows
// until the transition ends.
const Mode kTransitionMode{"during a transition", [](ui::MainWindow& w) {
                             kPrefsMode.enter(w);
                             // No wait follows, unlike in the other page modes. Once the
                             // transition had ended, Enter and Esc would press the password page's
                             // OK and Cancel, and the expectation that only the rail answers would
                             // fail.
                             w.ShowPage(Page::kPassword);
                           }};

TEST_F(ShortcutsTest, EachKeyPressesItsButtonOnlyWhereTheMouseCouldClickIt) {
  const QKeySequence kO("Ctrl+O"), kN("Ctrl+N"), kS("Ctrl+S"), kShiftS("Ctrl+Shift+S"),
      kQ("Ctrl+Q"), kF1("F1"), kF5("F5"), kB("Ctrl+B"), kEsc("Esc"), kEnter("Return"),
      kPadEnter(Qt::Key_Enter);
  // Return and the keypad's Enter are different keys to Qt, so both are tried. A key added to
  // ui::KeyTable() has to be added here as well to be pressed.
  const std::vector<QKeySequence> keys = {kO,  kN, kS,   kShiftS, kQ,       kF1,
                                          kF5, kB, kEsc, kEnter,  kPadEnter};
  // The button each key presses in each mode; a key not listed presses none.
  const std::map<QKeySequence, std::string> rail = {
      {kO, "OpenBtn"}, {kN, "NewBtn"}, {kQ, "ExitBtn"}, {kF1, "HelpBtn"}};
  // insert leaves existing entries alone, so a mode's own meaning for a key would win over the
  // rail's.
  const auto with = [&rail](std::map<QKeySequence, std::string> more) {
    more.insert(rail.begin(), rail.end());
    return more;
  };
  const auto page = [&](const char* ok, const char* cancel) {
    return with({{kEnter, ok}, {kPadEnter, ok}, {kEsc, cancel}});
  };
  // While compiling, the rail is left out except for Help: Ctrl+O, Ctrl+N and Ctrl+Q must press
  // nothing, and Esc presses Compile, which then serves to abort.
  const struct {
    Mode mode;
    std::map<QKeySequence, std::string> pressed;
  } cases[] = {
      {kProjectMode,
       with({{kS, "SaveBtn"}, {kShiftS, "SaveAsBtn"}, {kF5, "CompileBtn"}, {kB, "CompileBtn"}})},
      {kPrefsMode, page("OKBtn", "CancelBtn")},
      {kSetupMode, page("SetupPrefsOkBtn", "SetUpPrefsCancelBtn")},
      {kLinkMode, page("OKLinkBtn", "CancelLinkBtn")},
      {kPasswordMode, page("OKPageEncryptBtn", "CancelPageEncryptBtn")},
      {kAddPasswordMode, page("PassOKBtn", "PassCancelBtn")},
      {kCompileMode, {{kF1, "HelpBtn"}, {kEsc, "Compile"}}},
      {kTransitionMode, rail},
  };
  for (const auto& c : cases) {
    ui::MainWindow& window = StartIn(c.mode);
    // Only which button a key presses counts here: what each does is tested
    // with its page.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    for (const ui::KeyRow& row : ui::KeyTable()) {
      for (const char* name : row.buttons) {
        auto* button = Find<QAbstractButton>(name);
        // Cuts everything that listens to the click, so one window can take all the keys in turn
        // without changing page or opening a dialog. The spy must be made after this, or it would
        // be cut off too.
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        spies[name] = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
      }
    }
    for (const QKeySequence& key : keys) {
      const auto expected = c.pressed.find(key);
      // Enter would press a focused button: that has a test of its own.
      if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
      Press(key);
      // Looks at all the spies for each key, so a key that pressed a second button also fails.
      // Ctrl+S on the project page must give SaveBtn one click and the others none; in the
      // preferences it must give none at all.
      for (auto& [name, spy] : spies) {
        const bool pressed = expected != c.pressed.end() && expected->second == name;
        EXPECT_EQ(spy->count(), pressed ? 1 : 0)
            << c.mode.name << ": " << key.toString().toStdString() << " and " << name;
        spy->clear();
      }
    }
    // The Exit button's click leads nowhere here, so a window that has closed was closed by a key
    // acting on its own, not through its button.
    EXPECT_TRUE(window.isVisible()) << c.mode.name;
  }
}

TEST_F(ShortcutsTest, EnterPressesAFocusedButtonAndOtherwiseThePagesOK) {
  const struct {
    const char* focus;
    const char* pressed;
  } cases[] = {
      {"CancelBtn", "CancelBtn"}, {"SetPasswords", "SetPasswords"}, {"NewBtn", "NewBtn"},
      {"AllowPrint", "OKBtn"},  // Space ticks a box; Enter is the page's
      {"Days", "OKBtn"},
  };
  for (const auto& c : cases) {
    StartIn(kPrefsMode);
    // Days is disabled until this box is checked, and a disabled control cannot take the focus.
    Find<QCheckBox>("TimeOut")->click();  // Days takes part
    auto* pressed = Find<QAbstractButton>(c.pressed);
    // Without its listeners the button only reports the click, and the page stays as it is. The
    // spy comes afterwards because this would disconnect it too.
    QObject::disconnect(pressed, &QAbstractButton::clicked, nullptr, nullptr);
    QSignalSpy spy(pressed, &QAbstractButton::clicked);
    Find(c.focus)->setFocus(Qt::TabFocusReason);
    // Makes sure the focus really arrived, as otherwise Enter would fall through to the page's OK
    // and prove nothing about this control.
    ASSERT_EQ(FocusName(), c.focus);
    Press(QKeySequence(Qt::Key_Return));
    EXPECT_EQ(spy.count(), 1) << c.focus;
  }
}

TEST_F(ShortcutsTest, EnterAndEscapeInAnOpenListStayInTheList) {
  ui::MainWindow& window = StartIn(kSetupMode);
  auto* destination = Find<QComboBox>("Destination");
  destination->setFocus(Qt::TabFocusReason);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    destination->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    // The key goes to the list's own view because the open list, not the closed box, handles keys
    // at this point.
    QTest::keyClick(destination->view(), Qt::Key_Down);
    QTest::keyClick(destination->view(), key);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    // On this page Enter is OK and Esc is Cancel, so a key that got past the list would have left
    // the page or started to.
    EXPECT_EQ(window.CurrentPage(), Page::kSetupPrefs) << key;
    EXPECT_FALSE(window.TransitionRunning()) << key;
  }
  // The first round moves from Applications down to Desktop, and Return takes it. The second moves
  // on to the third entry, and Escape drops that choice, so Desktop remains.
  EXPECT_EQ(destination->currentText(), "Desktop");
}

TEST_F(ShortcutsTest, EscapeAndEnterDoWhatThePagesButtonsDo) {
  ui::MainWindow& window = StartIn(kPrefsMode);
  const std::string stored = window.Core().Model().PrefsList.Value("AllowPrint");
  auto* allow_print = Find<QCheckBox>("AllowPrint");
  const bool shown = allow_print->isChecked();
  // Escape is Cancel: what the page shows is not kept.
  allow_print->setFocus(Qt::TabFocusReason);
  Press(QKeySequence(Qt::Key_Space));
  // Checks that Space really changed the box, since otherwise Escape would have nothing to
  // discard.
  EXPECT_NE(allow_print->isChecked(), shown);
  Press(QKeySequence(Qt::Key_Escape));
  // The current page changes as soon as the key is handled, before the transition ends, so no wait
  // is needed here. One is needed before the preferences are opened again.
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  EXPECT_FALSE(window.Core().Model().ProjectModified);
  EXPECT_EQ(window.Core().Model().PrefsList.Value("AllowPrint"), stored);

  // Enter is OK: the page's boxes go into the project.
  FinishTransition();
  window.PrefsBtnClick();
  FinishTransition();
  allow_print->setFocus(Qt::TabFocusReason);
  Press(QKeySequence(Qt::Key_Space));
  Press(QKeySequence(Qt::Key_Return));
  EXPECT_EQ(window.CurrentPage(), Page::kProject);
  EXPECT_TRUE(window.Core().Model().ProjectModified);
  // Opening the page again shows the project's value, so the box is back at shown and Space turns
  // it once. If it was checked, 0 is stored, otherwise 1.
  EXPECT_EQ(window.Core().Model().PrefsList.Value("AllowPrint"), shown ? "0" : "1");
}

TEST_F(ShortcutsTest, TabVisitsEveryVisibleButtonAndFieldInOrder) {
  const Names rail = {"OpenBtn", "NewBtn",     "SaveBtn", "SaveAsBtn",
                      "ExitBtn", "CompileBtn", "HelpBtn"};
  // Save, Save As and Compile are missing because they cannot be used while the preferences are
  // open, and Tab skips what is disabled or hidden.
  const Names prefs_rail = {"OpenBtn", "NewBtn", "ExitBtn", "HelpBtn"};
  const auto then = [](Names first, const Names& page) {
    first.insert(first.end(), page.begin(), page.end());
    return first;
  };
  Names link_page;
  // Tab goes across a row before it goes down: LinkCell00, LinkCell01, LinkCell10 and so on to
  // LinkCell41, ten cells in all.
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 2; ++column) {
      link_page.push_back("LinkCell" + std::to_string(row) + std::to_string(column));
    }
  }
  link_page.insert(link_page.end(), {"OKLinkBtn", "CancelLinkBtn"});
  const struct {
    Mode mode;
    std::vector<const char*> ticks;  // boxes ticked first, so that all they enable takes part
    // The exact order of the focus chain, which need not follow the look of the page. On the add
    // password page, for instance, Cancel comes before OK and the password field comes last.
    Names order;
  } cases[] = {
      {kProjectMode,
       {},
       then(rail, {"WebDirEdit", "StartPageEdit", "TitleEdit", "OutputEdit", "PrefsBtn"})},
      {kPrefsMode,
       {"InstallFile", "TimeOut", "CustomAVI", "CustomIcon", "ProvideLinks"},
       then(prefs_rail,
            {"AllowFind",      "InstallFile", "SeperateData",  "Overwrite",    "TimeOut",
             "Days",           "CustomIcon",  "IconBtn",       "ClearBtn",     "HomePage",
             "AllowSearch",    "AllowPrint",  "AllowMail",     "AllowSource",  "AllowMenu",
             "AllowFavorites", "Maximize",    "ProvideLinks",  "OKBtn",        "DefaultBtn",
             "CancelBtn",      "LinkBtn",     "SetupPrefsBtn", "SetPasswords", "CustomAVI",
             "FetchAVIFile",   "ClearAVIFile"})},
      {kSetupMode,
       {"EncryptInstall", "UserDetails", "ShowLicence"},
       then(prefs_rail, {"FileNameBox", "SetupSeperateData", "EncryptInstall", "PasswordBtn",
                         "UserDetails", "MailBtn", "ShowLicence", "EditLicenceBtn", "DirName",
                         "Destination", "SetupPrefsOkBtn", "SetUpPrefsCancelBtn"})},
      {kLinkMode, {}, then(prefs_rail, link_page)},
      {kPasswordMode,
       {"EncryptWholeSite"},
       then(prefs_rail,
            {"NewPassBtn", "EditPassBtn", "DeletePassBtn", "PageBox", "EncryptWholeSite",
             "OKPageEncryptBtn", "CancelPageEncryptBtn", "WebSitePassBtn"})},
      {kAddPasswordMode,
       {},
       then(prefs_rail, {"EncryptPageEdit", "PassCancelBtn", "PassOKBtn", "PasswordEdit"})},
      {kCompileMode, {}, {"HelpBtn", "Compile"}},
  };
  for (const auto& c : cases) {
    ui::MainWindow& window = StartIn(c.mode);
    for (const char* tick : c.ticks) Find<QAbstractButton>(tick)->click();
    Find(c.order.front().c_str())->setFocus(Qt::TabFocusReason);
    Names visited = {FocusName()};
    // The limit ends the loop if the focus never returns to the first control. Five steps more
    // than expected let a few unexpected controls appear in the failure message.
    for (size_t step = 0; step < c.order.size() + 5; ++step) {
      Press(QKeySequence(Qt::Key_Tab));
      // Being back at the start closes the round, and the first name is not recorded twice. The
      // compile page takes two steps: to Compile, then back to HelpBtn.
      if (FocusName() == visited.front()) break;
      visited.push_back(FocusName());
    }
    EXPECT_EQ(visited, c.order) << c.mode.name;

    // Nothing the mouse can use is left out of the round.
    for (QWidget* control : window.findChildren<QWidget*>()) {
      // The comparison above covers the names listed in this test. This search starts from the
      // window instead, so a control added to a page but left out of the focus chain is found even
      // if nobody lists it.
      const bool usable = control->isVisible() && control->isEnabled() &&
                          !control->objectName().isEmpty() &&
                          (qobject_cast<QAbstractButton*>(control) ||
                           qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control) ||
                           qobject_cast<QSpinBox*>(control) || qobject_cast<QListWidget*>(control));
      if (!usable || control->objectName().startsWith("qt_")) continue;
      EXPECT_NE(std::find(visited.begin(), visited.end(), control->objectName().toStdString()),
                visited.end())
          << c.mode.name << ": " << control->objectName().toStdString();
    }
    // Back again, Shift+Tab goes the other way.
    Press(QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
    // The loop ended with the focus on the first control again, so one step back must wrap round
    // to the last. Qt reports Shift+Tab as Backtab, which is why that key is sent.
    EXPECT_EQ(FocusName(), c.order.back()) << c.mode.name;
  }
}

TEST_F(ShortcutsTest, HintsNameTheKeys) {
  // Hints need neither the focus nor an active window, so a plain start will do. Buttons on pages
  // not shown are found as well, since they exist from the start.
  ui::MainWindow& window = Start();
  auto* hints = window.findChild<ui::BalloonHint*>();
  ASSERT_NE(hints, nullptr);
  const struct {
    const char* button;
    const char* hint;
  } cases[] = {
      {"OpenBtn", "Open an existing project (Ctrl+O)"},
      {"NewBtn", "Create a new project (Ctrl+N)"},
      {"SaveBtn", "Save the current project (Ctrl+S)"},
      {"SaveAsBtn", "Save current project\r\nto a different file (Ctrl+Shift+S)"},
      {"ExitBtn", "Exit Quorvex (Ctrl+Q)"},
      {"HelpBtn", "Fetch help (F1)"},
      {"CompileBtn", "Compile project (F5 or Ctrl+B)"},
      {"CancelBtn", "Ignore changes made to ALL\r\npreferences (including installer etc) (Esc)"},
      {"PassOKBtn", "Accept chosen password (Enter)"},
      {"Compile", "Click to abort (Esc)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hints->HintOf(Find(c.button)).toStdString(), c.hint);
  }
  // Every button a key presses names it, once.
  for (const ui::KeyRow& row : ui::KeyTable()) {
    for (const char* name : row.buttons) {
      const QString hint = hints->HintOf(Find(name));
      EXPECT_TRUE(hint.endsWith(ui::KeyNames(row))) << name;
      // The ending alone would also be right if the key names had been appended twice, so they are
      // counted as well.
      EXPECT_EQ(hint.count(ui::KeyNames(row)), 1) << name;
    }
  }
  // What no key reaches names none.
  EXPECT_EQ(hints->HintOf(Find("DisabledCompileBtn")), "Compile project");
  EXPECT_EQ(hints->HintOf(Find("PrefsBtn")),
            "Set or edit the preferences\r\nfor the current web site");
}

}  // namespace
}  // namespace quorvex::testing
