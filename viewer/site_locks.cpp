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

SiteLocks::Attempt SiteLocks::Try(const SiteEntry& entry, const AttemptLimiter::Session& session,
                                  const std::function<PasswordCheck()>& check,
                                  const std::function<Outcome()>& opened) {
  {
    const std::lock_guard lock(mutex_);
    const std::chrono::seconds wait = attempts_.Begin(session, &entry);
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
  attempts_.Succeeded(session, &entry);
  return {opened()};
}

SiteLocks::Attempt SiteLocks::UnlockSite(std::string_view password,
                                         const AttemptLimiter::Session& session) {
  if (Settings() != nullptr) return {Outcome::kOpened};
  const auto key = std::make_shared<const EntryKey>(site_.WebPrefs(), password);
  const auto check = [&] {
    const PasswordCheck web_prefs = CheckKey(site_.WebPrefs(), *key);
    if (web_prefs != PasswordCheck::kDamaged) return web_prefs;
    // A wrong password passes an encryption header now and then (once in
    // 256 tries with the traditional cipher). The site's other files have
    // headers of their own: a password one of them refuses is wrong, not the
    // site damaged.
    constexpr size_t kMostFilesAsked = 8;
    const std::vector<const SiteEntry*>& files = site_.SitePasswordFiles();
    for (size_t i = 0; i < std::min(files.size(), kMostFilesAsked); ++i) {
      if (!EntryKey(*files[i], password).FitsHeader(*files[i])) {
        return PasswordCheck::kWrongPassword;
      }
    }
    return PasswordCheck::kDamaged;
  };
  return Try(site_.WebPrefs(), session, check, [&] {
    if (Settings() != nullptr) return Outcome::kOpened;
    const std::optional<std::string> web_prefs = UnlockedBytes(site_.WebPrefs(), *key);
    if (!web_prefs || !SettingsProblem(SiteSettings(*web_prefs)).empty()) {
      return Outcome::kDamaged;
    }
    site_password_.emplace(password);
    keys_.emplace(&site_.WebPrefs(), key);
    Publish(*web_prefs);
    return Outcome::kOpened;
  });
}

SiteLocks::Attempt SiteLocks::UnlockPage(const SiteEntry& page, std::string_view password,
                                         const AttemptLimiter::Session& session) {
  if (KeyFor(page)) return {Outcome::kOpened};
  const auto key = std::make_shared<const EntryKey>(page, password);
  return Try(
      page, session, [&] { return CheckKey(page, *key); },
      [&] {
        keys_.emplace(&page, key);
        return Outcome::kOpened;
      });
}

std::shared_ptr<const EntryKey> SiteLocks::KeyFor(const SiteEntry& entry) {
  std::string password;
  {
    const std::lock_guard lock(mutex_);
    const auto found = keys_.find(&entry);
    if (found != keys_.end()) return found->second;
    if (entry.is_protected || !entry.Encrypted() || !site_password_) return nullptr;
    password = *site_password_;
  }
  // Derived outside the lock, as it takes a while; two first requests may
  // both derive it, and the first one kept wins.
  auto key = std::make_shared<const EntryKey>(entry, password);
  const std::lock_guard lock(mutex_);
  return keys_.emplace(&entry, std::move(key)).first->second;
}

}  // namespace quorvex::viewer
