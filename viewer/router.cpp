#include "viewer/router.h"

#include <array>

#include "archive/ascii.h"
#include "archive/base64.h"
#include "archive/site_keys.h"
#include "media/avi_reader.h"
#include "project/setting_keys.h"
#include "viewer/agent_script.h"
#include "viewer/agent_tag.h"
#include "viewer/animated_png.h"
#include "viewer/byte_range.h"
#include "viewer/content_types.h"
#include "viewer/default_icon.h"
#include "viewer/entry_body.h"
#include "viewer/expiry_store.h"
#include "viewer/favourites.h"
#include "viewer/gzip_frame.h"
#include "viewer/name_lookup.h"
#include "viewer/outside_addresses.h"
#include "viewer/page_templates.h"
#include "viewer/percent_coding.h"
#include "viewer/site_links.h"
#include "viewer/toolbar_page.h"
#include "viewer/toolbar_script.h"

namespace quorvex::viewer {
namespace {

constexpr std::string_view kSitePrefix = "/site/";
constexpr const char* kNoStore = "no-store";
// Deflated files up to this size are unpacked whole and kept; larger ones are
// unpacked as they are sent.
constexpr uint64_t kHeldFileLimit = 1 << 20;
// The viewer's own pages load nothing from elsewhere.
constexpr std::string_view kViewerSources =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self'";
// No other page may hold them in a frame.
const std::string kViewerPolicy = std::string(kViewerSources) + "; frame-ancestors 'none'";

Reply EmptyReply(int status) {
  Reply reply;
  reply.status = status;
  reply.AddHeader("Cache-Control", kNoStore);
  return reply;
}

// A page of the viewer itself; never cached. `policy`: its
// Content-Security-Policy.
Reply ViewerPage(int status, std::string html, std::string_view policy = kViewerPolicy) {
  Reply reply = EmptyReply(status);
  reply.AddHeader("Content-Type", "text/html; charset=utf-8");
  reply.AddHeader("Content-Security-Policy", std::string(policy));
  // Not "no-referrer": with it the browser sends "Origin: null" with the
  // password form, which the origin check must refuse.
  reply.AddHeader("Referrer-Policy", "same-origin");
  reply.SetBody(std::move(html));
  return reply;
}

Reply TextReply(int status, std::string text) {
  Reply reply = EmptyReply(status);
  reply.AddHeader("Content-Type", "text/plain; charset=utf-8");
  reply.AddHeader("X-Content-Type-Options", "nosniff");
  reply.SetBody(std::move(text));
  return reply;
}

Reply Redirect(std::string location) {
  Reply reply = EmptyReply(303);
  reply.AddHeader("Location", std::move(location));
  reply.AddHeader("Referrer-Policy", "no-referrer");
  return reply;
}

// True when a request with Sec-Fetch-Dest `destination` would show what it
// gets as a page of its own origin (or cannot tell).
bool IsNavigation(std::string_view destination) {
  static constexpr std::string_view kLoaded[] = {
      "audio",  "audioworklet", "font",  "image", "manifest", "paintworklet", "report",
      "script", "style",        "track", "video", "xslt",     "empty",
  };
  for (const std::string_view loaded : kLoaded) {
    if (destination == loaded) return false;
  }
  return true;
}

// Why a password did not open its lock, as the prompt says it.
std::string RefusalText(const SiteLocks::Attempt& attempt) {
  if (attempt.outcome != SiteLocks::Outcome::kTooSoon) {
    return "That password is not right. Please try again.";
  }
  const std::string seconds = std::to_string(attempt.wait.count());
  return "Too many wrong passwords. Please wait " + seconds +
         (seconds == "1" ? " second" : " seconds") + ", then try again.";
}

// The stand-in for a protected page of the open site.
std::string StandIn(const SiteSettings* settings, const SiteEntry& page) {
  std::string name = page.stored_name;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return LockedPage(settings != nullptr ? settings->Value("Title") : "", name);
}

// A script of the viewer's own pages; these work while the site is locked.
Reply Script(std::string script) {
  Reply reply = EmptyReply(200);
  reply.AddHeader("Content-Type", "text/javascript; charset=utf-8");
  reply.SetBody(std::move(script));
  return reply;
}

// True when Accept-Encoding lists gzip (or "*") without q=0.
bool AcceptsGzip(std::string_view header) {
  while (!header.empty()) {
    const size_t end = header.find(',');
    std::string_view item = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    const size_t semicolon = item.find(';');
    std::string_view coding = TrimmedBlanks(item.substr(0, semicolon));
    std::string_view parameters =
        semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
    if (!AsciiEqualIgnoreCase(coding, "gzip") && coding != "*") continue;
    parameters = TrimmedBlanks(parameters);
    if (parameters.size() >= 2 && AsciiEqualIgnoreCase(parameters.substr(0, 2), "q=")) {
      const std::string_view q = parameters.substr(2);
      if (q.find_first_not_of("0.") == std::string_view::npos) return false;  // q=0, 0.0, ...
    }
    return true;
  }
  return false;
}

std::string_view Text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Bytes `first` to `first + length` of an entry's file as the reply's body:
// straight from the mapping, from the cache of small unpacked files, or made
// block by block while the reply is sent. False when the data is damaged.
bool SetFileBody(Reply& reply, InflatedCache& inflated, const SiteEntry& entry,
                 const std::shared_ptr<const EntryKey>& key, uint64_t first, uint64_t length) {
  if (!key && !entry.Deflated()) {
    reply.body = {Text(entry.data.subspan(first, length))};
    return true;
  }
  if (!key && entry.size <= kHeldFileLimit) {
    std::shared_ptr<const std::string> file = inflated.Get(entry);
    if (!file) return false;
    reply.body = {std::string_view(*file).substr(first, length)};
    reply.owner = std::move(file);
    return true;
  }
  reply.source = std::make_shared<EntryBody>(entry, key, EntryForm::kUnpacked, first, length);
  return true;
}

// A window id from a heartbeat target (?w=HEX); "" when missing or odd.
std::string WindowId(std::string_view target) {
  const size_t at = target.find("?w=");
  if (at == std::string_view::npos) return "";
  const std::string_view id = target.substr(at + 3);
  if (id.empty() || id.size() > 64 || id.find_first_not_of("0123456789abcdef") != id.npos) {
    return "";
  }
  return std::string(id);
}

// The refusal of an action asked for by other means than a POST.
std::optional<Reply> NotAPost(const Request& request) {
  if (request.method == "POST") return std::nullopt;
  Reply reply = EmptyReply(405);
  reply.AddHeader("Allow", "POST");
  return reply;
}

Reply JsonReply(std::string json) {
  Reply reply = EmptyReply(200);
  reply.AddHeader("Content-Type", "application/json");
  reply.AddHeader("X-Content-Type-Options", "nosniff");
  reply.SetBody(std::move(json));
  return reply;
}

}  // namespace

Router::Router(const SiteArchive& site, AccessGate gate, Listeners listeners, WindowWatch* windows,
               ExpiryFacts expiry, AttemptLimiter::Clock clock, ProgramLauncher launch)
    : site_(site),
      gate_(std::move(gate)),
      origins_(std::move(listeners.address), listeners.ui_port, listeners.site_port,
               std::move(listeners.more)),
      locks_(site, std::move(clock)),
      windows_(windows),
      expiry_(std::move(expiry)),
      launch_(std::move(launch)) {
  // Record the first run at start when the settings can be read now.
  if (locks_.Settings() != nullptr) Expired();
}

Reply Router::Handle(const Request& request) {
  Reply reply = Admitted(request);
  // A client refused once gets nothing more on the same connection.
  if (reply.status == 403) reply.close = true;
  return reply;
}

Reply Router::Admitted(const Request& request) {
  if (request.target.empty() || request.target.front() != '/') return EmptyReply(400);
  const SiteOrigins::Place place = origins_.PlaceOf(request.local_port);
  if (place.kind == SiteOrigins::Kind::kUnknown) return EmptyReply(403);
  AccessGate::Admission admission = gate_.Check(request);
  switch (admission.verdict) {
    case AccessGate::Verdict::kDenied:
      return EmptyReply(403);
    case AccessGate::Verdict::kSetCookie: {
      Reply reply = Redirect(AccessGate::TargetWithoutToken(request.target));
      reply.AddHeader("Set-Cookie", std::move(admission.set_cookie));
      return reply;
    }
    case AccessGate::Verdict::kStarted: {
      Reply reply = ViewerPage(200, EnterPage("/"));
      reply.AddHeader("Set-Cookie", std::move(admission.set_cookie));
      return reply;
    }
    case AccessGate::Verdict::kAdmitted:
      break;
  }
  // The session's own connection: under load the server keeps it.
  Reply reply = Routed(request, place, admission.session);
  reply.trusted = true;
  return reply;
}

Reply Router::Routed(const Request& request, const SiteOrigins::Place& place,
                     const std::string& session) {
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    Reply reply = EmptyReply(405);
    reply.AddHeader("Allow", "GET, HEAD, POST");
    return reply;
  }
  // A service worker would stand between the site's pages and the viewer.
  if (request.fetch_dest == "serviceworker") return EmptyReply(403);
  const std::string_view target = request.target;
  const std::string_view path = target.substr(0, target.find('?'));
  if (place.kind != SiteOrigins::Kind::kUi) {
    // A form of the site's pages is answered with the page it was sent to;
    // one sent from another site's page is refused.
    if (request.method == "POST" &&
        (request.origin_fields > 1 ||
         (!request.origin.empty() && request.origin != origins_.Origin(request.local_port)))) {
      return EmptyReply(403);
    }
    return place.kind == SiteOrigins::Kind::kSite ? SiteRequest(request, path)
                                                  : PageRequest(request, path, *place.page);
  }
  // The UI's forms come from its own pages, from its origin and with the
  // session's action key: never from a page of the site, which may send the
  // session's cookie but can neither read the key nor speak for the UI's
  // origin.
  if (request.method == "POST" && (request.origin_fields != 1 || request.origin != gate_.Origin() ||
                                   !gate_.HasActionKey(request.body))) {
    return EmptyReply(403);
  }
  return UiRequest(request, path, session);
}

