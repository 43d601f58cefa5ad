#include "viewer/decrypted_checks.h"

#include "viewer/entry_data.h"

namespace quorvex::viewer {

bool DecryptedChecks::Intact(const SiteEntry& entry, std::string_view password) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = known_.find(&entry);
    if (found != known_.end()) return found->second;
  }
  // Checked outside the lock: a large file takes a while. Two first requests
  // may both check it; they come to the same answer.
  const PasswordCheck check = CheckPassword(entry, password);
  // A password that does not open the header proves nothing about the data.
  if (check == PasswordCheck::kWrongPassword) return false;
  const bool intact = check == PasswordCheck::kOpens;
  const std::lock_guard lock(mutex_);
  known_.emplace(&entry, intact);
  return intact;
}

}  // namespace quorvex::viewer
