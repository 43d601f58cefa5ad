#include "viewer/site_locks.h"

#include <optional>

#include "viewer/entry_data.h"

namespace quorvex::viewer {

SiteLocks::SiteLocks(const SiteArchive& site) : site_(site) {
  if (site.PlainWebPrefs()) Publish(*site.PlainWebPrefs());
}

void SiteLocks::Publish(std::string_view web_prefs) {
  owned_settings_ = std::make_unique<const SiteSettings>(web_prefs);
  settings_.store(owned_settings_.get(), std::memory_order_release);
}

bool SiteLocks::UnlockSite(std::string_view password) {
  if (Settings() != nullptr) return true;
  // Decrypt outside the lock: a flood of guesses must not hold up serving.
  std::optional<std::string> web_prefs = UnlockedBytes(site_.WebPrefs(), password);
  if (!web_prefs) return false;
  const std::lock_guard lock(mutex_);
  if (Settings() == nullptr) Publish(*web_prefs);
  return true;
}

std::shared_ptr<const std::string> SiteLocks::UnlockedPage(const SiteEntry& page) const {
  const std::lock_guard lock(mutex_);
  const auto found = pages_.find(&page);
  return found == pages_.end() ? nullptr : found->second;
}

bool SiteLocks::UnlockPage(const SiteEntry& page, std::string_view password) {
  if (UnlockedPage(page)) return true;
  std::optional<std::string> file = UnlockedBytes(page, password);
  if (!file) return false;
  const std::lock_guard lock(mutex_);
  pages_.emplace(&page, std::make_shared<const std::string>(std::move(*file)));
  return true;
}

}  // namespace quorvex::viewer
