#include "viewer/attempt_limiter.h"

#include <algorithm>

namespace quorvex::viewer {

std::chrono::seconds AttemptLimiter::Begin(const Session& session, Lock lock) {
  const auto now = clock_();
  Record& record = locks_[{session, lock}];
  if (now < record.closed_until) {
    return std::chrono::ceil<std::chrono::seconds>(record.closed_until - now);
  }
  // Counted before the password is checked, so that attempts made at the
  // same time on several connections all count.
  ++record.failures;
  if (record.failures >= kFreeFailures) {
    const int doublings = std::min(record.failures - kFreeFailures, 16);
    record.closed_until =
        now + std::min<std::chrono::seconds>(std::chrono::seconds(1) * (int64_t{1} << doublings),
                                             kLongestWait);
  }
  return std::chrono::seconds::zero();
}

}  // namespace quorvex::viewer
