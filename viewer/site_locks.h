#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "viewer/site_archive.h"
#include "viewer/site_settings.h"

namespace quorvex::viewer {

// What this run has unlocked: the whole site (its "WebPrefs", when encrypted)
// and single protected pages. A password counts only when it decrypts the
// entry with both the check byte and the CRC passing. Decrypted pages live in
// memory only, for the rest of the run. Thread-safe.
class SiteLocks {
 public:
  // Takes the settings now when "WebPrefs" is not encrypted.
  explicit SiteLocks(const SiteArchive& site);
  SiteLocks(const SiteLocks&) = delete;
  SiteLocks& operator=(const SiteLocks&) = delete;

  // The settings; nullptr while the whole site is locked.
  const SiteSettings* Settings() const { return settings_.load(std::memory_order_acquire); }

  // Opens the whole site when `password` decrypts "WebPrefs"; true when the
  // site is open afterwards.
  bool UnlockSite(std::string_view password);

  // The decrypted file of a protected page; nullptr until it is unlocked.
  std::shared_ptr<const std::string> UnlockedPage(const SiteEntry& page) const;
  // Decrypts a protected page with `password`; true when it is unlocked
  // afterwards.
  bool UnlockPage(const SiteEntry& page, std::string_view password);

 private:
  void Publish(std::string_view web_prefs);

  const SiteArchive& site_;
  mutable std::mutex mutex_;
  std::unique_ptr<const SiteSettings> owned_settings_;
  std::atomic<const SiteSettings*> settings_{nullptr};
  std::map<const SiteEntry*, std::shared_ptr<const std::string>> pages_;
};

}  // namespace quorvex::viewer
