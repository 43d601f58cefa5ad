#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "viewer/site_entry.h"

namespace quorvex::viewer {

// Files of deflated, unencrypted entries unpacked for a browser that does not
// take gzip, kept so that asking again costs no inflating. It holds at most
// `budget` bytes: a file larger than a quarter of it is unpacked for each
// request, and when a new file would not fit, everything held is let go
// (replies still sending a file keep it alive). Thread-safe.
class InflatedCache {
 public:
  static constexpr uint64_t kDefaultBudget = 64 << 20;

  explicit InflatedCache(uint64_t budget = kDefaultBudget) : budget_(budget) {}

  // The file of `entry`; null when its data is damaged. `entry` must outlive
  // the cache (entries live as long as the site archive).
  std::shared_ptr<const std::string> Get(const SiteEntry& entry);

 private:
  const uint64_t budget_;
  std::mutex mutex_;
  std::unordered_map<const SiteEntry*, std::shared_ptr<const std::string>> files_;
  uint64_t held_ = 0;
};

}  // namespace quorvex::viewer
