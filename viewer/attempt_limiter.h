#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace quorvex::viewer {

// Slows down the guessing of passwords, per browser session and lock: after
// kFreeFailures failed attempts in a row of one session on one lock, each
// further failure closes that lock to that session for a wait that doubles
// with every failure, up to kLongestWait; its attempts while it is closed are
// not checked at all. Another session's guesses never make a session wait,
// and a right password after one's own wait always counts, so the rightful
// user is never locked out for good. Not thread-safe.
class AttemptLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Lock = const void*;  // any address that names one lock
  using Session = std::string;  // what names the browser session

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kLongestWait{30};

  explicit AttemptLimiter(Clock clock) : clock_(std::move(clock)) {}

  // Starts an attempt of `session` on `lock`: zero when the password may be
  // checked now (the attempt counts as failed until Succeeded), else how long
  // the caller must wait (rounded up to whole seconds) before an attempt is
  // checked.
  std::chrono::seconds Begin(const Session& session, Lock lock);
  // The attempt begun on `lock` found the right password: the session's
  // failures on it are forgotten.
  void Succeeded(const Session& session, Lock lock) { locks_.erase({session, lock}); }

 private:
  struct Record {
    int failures = 0;
    std::chrono::steady_clock::time_point closed_until{};
  };

  Clock clock_;
  std::map<std::pair<Session, Lock>, Record> locks_;
};

}  // namespace quorvex::viewer
