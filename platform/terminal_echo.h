#pragma once

#include <termios.h>

namespace quorvex {

// While it lives, what is typed on standard input is not shown, when standard
// input is a terminal; otherwise it does nothing. For reading passwords.
class StandardInputEchoOff {
 public:
  StandardInputEchoOff();
  StandardInputEchoOff(const StandardInputEchoOff&) = delete;
  StandardInputEchoOff& operator=(const StandardInputEchoOff&) = delete;
  ~StandardInputEchoOff();

  // True when standard input is a terminal whose echo is off now.
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  termios saved_{};
};

}  // namespace quorvex
