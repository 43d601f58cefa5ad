#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/attempt_limiter.h"
#include "viewer/entry_data.h"
#include "viewer/entry_key.h"
#include "viewer/site_archive.h"
#include "viewer/site_settings.h"

namespace quorvex::viewer {

// What the browser session has unlocked: the whole site (its "WebPrefs",
// when encrypted) and single protected pages. A password counts only when it
// opens the entry: its header, then its size and CRC or authentication code.
// The keys of what was opened are kept in memory, so that entries can be
// decrypted as they are served: a page's key from its unlocking, each file's
// key under the site's password derived on its first request and kept, never
// once per request. Nothing decrypted is kept. Failed attempts slow down
// the same session's further ones (AttemptLimiter). Thread-safe.
class SiteLocks {
 public:
  enum class Outcome {
    kOpened,         // the password is right
    kWrongPassword,  // the password is wrong
    kDamaged,        // the entry does not open with a password that fits it
    kTooSoon,        // not checked: too many wrong passwords came just before
  };
  struct Attempt {
    Outcome outcome;
    std::chrono::seconds wait{0};  // kTooSoon: how long until one is checked
  };

  // Takes the settings now when "WebPrefs" is not encrypted.
  SiteLocks(const SiteArchive& site, AttemptLimiter::Clock clock);
  SiteLocks(const SiteLocks&) = delete;
  SiteLocks& operator=(const SiteLocks&) = delete;

  // The settings; nullptr while the whole site is locked.
  const SiteSettings* Settings() const { return settings_.load(std::memory_order_acquire); }

  // Tries `password`, typed in browser `session`, on "WebPrefs". Settings it
  // cannot serve by (see SettingsProblem) count as kDamaged.
  Attempt UnlockSite(std::string_view password, const AttemptLimiter::Session& session);

  // Tries `password`, typed in browser `session`, on a protected page.
  Attempt UnlockPage(const SiteEntry& page, std::string_view password,
                     const AttemptLimiter::Session& session);

  // The key of an encrypted entry whose lock is open: a protected page's own
  // password, else the site's. Null while that lock is closed.
  std::shared_ptr<const EntryKey> KeyFor(const SiteEntry& entry);

 private:
  // Checks a password with `check` within the attempt limits of `lock`; on
  // kOpens, `opened` is called under the lock.
  Attempt Try(const SiteEntry& lock, const AttemptLimiter::Session& session,
              const std::function<PasswordCheck()>& check, const std::function<Outcome()>& opened);
  void Publish(std::string_view web_prefs);

  const SiteArchive& site_;
  mutable std::mutex mutex_;
  AttemptLimiter attempts_;
  std::unique_ptr<const SiteSettings> owned_settings_;
  std::atomic<const SiteSettings*> settings_{nullptr};
  std::optional<std::string> site_password_;
  // The keys of entries opened so far.
  std::map<const SiteEntry*, std::shared_ptr<const EntryKey>> keys_;
};

}  // namespace quorvex::viewer
