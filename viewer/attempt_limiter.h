#pragma once

#include <chrono>
#include <functional>
#include <map>

namespace quorvex::viewer {

// Slows down the guessing of passwords. After kFreeFailures failed attempts
// in a row on one lock, each further failure closes that lock for a wait that
// doubles with every failure, up to kLongestWait; attempts while it is closed
// are not checked at all. A right password after the wait always counts, so
// the rightful user is never locked out for good. Not thread-safe.
class AttemptLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Lock = const void*;  // any address that names one lock

  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kLongestWait{30};

  explicit AttemptLimiter(Clock clock) : clock_(std::move(clock)) {}

  // Starts an attempt on `lock`: zero when the password may be checked now
  // (the attempt counts as failed until Succeeded), else how long the caller
  // must wait (rounded up to whole seconds) before an attempt is checked.
  std::chrono::seconds Begin(Lock lock);
  // The attempt begun on `lock` found the right password: its failures are
  // forgotten.
  void Succeeded(Lock lock) { locks_.erase(lock); }

 private:
  struct Record {
    int failures = 0;
    std::chrono::steady_clock::time_point closed_until{};
  };

  Clock clock_;
  std::map<Lock, Record> locks_;
};

}  // namespace quorvex::viewer
