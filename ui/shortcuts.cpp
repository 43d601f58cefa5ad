#include "ui/shortcuts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QRadioButton>
#include <QShortcut>

namespace quorvex::ui {
namespace {

bool Reachable(const QAbstractButton& button) { return button.isVisible() && button.isEnabled(); }

// A focused button of `window` that Enter presses: a push button or a
// picture button, not a check box (whose key is Space).
QAbstractButton* FocusedPushButton(const QWidget& window) {
  auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  if (button == nullptr || button->window() != window.window()) return nullptr;
  if (qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr)
    return nullptr;
  return Reachable(*button) ? button : nullptr;
}

// The first control of `page` in its window's focus chain that Tab stops at.
QWidget* FirstControl(const QWidget& page) {
  const QWidget* start = page.window();
  for (QWidget* control = start->nextInFocusChain(); control != start;
       control = control->nextInFocusChain()) {
    if (page.isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) &&
        control->isVisible() && control->isEnabled()) {
      return control;
    }
  }
  return nullptr;
}

// Moves the focus into the page `pages` shows, when it is elsewhere.
void FocusShownPage(const QStackedWidget& pages) {
  const QWidget* page = pages.currentWidget();
  if (page == nullptr || !pages.isVisible()) return;
  const QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && page->isAncestorOf(focus)) return;
  if (QWidget* first = FirstControl(*page)) first->setFocus(Qt::OtherFocusReason);
}

// Calls FocusShownPage whenever the page control comes to show.
class PageFocus final : public QObject {
 public:
  explicit PageFocus(QStackedWidget& pages) : QObject(&pages), pages_(pages) {
    pages.installEventFilter(this);
    // A page that replaces another while the page control shows (the
    // compile page, every page in batch mode).
    connect(&pages, &QStackedWidget::currentChanged, this, [this] { FocusShownPage(pages_); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &pages_ && event->type() == QEvent::Show) FocusShownPage(pages_);
    return false;
  }

 private:
  QStackedWidget& pages_;
};

// While a pop-up shows (an open drop-down list, a field's menu), the keys are
// its own: Enter chooses in it and Escape closes it, as the mouse can only
// use the pop-up then. Accepting the key's shortcut override keeps the
// window's keys from firing; the event still goes on to the pop-up, which
// may act on it there.
class PopupKeys final : public QObject {
 public:
  explicit PopupKeys(QWidget& window) : QObject(&window) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride || QApplication::activePopupWidget() == nullptr)
      return false;
    event->accept();
    return false;
  }
};

}  // namespace

std::span<const KeyRow> KeyTable() {
  static const std::vector<KeyRow> table = {
      {{QKeySequence(Qt::CTRL | Qt::Key_O)}, {"OpenBtn"}},
      {{QKeySequence(Qt::CTRL | Qt::Key_N)}, {"NewBtn"}},
      {{QKeySequence(Qt::CTRL | Qt::Key_S)}, {"SaveBtn"}},
      {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, {"SaveAsBtn"}},
      {{QKeySequence(Qt::CTRL | Qt::Key_Q)}, {"ExitBtn"}},
      {{QKeySequence(Qt::Key_F1)}, {"HelpBtn"}},
      {{QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_B)}, {"CompileBtn"}},
      // Each page's Cancel, and Abort on the compile page.
      {{QKeySequence(Qt::Key_Escape)},
       {"CancelBtn", "SetUpPrefsCancelBtn", "CancelLinkBtn", "CancelPageEncryptBtn",
        "PassCancelBtn", "Compile"}},
      {{QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
       {"OKBtn", "SetupPrefsOkBtn", "OKLinkBtn", "OKPageEncryptBtn", "PassOKBtn"},
       true},
  };
  return table;
}

QString KeyNames(const KeyRow& row) {
  QStringList names;
  for (const QKeySequence& keys : row.keys) {
    // Return and the keypad's Enter are one key to the user.
    if (keys == QKeySequence(Qt::Key_Enter)) continue;
    names << (keys == QKeySequence(Qt::Key_Return) ? QStringLiteral("Enter")
                                                   : keys.toString(QKeySequence::NativeText));
  }
  return " (" + names.join(" or ") + ")";
}

bool PressKey(QWidget& window, const KeyRow& row) {
  if (row.focused_button_first) {
    if (QAbstractButton* focused = FocusedPushButton(window)) {
      focused->click();
      return true;
    }
  }
  for (const char* name : row.buttons) {
    auto* button = window.findChild<QAbstractButton*>(name);
    if (button != nullptr && Reachable(*button)) {
      button->click();
      return true;
    }
  }
  return false;
}

void InstallKeyboard(QWidget& window, QStackedWidget& pages, BalloonHint& hints) {
  new PageFocus(pages);
  new PopupKeys(window);
  for (const KeyRow& row : KeyTable()) {
    for (const QKeySequence& keys : row.keys) {
      auto* shortcut = new QShortcut(keys, &window);
      shortcut->setContext(Qt::WindowShortcut);
      QObject::connect(shortcut, &QShortcut::activated, &window,
                       [&window, &row] { PressKey(window, row); });
    }
    for (const char* name : row.buttons) {
      if (auto* button = window.findChild<QAbstractButton*>(name)) {
        hints.Attach(button, hints.HintOf(button) + KeyNames(row));
      }
    }
  }
}

}  // namespace quorvex::ui
