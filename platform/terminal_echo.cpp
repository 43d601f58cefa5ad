/*
 * Switches terminal echo off and restores the saved settings only if that succeeded; TCSAFLUSH
 * discards input typed but not yet read at both changes.
 */
#include "platform/terminal_echo.h"

#include <unistd.h>

namespace quorvex {

StandardInputEchoOff::StandardInputEchoOff() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

StandardInputEchoOff::~StandardInputEchoOff() {
  if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

}  // namespace quorvex
