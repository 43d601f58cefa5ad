#include "viewer/site_locks.h"

#include <algorithm>

namespace quorvex::viewer {

SiteLocks::SiteLocks(const SiteArchive& site, AttemptLimiter::Clock clock)
    : site_(site), attempts_(std::move(clock)) {
  if (site.PlainWebPrefs()) Publish(*site.PlainWebPrefs());
}

void SiteLocks::Publish(std::string_view web_prefs) {
  owned_settings_ = std::make_unique<const SiteSettings>(web_prefs);
  settings_.store(owned_settings_.get(), std::memory_order_release);
}

SiteLocks::Attempt SiteLocks::Try(const SiteEntry& entry,
                                  const std::function<PasswordCheck()>& check,
                                  const std::function<Outcome()>& opened) {
  {
    const std::lock_guard lock(mutex_);
    const std::chrono::seconds wait = attempts_.Begin(&entry);
    if (wait > std::chrono::seconds::zero()) return {Outcome::kTooSoon, wait};
  }
  // Checked outside the lock: a flood of guesses must not hold up serving.
  switch (check()) {
    case PasswordCheck::kWrongPassword:
      return {Outcome::kWrongPassword};
    case PasswordCheck::kDamaged:
      return {Outcome::kDamaged};
    case PasswordCheck::kOpens:
      break;
  }
  const std::lock_guard lock(mutex_);
  attempts_.Succeeded(&entry);
  return {opened()};
}

SiteLocks::Attempt SiteLocks::UnlockSite(std::string_view password) {
  if (Settings() != nullptr) return {Outcome::kOpened};
  const auto check = [&] {
    const PasswordCheck web_prefs = CheckPassword(site_.WebPrefs(), password);
    if (web_prefs != PasswordCheck::kDamaged) return web_prefs;
    // One wrong password in 256 passes an encryption header's check byte.
    // The site's other files have headers of their own: a password one of
    // them refuses is wrong, not the site damaged.
    constexpr size_t kMostFilesAsked = 8;
    const std::vector<const SiteEntry*>& files = site_.SitePasswordFiles();
    for (size_t i = 0; i < std::min(files.size(), kMostFilesAsked); ++i) {
      if (CheckPassword(*files[i], password) == PasswordCheck::kWrongPassword) {
        return PasswordCheck::kWrongPassword;
      }
    }
    return PasswordCheck::kDamaged;
  };
  return Try(site_.WebPrefs(), check, [&] {
    if (Settings() != nullptr) return Outcome::kOpened;
    const std::optional<std::string> web_prefs = UnlockedBytes(site_.WebPrefs(), password);
    if (!web_prefs || !SettingsProblem(SiteSettings(*web_prefs)).empty()) {
      return Outcome::kDamaged;
    }
    site_password_.emplace(password);
    Publish(*web_prefs);
    return Outcome::kOpened;
  });
}

std::optional<std::string> SiteLocks::SitePassword() const {
  const std::lock_guard lock(mutex_);
  return site_password_;
}

SiteLocks::Attempt SiteLocks::UnlockPage(const SiteEntry& page, std::string_view password) {
  if (PagePassword(page)) return {Outcome::kOpened};
  return Try(
      page, [&] { return CheckPassword(page, password); },
      [&] {
        page_passwords_.emplace(&page, password);
        return Outcome::kOpened;
      });
}

std::optional<std::string> SiteLocks::PagePassword(const SiteEntry& page) const {
  const std::lock_guard lock(mutex_);
  const auto found = page_passwords_.find(&page);
  if (found == page_passwords_.end()) return std::nullopt;
  return found->second;
}

}  // namespace quorvex::viewer