Reply Router::UiRequest(const Request& request, std::string_view path, const std::string& session) {
  const SiteSettings* settings = locks_.Settings();
  if (path == "/qv/icon") return Icon(settings);
  // The password and expired pages keep their window reporting too.
  if (path == "/qv/heartbeat" || path == "/qv/closed") {
    if (request.method != "POST") return EmptyReply(405);
    return WindowReport(request, path == "/qv/closed");
  }
  if (path == "/qv/heartbeat.js") return Script(std::string(HeartbeatScript()));
  if (path == "/qv/password.js") return Script(std::string(PasswordScript()));
  if (settings == nullptr) return LockedSite(request, session);
  if (Expired()) {
    const std::string expired_on =
        first_run_ ? LongDate(*first_run_ + *days_ * 86400) : std::string();
    return UiPage(path == "/" ? 200 : 403, ExpiredPage(settings->Value("Title"), expired_on,
                                                       settings->Value(kExpiryContact)));
  }
  if (path.starts_with(kSitePrefix)) return ToSitePort(request);
  if (path == "/qv/open") return OpenLink(request, *settings);
  if (path == "/qv/search") return SearchWeb(request, *settings);
  if (path == "/qv/favourites") return Favourites(request, *settings);
  if (path == "/qv/unlock") return Unlock(request, session);
  if (request.method == "POST") return Redirect(request.target);
  if (path == "/") return ToolbarPage(*settings);
  if (path == "/qv/toolbar.js") return Script(ToolbarScript());
  if (path == "/qv/animation.png") return Animation();
  return NotFound();
}

