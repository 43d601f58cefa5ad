#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "viewer/access_gate.h"
#include "viewer/browser_launch.h"
#include "viewer/decrypted_checks.h"
#include "viewer/http_exchange.h"
#include "viewer/inflated_cache.h"
#include "viewer/site_archive.h"
#include "viewer/site_locks.h"
#include "viewer/window_watch.h"

namespace quorvex::viewer {

// Starts a program found on $PATH with its arguments, not waiting for it;
// false when it could not be started (see RunFromPath).
using ProgramLauncher =
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

// Where the expiry rules get their facts.
struct ExpiryFacts {
  // The directory of first-run files; none when it cannot be found.
  std::optional<std::string> state_directory;
  // Seconds since the Unix epoch, now.
  std::function<int64_t()> now;
  // Told once why the first run could not be recorded.
  std::function<void(const std::string&)> warn;
};

// The viewer's rules for every request: the access gate first, then the
// whole-site lock, expiry, the viewer's own pages under / and /qv/, and the
// site's files under /site/ with their page locks. Every 403 closes its
// connection. Thread-safe.
//
// The toolbar's requests, each a POST from the viewer's own origin with the
// session's cookie:
//   /qv/open link=N   opens link button N's address (key LinkN) outside the
//                     site: the viewer hands that address to the desktop's
//                     opener "xdg-open" through `launch`;
//   /qv/open url=A    opens an address a page of the site links to, when
//                     OutsideAddress takes it (http, https, mailto); else 400;
//   /qv/search q=W    opens the web search for W (AllowSearch only);
//   /qv/favourites    action=add with path (under /site/) and title, or
//                     action=remove with path; answers the list as JSON, as
//                     GET /qv/favourites does (AllowFavorites only).
class Router {
 public:
  // `windows` may be null (no heartbeat is kept); `clock` times the waits
  // after wrong passwords; `launch` starts the opener of addresses.
  Router(const SiteArchive& site, AccessGate gate, WindowWatch* windows, ExpiryFacts expiry,
         AttemptLimiter::Clock clock = std::chrono::steady_clock::now,
         ProgramLauncher launch = RunFromPath);

  Reply Handle(const Request& request);

  const AccessGate& Gate() const { return gate_; }
  // The site's settings; nullptr while the whole site is locked.
  const SiteSettings* Settings() const { return locks_.Settings(); }

 private:
  Reply Admitted(const Request& request);
  Reply HandleAdmitted(const Request& request, std::string_view path);
  Reply LockedSite(const Request& request);
  Reply SiteFile(const Request& request, std::string_view path);
  Reply ProtectedPage(const Request& request, const SiteEntry& page);
  // Serves a site file: as stored without `key`, else decrypted with it
  // (found by the caller to be the entry's). Damaged data is never served.
  Reply StoredFile(const Request& request, const SiteEntry& entry,
                   std::shared_ptr<const EntryKey> key);
  Reply ToolbarPage(const SiteSettings& settings);
  Reply Animation();
  // The site's icon, or the viewer's default one while the site has none or
  // is locked.
  Reply Icon(const SiteSettings* settings);
  Reply OpenLink(const Request& request, const SiteSettings& settings);
  Reply SearchWeb(const Request& request, const SiteSettings& settings);
  Reply Favourites(const Request& request, const SiteSettings& settings);
  // Encodes "def.avi" as an animated PNG once, on first use.
  void EncodeAnimation();
  Reply WindowReport(const Request& request, bool closed);
  bool Expired();
  // The site's start page as a URL path under /site/.
  std::string StartUrl(const SiteSettings& settings) const;

  const SiteArchive& site_;
  AccessGate gate_;
  SiteLocks locks_;  // the session's
  WindowWatch* windows_;
  ExpiryFacts expiry_;
  ProgramLauncher launch_;

  std::once_flag expiry_once_;
  std::optional<int64_t> days_;  // set when the site expires at all
  std::optional<int64_t> first_run_;

  InflatedCache inflated_;
  DecryptedChecks decrypted_;

  std::mutex favourites_mutex_;  // one change of a favourites file at a time

  std::once_flag animation_once_;
  std::optional<std::string> animation_png_;
};

}  // namespace quorvex::viewer
