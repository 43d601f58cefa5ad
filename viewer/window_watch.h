#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace quorvex::viewer {

// Tells when the last browser window of the site has gone. Each page of the
// viewer that is a window (the toolbar page, a password or expired page)
// reports itself every few seconds (Beat) and once when it goes (Closed); a
// window that stops reporting counts as gone. Until a first window has
// reported, none has gone: the viewer waits for it (and tells the user how to
// open one by hand when none comes). Times are passed in so that the rules
// can be checked without waiting. Thread-safe.
class WindowWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a window may stay silent before it counts as gone.
  static constexpr std::chrono::seconds kSilence{20};
  // How long after the last window has gone the viewer waits for another
  // (a reload or a link that opens the toolbar page again).
  static constexpr std::chrono::seconds kGrace{5};
  // Window ids kept at most; more are ignored.
  static constexpr size_t kMaxWindows = 256;

  WindowWatch() = default;

  void Beat(const std::string& window, Clock::time_point now);
  void Closed(const std::string& window, Clock::time_point now);
  // True when windows have reported, none is open now and none has been for
  // long enough.
  bool AllGone(Clock::time_point now);
  // True once any window has reported.
  bool SeenAny();

 private:
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> windows_;
  bool seen_any_ = false;
  Clock::time_point last_change_;
};

}  // namespace quorvex::viewer