Reply Router::SiteRequest(const Request& request, std::string_view path) {
  const SiteSettings* settings = locks_.Settings();
  if (settings == nullptr || Expired()) return EmptyReply(403);
  if (path == "/qv/agent.js") return Agent(*settings);
  if (!path.starts_with(kSitePrefix)) return NotFound();
  return SiteFile(request, path.substr(kSitePrefix.size()));
}

Reply Router::PageRequest(const Request& request, std::string_view path, const SiteEntry& page) {
  const SiteSettings* settings = locks_.Settings();
  if (settings == nullptr || Expired()) return EmptyReply(403);
  if (path == "/qv/agent.js") return Agent(*settings);
  if (!path.starts_with(kSitePrefix)) return NotFound();
  const std::optional<std::string> key = RequestKey(path.substr(kSitePrefix.size()));
  const SiteEntry* entry = key ? site_.Find(*key) : nullptr;
  if (entry == &page) return UnlockedPage(request, page);
  // What a window would show, or another protected page, belongs to another
  // origin: in this one it could read the page. The files the page loads
  // are served here.
  if (entry == nullptr || entry->is_protected || IsNavigation(request.fetch_dest)) {
    return ToSitePort(request);
  }
  return SiteFile(request, path.substr(kSitePrefix.size()));
}

