#pragma once

namespace quorvex::ui {

// The program's look: Qt's Fusion style, its keyboard focus drawn in the
// skin's accent (FocusStyle), and the desktop's sans-serif font at 8 points,
// for every window that does not set its own.
// REQUIRES: a QApplication exists.
void UseProgramLook();

}  // namespace quorvex::ui
