#include "viewer/decrypted_checks.h"

#include "viewer/entry_data.h"

namespace quorvex::viewer {

std::optional<uint32_t> DecryptedChecks::FileCrc(const SiteEntry& entry, const EntryKey& key) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = known_.find(&entry);
    if (found != known_.end()) return found->second;
  }
  // Checked outside the lock: a large file takes a while. Two first requests
  // may both check it; they come to the same answer.
  uint32_t crc = 0;
  const PasswordCheck check = CheckKey(entry, key, &crc);
  // A key that does not open the header proves nothing about the data.
  if (check == PasswordCheck::kWrongPassword) return std::nullopt;
  const std::optional<uint32_t> found =
      check == PasswordCheck::kOpens ? std::optional(crc) : std::nullopt;
  const std::lock_guard lock(mutex_);
  known_.emplace(&entry, found);
  return found;
}

}  // namespace quorvex::viewer