Reply Router::LockedSite(const Request& request, const std::string& session) {
  // The whole site is locked: nothing but the password page.
  if (request.method != "POST") return SitePasswordPage(session);
  const std::optional<std::string> password = FormField(request.body, "password");
  const SiteLocks::Attempt attempt = locks_.UnlockSite(password.value_or(""), session);
  if (attempt.outcome == SiteLocks::Outcome::kOpened) {
    Expired();  // records the first run now that the settings are known
  } else {
    const std::lock_guard lock(site_attempts_mutex_);
    site_attempts_.insert_or_assign(session, attempt);
  }
  return Redirect(request.target);
}

Reply Router::SitePasswordPage(const std::string& session) {
  std::optional<SiteLocks::Attempt> attempt;
  {
    const std::lock_guard lock(site_attempts_mutex_);
    if (const auto found = site_attempts_.find(session); found != site_attempts_.end()) {
      attempt = found->second;
      site_attempts_.erase(found);
    }
  }
  if (!attempt) return UiPage(200, PasswordPage());
  if (attempt->outcome == SiteLocks::Outcome::kDamaged) {
    return UiPage(500, MessagePage("Damaged site", "This site is damaged in its file."));
  }
  return UiPage(200, PasswordPage(RefusalText(*attempt)));
}

Reply Router::SiteFile(const Request& request, std::string_view path) {
  const std::optional<std::string> key = RequestKey(path);
  const SiteEntry* entry = key ? site_.Find(*key) : nullptr;
  if (entry == nullptr) return NotFound(path);
  if (entry->is_protected) {
    // Served on its own port once its password is given; till then a
    // stand-in asks the toolbar for it.
    if (locks_.KeyFor(*entry)) return ToPort(request, origins_.PortOf(*entry));
    return FramedPage(200, StandIn(locks_.Settings(), *entry));
  }
  if (request.method == "POST") return Redirect(request.target);
  if (!entry->Encrypted()) return StoredFile(request, *entry, nullptr);
  // The site is open, so an encrypted file's password is the site's.
  std::shared_ptr<const EntryKey> site_key = locks_.KeyFor(*entry);
  if (!site_key) return DamagedPage();
  return StoredFile(request, *entry, std::move(site_key));
}

Reply Router::UnlockedPage(const Request& request, const SiteEntry& page) {
  std::shared_ptr<const EntryKey> key = locks_.KeyFor(page);
  if (!key) return ToSitePort(request);
  if (request.method == "POST") return Redirect(request.target);
  return StoredFile(request, page, std::move(key));
}

Reply Router::Unlock(const Request& request, const std::string& session) {
  if (std::optional<Reply> refused = NotAPost(request)) return std::move(*refused);
  const std::optional<std::string> path = FormField(request.body, "path");
  if (!path || !path->starts_with(kSitePrefix)) return EmptyReply(400);
  const std::string_view name = std::string_view(*path).substr(kSitePrefix.size());
  const std::optional<std::string> key = RequestKey(name.substr(0, name.find_first_of("?#")));
  const SiteEntry* page = key ? site_.Find(*key) : nullptr;
  if (page == nullptr || !page->is_protected) return EmptyReply(404);
  const std::optional<std::string> password = FormField(request.body, "password");
  const SiteLocks::Attempt attempt = locks_.UnlockPage(*page, password.value_or(""), session);
  switch (attempt.outcome) {
    case SiteLocks::Outcome::kOpened:
      return TextReply(200, origins_.Origin(origins_.PortOf(*page)) + *path);
    case SiteLocks::Outcome::kDamaged:
      return TextReply(500, "This page is damaged in the site's file.");
    case SiteLocks::Outcome::kWrongPassword:
      return TextReply(403, RefusalText(attempt));
    case SiteLocks::Outcome::kTooSoon:
      break;
  }
  Reply reply = TextReply(429, RefusalText(attempt));
  reply.AddHeader("Retry-After", std::to_string(attempt.wait.count()));
  return reply;
}

