#pragma once

#include <csignal>

namespace quorvex {

// While an object lives, SIGINT and SIGTERM do not end the process: they are
// recorded, and a long operation asks Requested() at its checkpoints to stop
// in order, cleaning up as on any other error. A second signal of the same
// kind ends the process, so a stuck run can still be stopped, after removing
// the temporary files listed for that (platform/signal_cleanup.h). The
// handlers in force before are restored when the object goes. One at a time.
class InterruptWatch {
 public:
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch();

  // True once a signal has arrived while the object lived.
  static bool Requested();

 private:
  struct sigaction previous_interrupt_ {};
  struct sigaction previous_terminate_ {};
};

}  // namespace quorvex
