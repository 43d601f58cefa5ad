#pragma once

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "viewer/site_entry.h"

namespace quorvex::viewer {

// Remembers which encrypted entries decrypt whole (size and CRC) with the
// password they are served with, so that each is checked once, block by
// block, before its bytes are first sent. Thread-safe.
class DecryptedChecks {
 public:
  // True when `entry` opens with `password`, which the caller has found to be
  // the entry's own. `entry` must outlive this object.
  bool Intact(const SiteEntry& entry, std::string_view password);

 private:
  std::mutex mutex_;
  std::unordered_map<const SiteEntry*, bool> known_;
};

}  // namespace quorvex::viewer