Reply Router::ToSitePort(const Request& request) const {
  return ToPort(request, origins_.SitePort());
}

Reply Router::ToPort(const Request& request, int port) const {
  return Redirect(origins_.Origin(port) + request.target);
}

Reply Router::UiPage(int status, std::string html) {
  // Read by the page's scripts, which send it with every form.
  const size_t head = html.find("<head>");
  if (head != std::string::npos) {
    html.insert(head + 6, "<meta name=\"qv-key\" content=\"" + gate_.ActionKey() + "\">");
  }
  // The toolbar's frame shows the site's origin and those of protected
  // pages: other ports of the viewer's address.
  return ViewerPage(status, std::move(html),
                    std::string(kViewerSources) + "; frame-src " + origins_.AnyPort() +
                        "; frame-ancestors 'none'");
}

Reply Router::FramedPage(int status, std::string html) const {
  if (const std::optional<size_t> at = AgentTagOffset(html)) html.insert(*at, kAgentTag);
  return ViewerPage(status, std::move(html),
                    std::string(kViewerSources) + "; frame-ancestors " + origins_.UiOrigin());
}

Reply Router::NotFound(std::string_view page) const {
  const std::string shown = PercentDecoded(page).value_or(std::string(page));
  const SiteSettings* settings = locks_.Settings();
  return FramedPage(404, NotFoundPage(shown, settings != nullptr ? StartUrl(*settings) : ""));
}

Reply Router::DamagedPage() const {
  return FramedPage(500, MessagePage("Damaged page", "This page is damaged in the site's file."));
}

Reply Router::Agent(const SiteSettings& settings) {
  Reply reply = Script(AgentScript(origins_.UiOrigin(), AllowedActions(settings)));
  return reply;
}

bool Router::HasSecretTitle(std::string_view path) const {
  if (site_.WebPrefs().Encrypted()) return true;
  const std::string_view name = path.substr(kSitePrefix.size());
  const std::optional<std::string> key = RequestKey(name.substr(0, name.find_first_of("?#")));
  const SiteEntry* entry = key ? site_.Find(*key) : nullptr;
  return entry != nullptr && entry->is_protected;
}

Reply Router::HtmlPage(Reply reply, const SiteEntry& entry,
                       const std::shared_ptr<const EntryKey>& key) {
  // The first bytes tell where the agent's tag goes.
  constexpr size_t kHeadBytes = 4096;
  std::shared_ptr<const std::string> held;
  std::string_view head;
  std::string peeked;
  if (!key && !entry.Deflated()) {
    head = Text(entry.data);
  } else if (!key && entry.size <= kHeldFileLimit) {
    held = inflated_.Get(entry);
    if (!held) return DamagedPage();
    head = *held;
  } else {
    EntryReader reader(entry, key.get(), EntryForm::kUnpacked);
    const std::span<const uint8_t> first = reader.Next();
    peeked.assign(Text(first));
    head = peeked;
  }
  const std::optional<size_t> at = AgentTagOffset(head.substr(0, kHeadBytes));
  if (!at) {
    if (!SetFileBody(reply, inflated_, entry, key, 0, entry.size)) return DamagedPage();
    return reply;
  }
  if (peeked.empty()) {
    reply.body = {head.substr(0, *at), kAgentTag, head.substr(*at)};
    reply.owner = std::move(held);
    return reply;
  }
  reply.source =
      std::make_shared<EntryBody>(entry, key, EntryForm::kUnpacked, *at, entry.size - *at,
                                  peeked.substr(0, *at) + std::string(kAgentTag));
  return reply;
}

