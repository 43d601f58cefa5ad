#include "viewer/inflated_cache.h"

#include <optional>

#include "viewer/entry_data.h"

namespace quorvex::viewer {

std::shared_ptr<const std::string> InflatedCache::Get(const SiteEntry& entry) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(&entry);
    if (found != files_.end()) return found->second;
  }
  // Unpacked outside the lock: other requests go on meanwhile. Two requests
  // for the same new file may both unpack it; the first one kept wins.
  std::optional<std::string> bytes = PlainBytes(entry);
  if (!bytes) return nullptr;
  auto file = std::make_shared<const std::string>(std::move(*bytes));
  if (file->size() > budget_ / 4) return file;
  const std::lock_guard lock(mutex_);
  const auto [kept, added] = files_.try_emplace(&entry, file);
  if (!added) return kept->second;
  if (held_ + file->size() > budget_) {
    files_.clear();
    held_ = 0;
    files_.emplace(&entry, file);
  }
  held_ += file->size();
  return file;
}

}  // namespace quorvex::viewer
