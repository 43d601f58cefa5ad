#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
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
#include "viewer/site_origins.h"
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

// Where the viewer listens: its address, the ports of its own pages and of
// the site's, and how to listen on one more (for a protected page).
struct Listeners {
  std::string address;
  int ui_port = 0;
  int site_port = 0;
  SiteOrigins::ListenerMaker more;
};

// The viewer's rules for every request: the access gate first, then the
// whole-site lock, expiry, and what the port asked serves (SiteOrigins):
//   the UI's port: the toolbar page around the site, the viewer's own pages
//     and scripts under /qv/, and its actions; /site/ leads to the site's
//     port;
//   the site's port: the site's files under /site/ (each HTML page with the
//     agent's tag, kAgentTag), the agent at /qv/agent.js, and for a
//     protected page a stand-in that asks the toolbar for its password, or,
//     once it is given, the way to the page's own port;
//   a protected page's port: that page, and the files it loads; whatever
//     else a window would show there leads back to the site's port.
// Every 403 closes its connection. Thread-safe.
//
// The UI's actions, each a POST from the UI's origin that carries the
// session's action key (field "qv-key"; AccessGate):
//   /qv/open link=N   opens link button N's address (key LinkN) outside the
//                     site: the viewer hands that address to the desktop's
//                     opener "xdg-open" through `launch`;
//   /qv/open url=A    opens an address a page of the site links to, when
//                     OutsideAddress takes it (http, https, mailto); else 400;
//   /qv/search q=W    opens the web search for W (AllowSearch only);
//   /qv/favourites    action=list; action=add with path (under /site/) and
//                     title (kept only for pages without a password of their
//                     own, on sites without one); action=remove with path;
//                     each answers the list as JSON (AllowFavorites only);
//   /qv/unlock        path (under /site/) and password of a protected page:
//                     200 with the page's address on its own port as text,
//                     else the reason as text (403 wrong, 429 with
//                     Retry-After too soon, 500 damaged);
//   /qv/heartbeat?w=ID, /qv/closed?w=ID   the window's reports.
// While the whole site is locked, every page of the UI's port is its
// password page, whose form posts the password to the page's own address.
// Every attempt is answered with a 303 to that address, so that the window's
// history holds no form to send again; what the attempt came to (a wrong
// password, a wait, a damaged site) is kept for the session and shown by
// that address once.
class Router {
 public:
  // `windows` may be null (no heartbeat is kept); `clock` times the waits
  // after wrong passwords; `launch` starts the opener of addresses.
  Router(const SiteArchive& site, AccessGate gate, Listeners listeners, WindowWatch* windows,
         ExpiryFacts expiry, AttemptLimiter::Clock clock = std::chrono::steady_clock::now,
         ProgramLauncher launch = RunFromPath);

  Reply Handle(const Request& request);

  const AccessGate& Gate() const { return gate_; }
  // The site's settings; nullptr while the whole site is locked.
  const SiteSettings* Settings() const { return locks_.Settings(); }

 private:
  Reply Admitted(const Request& request);
  // What an admitted request of browser `session` gets on `place`.
  Reply Routed(const Request& request, const SiteOrigins::Place& place, const std::string& session);
  // `session` names the browser session (AccessGate::Admission).
  Reply UiRequest(const Request& request, std::string_view path, const std::string& session);
  Reply SiteRequest(const Request& request, std::string_view path);
  Reply PageRequest(const Request& request, std::string_view path, const SiteEntry& page);
  Reply LockedSite(const Request& request, const std::string& session);
  // The page a locked site shows `session`: what its last password attempt
  // came to, once, else the password page.
  Reply SitePasswordPage(const std::string& session);
  Reply SiteFile(const Request& request, std::string_view path);
  // Serves a protected page whose lock is open, on its own port.
  Reply UnlockedPage(const Request& request, const SiteEntry& page);
  Reply Unlock(const Request& request, const std::string& session);
  Reply Agent(const SiteSettings& settings);
  // A page of the viewer's own, with the session's action key.
  Reply UiPage(int status, std::string html);
  // A page of the viewer's own shown in the site's frame, with the agent.
  Reply FramedPage(int status, std::string html) const;
  // `page`: the path asked for under /site/, as sent; "" for a name outside
  // the site.
  Reply NotFound(std::string_view page = "") const;
  Reply DamagedPage() const;
  // An HTML file of the site with the agent's tag; `reply` has its headers.
  Reply HtmlPage(Reply reply, const SiteEntry& entry, const std::shared_ptr<const EntryKey>& key);
  // The same target on the site's port, or on `port`.
  Reply ToSitePort(const Request& request) const;
  Reply ToPort(const Request& request, int port) const;
  // Serves a site file: as stored without `key`, else decrypted with it
  // (found by the caller to be the entry's). Damaged data is never served.
  Reply StoredFile(const Request& request, const SiteEntry& entry,
                   std::shared_ptr<const EntryKey> key);
  Reply ToolbarPage(const SiteSettings& settings);
  Reply Animation();
  // The site's icon, or the viewer's default one while the site has none or
  // is locked.
  Reply Icon(const SiteSettings* settings);
  // A protected page, or any page of a locked site.
  bool HasSecretTitle(std::string_view path) const;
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
  SiteOrigins origins_;
  SiteLocks locks_;  // the session's
  // What each session's last attempt at the whole site's password came to,
  // until its page has shown it.
  std::mutex site_attempts_mutex_;
  std::map<std::string, SiteLocks::Attempt> site_attempts_;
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