Reply Router::StoredFile(const Request& request, const SiteEntry& entry,
                         std::shared_ptr<const EntryKey> key) {
  // The file's CRC-32, for a gzip trailer: AE-2 entries do not store it.
  const std::optional<uint32_t> crc = key                   ? decrypted_.FileCrc(entry, *key)
                                      : site_.Intact(entry) ? std::optional(entry.crc)
                                                            : std::nullopt;
  if (!crc) return DamagedPage();
  // Decrypted bytes are never kept by the browser.
  Reply reply = key ? EmptyReply(200) : Reply();
  const std::string_view type = ContentTypeFor(entry.stored_name);
  reply.AddHeader("Content-Type", std::string(type));
  reply.AddHeader("X-Content-Type-Options", "nosniff");
  // A page carries the agent's tag: it is sent whole, as it is made.
  if (type.starts_with("text/html")) {
    try {
      return HtmlPage(std::move(reply), entry, key);
    } catch (const DamagedEntryError&) {
      return DamagedPage();
    }
  }
  reply.AddHeader("Accept-Ranges", "bytes");
  if (entry.Deflated()) reply.AddHeader("Vary", "Accept-Encoding");
  const ByteRange range = ParseByteRange(request.range, entry.size);
  const std::string size = std::to_string(entry.size);
  try {
    switch (range.kind) {
      case ByteRange::Kind::kUnsatisfiable:
        reply.status = 416;
        reply.AddHeader("Content-Range", "bytes */" + size);
        return reply;
      case ByteRange::Kind::kPart:
        // A part is always sent as the file's own bytes, never gzip-framed.
        reply.status = 206;
        reply.AddHeader("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                             std::to_string(range.last) + "/" + size);
        if (!SetFileBody(reply, inflated_, entry, key, range.first, range.Length())) {
          return DamagedPage();
        }
        return reply;
      case ByteRange::Kind::kWhole:
        break;
    }
    if (entry.Deflated() && AcceptsGzip(request.accept_encoding)) {
      // The stored deflate data framed as gzip: straight from the mapping,
      // or decrypted as it is sent.
      const auto header = GzipHeader();
      const auto trailer = GzipTrailer(*crc, entry.size);
      reply.AddHeader("Content-Encoding", "gzip");
      if (key) {
        reply.source =
            std::make_shared<EntryBody>(entry, key, EntryForm::kStored, 0, entry.PackedSize(),
                                        std::string(Text(header)), std::string(Text(trailer)));
        return reply;
      }
      auto held = std::make_shared<const std::array<uint8_t, kGzipTrailerSize>>(trailer);
      reply.body = {Text(GzipHeader()), Text(entry.data), Text(*held)};
      reply.owner = std::move(held);
      return reply;
    }
    if (!SetFileBody(reply, inflated_, entry, key, 0, entry.size)) return DamagedPage();
    return reply;
  } catch (const DamagedEntryError&) {
    return DamagedPage();
  }
}

void Router::EncodeAnimation() {
  std::call_once(animation_once_, [this] {
    if (!site_.Animation()) return;
    const std::string& avi = *site_.Animation();
    try {
      const std::vector<uint8_t> png =
          EncodeAnimatedPng(ReadAvi({reinterpret_cast<const uint8_t*>(avi.data()), avi.size()}));
      animation_png_.emplace(png.begin(), png.end());
    } catch (const AviError&) {
      // An animation the reader cannot show is left out.
    }
  });
}

Reply Router::ToolbarPage(const SiteSettings& settings) {
  EncodeAnimation();
  const std::string notice =
      days_ ? ExpiryNotice(first_run_, *days_, expiry_.now()) : std::string();
  Reply reply =
      UiPage(200, viewer::ToolbarPage(settings, origins_.SiteOrigin(), StartUrl(settings),
                                      animation_png_.has_value(), SiteLinks(settings), notice));
  reply.AddHeader("X-Frame-Options", "DENY");
  return reply;
}

Reply Router::Animation() {
  EncodeAnimation();
  if (!animation_png_) return NotFound();
  Reply reply;
  reply.AddHeader("Content-Type", "image/png");
  reply.body = {*animation_png_};
  return reply;
}

Reply Router::Icon(const SiteSettings* settings) {
  Reply reply;
  if (settings != nullptr) {
    if (std::optional<std::string> icon = Base64Decoded(settings->Value(kIconKey))) {
      if (!icon->empty()) {
        reply.AddHeader("Content-Type", "image/x-icon");
        reply.SetBody(std::move(*icon));
        return reply;
      }
    }
  }
  reply.AddHeader("Content-Type", "image/png");
  reply.body = {DefaultIconPng()};
  return reply;
}

Reply Router::OpenLink(const Request& request, const SiteSettings& settings) {
  if (std::optional<Reply> refused = NotAPost(request)) {
    return std::move(*refused);
  }
  const std::optional<std::string> number = FormField(request.body, "link");
  if (!number) {
    // An address a page of the site links to.
    const std::optional<std::string> url = FormField(request.body, "url");
    const std::optional<std::string> address = url ? OutsideAddress(*url) : std::nullopt;
    if (!address) return EmptyReply(400);
    return EmptyReply(launch_("xdg-open", {*address}) ? 204 : 502);
  }
  for (const SiteLink& link : SiteLinks(settings)) {
    if (!link.outside || std::to_string(link.number) != *number) continue;
    return EmptyReply(launch_("xdg-open", {link.target}) ? 204 : 502);
  }
  return EmptyReply(404);
}

Reply Router::SearchWeb(const Request& request, const SiteSettings& settings) {
  if (!settings.Flag("AllowSearch")) return NotFound();
  if (std::optional<Reply> refused = NotAPost(request)) {
    return std::move(*refused);
  }
  const std::optional<std::string> words = FormField(request.body, "q");
  if (!words || words->empty() || words->size() > kMostSearchBytes) return EmptyReply(400);
  return EmptyReply(launch_("xdg-open", {WebSearchAddress(*words)}) ? 204 : 502);
}

Reply Router::Favourites(const Request& request, const SiteSettings& settings) {
  if (!settings.Flag("AllowFavorites")) return NotFound();
  const std::optional<std::string> file =
      expiry_.state_directory
          ? std::optional(FavouritesFile(*expiry_.state_directory, settings.Value("ID")))
          : std::nullopt;
  std::lock_guard lock(favourites_mutex_);
  std::vector<Favourite> favourites = file ? ReadFavourites(*file) : std::vector<Favourite>();
  if (request.method != "POST") return EmptyReply(405);
  const std::optional<std::string> action = FormField(request.body, "action");
  if (action == "list") return JsonReply(FavouritesJson(favourites));
  const std::optional<std::string> path = FormField(request.body, "path");
  if (!action || !path || !IsSitePath(*path)) return EmptyReply(400);
  if (*action == "add") {
    const std::optional<std::string> title = FormField(request.body, "title");
    if (!title) return EmptyReply(400);
    // The title of a page under a password is its content: it is not kept
    // on disk. Such a favourite shows its path.
    const std::string kept = HasSecretTitle(*path) ? "" : TidiedTitle(*title);
    if (AddFavourite(favourites, {*path, kept}) == FavouriteChange::kFull) {
      return EmptyReply(409);
    }
  } else if (*action == "remove") {
    RemoveFavourite(favourites, *path);
  } else {
    return EmptyReply(400);
  }
  if (!file || !WriteFavourites(*file, favourites)) return EmptyReply(500);
  return JsonReply(FavouritesJson(favourites));
}

Reply Router::WindowReport(const Request& request, bool closed) {
  const std::string window = WindowId(request.target);
  if (window.empty()) return EmptyReply(400);
  if (windows_ != nullptr) {
    const auto now = WindowWatch::Clock::now();
    closed ? windows_->Closed(window, now) : windows_->Beat(window, now);
  }
  return EmptyReply(204);
}

bool Router::Expired() {
  const SiteSettings* settings = locks_.Settings();
  if (settings == nullptr) return false;
  std::call_once(expiry_once_, [&] {
    const std::string days = settings->Value("Days");
    if (days.empty()) return;
    // Settings with a bad "Days" are refused before they get here; should
    // one come, the site counts as expired.
    days_ = DaysOf(days).value_or(0);
    const int64_t now = expiry_.now();
    if (!expiry_.state_directory) {
      first_run_ = now;
      if (expiry_.warn)
        expiry_.warn("cannot record the first run: neither XDG_STATE_HOME nor HOME is set");
      return;
    }
    FirstRun first = RecordFirstRun(*expiry_.state_directory, settings->Value("ID"), now);
    first_run_ = first.time;
    if (!first.problem.empty() && expiry_.warn) expiry_.warn(first.problem);
  });
  return days_ && IsExpired(first_run_, *days_, expiry_.now());
}

std::string Router::StartUrl(const SiteSettings& settings) const {
  std::string start = settings.Value("StartPage");
  for (char& c : start) {
    if (c == '\\') c = '/';
  }
  if (start.empty()) {
    for (const char* index : {"index.html", "index.htm"}) {
      if (site_.Find(index) != nullptr) return std::string(kSitePrefix) + index;
    }
  }
  return std::string(kSitePrefix) + PercentEncodedPath(start);
}

}  // namespace quorvex::viewer
