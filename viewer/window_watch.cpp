/*
 * Keeps each window's last report time under one mutex; silent windows are dropped only inside
 * AllGone, which the caller therefore has to poll.
 */
#include "viewer/window_watch.h"

#include <algorithm>

namespace quorvex::viewer {

void WindowWatch::Beat(const std::string& window, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  if (!windows_.contains(window) && windows_.size() >= kMaxWindows) return;
  windows_[window] = now;
  seen_any_ = true;
  last_change_ = now;
}

void WindowWatch::Closed(const std::string& window, Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // An unknown or already dropped id leaves the grace period running.
  if (windows_.erase(window) > 0) last_change_ = now;
}

bool WindowWatch::AllGone(Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (now - it->second > kSilence) {
      // Counts from when the silence ran out, not from this poll: last beat at 100 s, polled at
      // 130 s, gives 120 s, so the grace is already over.
      last_change_ = std::max(last_change_, it->second + kSilence);
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  return seen_any_ && windows_.empty() && now - last_change_ >= kGrace;
}

bool WindowWatch::SeenAny() {
  const std::lock_guard lock(mutex_);
  return seen_any_;
}

}  // namespace quorvex::viewer
