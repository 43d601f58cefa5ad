#pragma once

#include <QKeySequence>
#include <QStackedWidget>
#include <QWidget>
#include <span>
#include <vector>

#include "ui/widgets/balloon_hint.h"

namespace quorvex::ui {

// A key of the main window and the buttons it presses: the first of them
// that is visible and enabled at that moment, so that a key never reaches a
// button the mouse cannot reach in the current mode. Only one of a row's
// buttons is ever shown at a time (each lies on its own page).
struct KeyRow {
  std::vector<QKeySequence> keys;
  std::vector<const char*> buttons;  // object names
  // Enter: a focused push button takes the key itself, as in a dialog.
  bool focused_button_first = false;
};

// Ctrl+O, Ctrl+N, Ctrl+S, Ctrl+Shift+S, Ctrl+Q, F1, F5 and Ctrl+B, and each
// page's Cancel (Escape) and OK (Enter).
std::span<const KeyRow> KeyTable();

// The text a hint ends with to name `row`'s keys, such as " (Ctrl+S)".
QString KeyNames(const KeyRow& row);

// Gives `window` the keys of the table (none of them while a pop-up shows),
// names them at the end of the hints of the buttons they press, and brings the keyboard focus into each page of
// `pages` as it comes to show (its first control that Tab reaches), unless
// the focus is in it already.
// REQUIRES: the window's buttons exist; `pages` is the window's and `hints`
// outlives it.
void InstallKeyboard(QWidget& window, QStackedWidget& pages, BalloonHint& hints);

// Presses the button `row` reaches in `window` now; false when it reaches
// none (every one of them hidden or disabled).
bool PressKey(QWidget& window, const KeyRow& row);

}  // namespace quorvex::ui
