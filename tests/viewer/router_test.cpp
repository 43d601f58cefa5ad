// The viewer's rules for requests: access, locks, expiry and serving, on
// compiled sites made by the fixture.
#include "viewer/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "archive/base64.h"
#include "archive/zip_crypt.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_bytes.h"
#include "tests/viewer/viewer_test_site.h"
#include "tests/viewer/zlib_check.h"
#include "viewer/agent_tag.h"
#include "viewer/default_icon.h"
#include "viewer/entry_data.h"
#include "viewer/favourites.h"
#include "viewer/name_lookup.h"
#include "viewer/outside_addresses.h"
#include "viewer/page_templates.h"
#include "viewer/window_watch.h"

namespace quorvex::viewer {
namespace {

// Hands made-up requests straight to a Router and checks the status, headers and body of its
// replies. RouterTest's Open builds a site program, loads it into a SiteArchive and a Router and
// spends the start token, after which requests carrying kCookie are admitted. The UI, the site and
// each unlocked protected page have a port and so an origin of their own, and the request makers
// pick the port to match. Clocks, launches and page ports reach the router through callbacks into
// the fixture, so a test can change them between requests. Records under dir_/state outlast a
// router, which the expiry and favourites tests build on.
constexpr int kPort = 8080;           // the UI's
constexpr int kSitePort = 8081;       // the site's pages'
// Page ports are counted up from here in the order pages are unlocked: the first page gets 9000,
// the second 9001.
constexpr int kFirstPagePort = 9000;  // the first protected page's
constexpr const char* kHost = "127.0.0.1:8080";
constexpr const char* kUiOrigin = "http://127.0.0.1:8080";
constexpr const char* kSiteOrigin = "http://127.0.0.1:8081";
constexpr const char* kPageOrigin = "http://127.0.0.1:9000";  // the first protected page's
constexpr const char* kSecretPath = "/site/sub/Secret.html";  // protected by "open sesame"
const std::string kToken(64, 'a');
// Differs from kToken, so a test can tell which of the two a request was admitted by. The same
// secret serves as the cookie's value and as the action key in the UI's forms.
const std::string kSessionSecret(64, 'c');  // made at the token's first use
// The UI's port is part of the cookie's name, because browsers do not keep cookies apart by port:
// without it two viewers on one address would overwrite each other's session. For the same reason
// this one cookie goes along to the site's and the pages' ports.
const std::string kCookie = "qv-8080=" + kSessionSecret;
// Seconds since the Unix epoch, the unit the first-run record is written in.
constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86400;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  // The search goes on one byte after each hit, so overlapping matches count as well: "aa" is
  // found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// `text` as a form field's value: every byte but letters, digits and "-._~"
// percent-encoded.
std::string FormValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string value;
  for (const char c : text) {
    // The byte is made unsigned before use: isalnum is undefined for negative values, and shifting
    // a negative char would give a negative index into kHex. The byte 0xC3 has the halves 12 and 3
    // and becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      value += c;
    } else {
      value += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return value;
}

// The port of an address "http://127.0.0.1:PORT/..."; 0 for another.
int PortIn(const std::string& address) {
  constexpr std::string_view kPrefix = "http://127.0.0.1:";
  if (!address.starts_with(kPrefix)) return 0;
  // atoi stops at the first character that is not a digit, so the "9000/site/x.html" left after
  // the prefix gives 9000.
  return std::atoi(address.c_str() + kPrefix.size());
}

// A page without a doctype as served: the agent's tag before it.
std::string Tagged(std::string_view page) { return std::string(kAgentTag) + std::string(page); }

// The stand-in the site's port shows for a protected page still locked.
bool IsStandIn(const Reply& reply) { return Has(reply.BodyText(), "<main id=\"qv-locked\">"); }

// Holds one site program at a time with its archive and router. The request makers are static and
// need no loaded site, so tables of cases can be filled with them; Handle and what builds on it
// need Load or LoadWithoutSession to have run first.
class RouterTest : public testing::ViewerSiteTest {
 protected:
  // Builds the site, loads it into a new router and opens the session with
  // the token.
  void Open(const testing::TestSite& site) { Load(Build(site)); }
  // Spends the token with a request that has no cookie, so the session rests on the token alone.
  // The ASSERT leaves only this function when it fails: the calling test goes on, and its requests
  // are then refused for want of a session.
  void Load(const std::string& program) {
    LoadWithoutSession(program);
    Request start = Get("/?token=" + kToken);
    start.cookie.clear();
    ASSERT_EQ(Handle(start).status, 303);
  }
  void OpenWithoutSession(const testing::TestSite& site) { LoadWithoutSession(Build(site)); }
  void LoadWithoutSession(const std::string& program) {
    // The old router goes before the archive it was given is replaced. The port counter starts
    // over, so the first page unlocked on each loaded site gets 9000. Both clocks, warnings_ and
    // launched_ carry over from one load to the next, which lets a test reopen a site at a later
    // time but also means launched_ must be cleared by hand.
    router_.reset();
    next_page_port_ = kFirstPagePort;
    program_ = program;
    site_ = std::make_unique<SiteArchive>(program_);
    // The callbacks read the fixture's members when they are called, not when they are made, so
    // setting now_, clock_ or launch_works_ in a test changes what the router already loaded gets
    // to see. Problems with the state directory are collected in warnings_.
    ExpiryFacts expiry{(dir_ / "state").string(), [this] { return now_; },
                       [this](const std::string& problem) { warnings_ += problem; }};
    // The session secret is fixed here, which is why kCookie can be written down in advance. The
    // nullptr after the listeners stands where a WindowWatch would be given;
    // WindowsReportWhileLockedOrExpired builds a router of its own to have one.
    router_ = std::make_unique<Router>(
        *site_, AccessGate(kToken, "127.0.0.1", kPort, [] { return kSessionSecret; }),
        Listeners{"127.0.0.1", kPort, kSitePort, [this] { return next_page_port_++; }}, nullptr,
        expiry, [this] { return clock_; },
        [this](const std::string& opener, const std::vector<std::string>& arguments) {
          // Nothing is started. The opener and its arguments are joined into one list, so that a
          // test compares the whole command, and the return value tells the router whether the
          // start worked.
          std::vector<std::string> run = {opener};
          run.insert(run.end(), arguments.begin(), arguments.end());
          launched_.push_back(run);
          return launch_works_;
        });
  }

  // A request as the window sends it: files of the site to the site's port,
  // the rest to the UI's.
  static Request Get(const std::string& target) {
    // The agent is loaded by the site's pages and so belongs to their port, although its path
    // begins with /qv/ like the UI's own. A test that wants a target on the wrong port has to call
    // On.
    const bool site = target.starts_with("/site/") || target.starts_with("/qv/agent.js");
    return On(site ? kSitePort : kPort, target);
  }
  // Host and port agree here and the session's cookie is present, so the request passes the access
  // checks as it stands. Tests of refusals start from it and change a single field.
  static Request On(int port, const std::string& target) {
    Request request;
    request.method = "GET";
    request.target = target;
    request.local_port = port;
    request.host = "127.0.0.1:" + std::to_string(port);
    request.cookie = kCookie;
    request.accept_encoding = "gzip, deflate, br";
    return request;
  }
  // A form from the page of the port it goes to; the UI's with the action
  // key.
  static Request Post(const std::string& target, const std::string& body) {
    return PostOn(Get(target).local_port, target, body);
  }
  // The origin is that of the port the form goes to, as a browser sends it for a form on one of
  // that port's own pages. On the UI's port the action key is put in front: "q=x" becomes the key,
  // "&" and "q=x", while an empty body becomes the key alone. On other ports the body stays as
  // given.
  static Request PostOn(int port, const std::string& target, const std::string& body) {
    Request request = On(port, target);
    request.method = "POST";
    request.origin = "http://" + request.host;
    request.origin_fields = 1;
    request.body = body;
    if (request.local_port == kPort) {
      request.body = "qv-key=" + kSessionSecret + (body.empty() ? "" : "&" + body);
    }
    return request;
  }
  Reply Handle(const Request& request) { return router_->Handle(request); }
  // The toolbar's prompt for the password of the protected page `path` (a
  // path under /site/); `password` as the form sends it.
  Reply Unlock(const std::string& path, const std::string& password) {
    // The path is encoded here but the password is not, so callers spell it as a form does:
    // "open+sesame" stands for "open sesame".
    return Handle(Post("/qv/unlock", "path=" + FormValue(path) + "&password=" + password));
  }
  // The whole site's password page after `password` (as the form sends it)
  // was posted from it: every attempt is answered with the way back to the
  // page, which then shows what came of it.
  Reply AfterSitePassword(const std::string& password) {
    const Reply answer = Handle(Post("/", "password=" + password));
    EXPECT_EQ(answer.status, 303);
    EXPECT_EQ(answer.Header("Location"), "/");
    EXPECT_EQ(answer.BodySize(), 0u);
    return Handle(Get("/"));
  }

  // The file a reply carries, unpacked when it is gzip.
  static std::string Content(const Reply& reply) {
    // A body marked as gzip that does not unpack turns into "?", so that an equality check on the
    // content fails with a readable difference instead of the test breaking off.
    if (reply.Header("Content-Encoding") == "gzip")
      return testing::Gunzip(reply.BodyText()).value_or("?");
    return reply.BodyText();
  }

  // The first-run record is named by the site's ID alone, so site programs with the same ID share
  // it, whatever their file is called. The favourites lie beside it under "favourites-" and the
  // ID.
  std::filesystem::path StateFile(const std::string& id) const { return dir_ / "state" / id; }

  // Wall-clock time as the expiry rules see it; moving it ages the site.
  int64_t now_ = kNow;
  // A second clock, apart from now_: the waits after wrong passwords are measured on it, so a test
  // can let a wait run out without bringing the site nearer to its expiry.
  std::chrono::steady_clock::time_point clock_{std::chrono::hours(1)};
  std::string warnings_;
  // Every program the router started, with its arguments.
  std::vector<std::vector<std::string>> launched_;
  bool launch_works_ = true;
  int next_page_port_ = kFirstPagePort;
  std::string program_;
  std::unique_ptr<SiteArchive> site_;
  // Declared last and therefore destroyed first, while the archive it was given and the members
  // its callbacks read still exist. A new member that the router uses belongs above this line.
  std::unique_ptr<Router> router_;
};

TEST_F(RouterTest, AccessNeedsTheSecretAndTheViewersOwnHost) {
  Open(Site());
  struct Case {
    const char* what;
    std::string host;
    std::string cookie;
    std::string target;
    int status;
  };
  // The session is already open, so the token is spent and is refused with or without the cookie.
  // The host has to be the viewer's address with the very port the request came in on; the name
  // localhost does not do. A target in absolute form is malformed rather than forbidden: it gets
  // 400, and its connection is not closed.
  const Case cases[] = {
      {"cookie", kHost, kCookie, "/", 200},
      {"cookie among others", "127.0.0.1:8081", "a=1; " + kCookie + "; b=2", "/site/about.html",
       200},
      {"no cookie", kHost, "", "/", 403},
      {"no cookie, site file", "127.0.0.1:8081", "", "/site/index.html", 403},
      {"no cookie, agent", "127.0.0.1:8081", "", "/qv/agent.js", 403},
      {"site file, the UI's host", kHost, kCookie, "/site/index.html", 403},
      {"wrong cookie", kHost, "qv-8080=" + std::string(64, 'b'), "/", 403},
      {"short cookie", kHost, "qv-8080=" + kToken.substr(1), "/", 403},
      {"another viewer's cookie", kHost, "qv-9090=" + kToken, "/", 403},
      {"the token as cookie", kHost, "qv-8080=" + kToken, "/", 403},
      {"the token again", kHost, "", "/?token=" + kToken, 403},
      {"the token again, with the cookie", kHost, kCookie, "/?token=" + kToken, 403},
      {"wrong token", kHost, kCookie, "/?token=" + std::string(64, 'b'), 403},
      {"empty token", kHost, "", "/?token=", 403},
      {"host without port", "127.0.0.1", kCookie, "/", 403},
      {"host with another port", "127.0.0.1:8081", kCookie, "/", 403},
      {"localhost", "localhost:8080", kCookie, "/", 403},
      {"rebound name", "attacker.example:8080", kCookie, "/", 403},
      {"rebound name with token", "attacker.example:8080", "", "/?token=" + kToken, 403},
      {"no host", "", kCookie, "/", 403},
      {"absolute target", kHost, kCookie, "http://127.0.0.1:8080/", 400},
  };
  for (const Case& c : cases) {
    // Get picks the port from the target before the host is replaced. "site file, the UI's host"
    // thus arrives on port 8081 while naming 8080, and it is this disagreement that is refused.
    Request request = Get(c.target);
    request.host = c.host;
    request.cookie = c.cookie;
    const Reply reply = Handle(request);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.close, c.status == 403) << c.what;
    // Only the session's own requests ask the server to keep their
    // connection under load.
    EXPECT_EQ(reply.trusted, c.status == 200) << c.what;
    if (c.status != 200) {
      // A refusal says nothing, not even that a viewer is answering.
      EXPECT_EQ(reply.BodySize(), 0u) << c.what;
    }
  }
}

TEST_F(RouterTest, TokenWorksOnceAndOnlyOpensTheSession) {
  OpenWithoutSession(Site());
  // Before the token is used there is no session: no cookie admits.
  for (const std::string& cookie : {kCookie, "qv-8080=" + kToken, std::string("qv-8080=")}) {
    // Even the right secret is refused here: it becomes the session's only when the token is used,
    // so a cookie value known beforehand opens nothing.
    Request request = Get("/");
    request.cookie = cookie;
    EXPECT_EQ(Handle(request).status, 403) << cookie;
  }
  Request start = Get("/?token=" + kToken);
  start.cookie.clear();
  const Reply first = Handle(start);
  EXPECT_EQ(first.status, 303);
  EXPECT_EQ(first.Header("Set-Cookie"), kCookie + "; Path=/; HttpOnly; SameSite=Strict");
  // The same request again. The first use spent the token, and the refusal must not set the cookie
  // a second time, or whoever replays the start address would be let in.
  const Reply second = Handle(start);
  EXPECT_EQ(second.status, 403);
  EXPECT_EQ(second.Header("Set-Cookie"), "");
  // The refused replay leaves the session that the first use opened as it was.
  EXPECT_EQ(Handle(Get("/")).status, 200);
}

TEST_F(RouterTest, StartPagesPostOpensTheSessionOnceAndLeadsTheWindowOn) {
  OpenWithoutSession(Site());
  // The start page is a file: its form comes with "Origin: null".
  const auto start_post = [](const std::string& body, int port = kPort) {
    // On the UI's port PostOn also puts the action key in front of the token. The case "no token"
    // shows that this key by itself does not open the session.
    Request request = PostOn(port, "/qv/start", body);
    request.cookie.clear();
    request.origin = "null";
    return request;
  };
  struct Case {
    const char* what;
    Request request;
  };
  const Case refused[] = {
      {"no token", start_post("")},
      {"a wrong token", start_post("token=" + std::string(64, '0'))},
      {"the token to another host",
       [&] {
         Request request = start_post("token=" + kToken);
         request.host = "localhost:8080";
         return request;
       }()},
      // Only the UI's port opens the session.
      {"the token to the site's port", start_post("token=" + kToken, kSitePort)},
  };
  // These run before the token is spent, and none of them may spend it: the same token still has
  // to open the session right after the loop.
  for (const Case& c : refused) {
    const Reply reply = Handle(c.request);
    EXPECT_EQ(reply.status, 403) << c.what;
    EXPECT_EQ(reply.Header("Set-Cookie"), "") << c.what;
  }
  const Reply opened = Handle(start_post("token=" + kToken));
  // The token in the address is answered with a 303, the form with a page. A redirect would still
  // count as part of the navigation begun on the start page, which is another site to the browser,
  // and a SameSite=Strict cookie is not sent along on such a request.
  EXPECT_EQ(opened.status, 200);
  EXPECT_EQ(opened.Header("Set-Cookie"), kCookie + "; Path=/; HttpOnly; SameSite=Strict");
  // The viewer's own page leads on, so that the cookie is sent with the way.
  EXPECT_NE(opened.BodyText().find("<meta http-equiv=\"refresh\" content=\"0;url=/\">"),
            std::string::npos)
      << opened.BodyText();
  // The form and the address share one token: spent by the form, it is refused in either place.
  EXPECT_EQ(Handle(start_post("token=" + kToken)).status, 403);
  Request in_address = Get("/?token=" + kToken);
  in_address.cookie.clear();
  EXPECT_EQ(Handle(in_address).status, 403);
  EXPECT_EQ(Handle(Get("/")).status, 200);
  // With the session's cookie the site's port has no start page either.
  Request on_site = start_post("token=" + kToken, kSitePort);
  on_site.cookie = kCookie;
  on_site.origin = kSiteOrigin;
  const Reply site_start = Handle(on_site);
  // Which of the two refusals comes does not matter here; what counts is that no cookie is set
  // from the site's port.
  EXPECT_TRUE(site_start.status == 403 || site_start.status == 404) << site_start.status;
  EXPECT_EQ(site_start.Header("Set-Cookie"), "");
}

TEST_F(RouterTest, TokenSetsTheCookieAndIsDroppedFromTheAddress) {
  // The token is cut out wherever it stands in the query, and the other parameters keep their
  // order: "?a=1&token=...&b=2" becomes "?a=1&b=2". When nothing else was in the query, the "?"
  // goes too. Without this the token would stay in the address bar and the history.
  const struct {
    std::string target;
    std::string location;
  } cases[] = {
      {"/?token=" + kToken, "/"},
      {"/site/about.html?a=1&token=" + kToken + "&b=2", "/site/about.html?a=1&b=2"},
      {"/site/about.html?token=" + kToken, "/site/about.html"},
  };
  for (const auto& c : cases) {
    // Opened anew for each case, since a router takes its token only once and the session would
    // already be open for the second case.
    OpenWithoutSession(Site());
    // The start URL names the UI's port; the site's port ignores the token
    // and stays closed to a request without the cookie.
    Request on_site = On(kSitePort, c.target);
    on_site.cookie.clear();
    // This request carries the valid token, so the 303 that the UI's port gives afterwards also
    // shows that the refusal here did not spend it.
    const Reply refused = Handle(on_site);
    EXPECT_EQ(refused.status, 403) << c.target;
    EXPECT_EQ(refused.Header("Set-Cookie"), "") << c.target;

    Request request = On(kPort, c.target);
    request.cookie.clear();
    const Reply reply = Handle(request);
    EXPECT_EQ(reply.status, 303) << c.target;
    EXPECT_EQ(reply.Header("Location"), c.location);
    EXPECT_EQ(reply.Header("Set-Cookie"), kCookie + "; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(reply.BodySize(), 0u);
  }
}

TEST_F(RouterTest, RefusesOtherMethodsAndFormsFromOtherSites) {
  Open(Site());
  // The port, host and cookie are right, so the method alone decides and the answer is 405 instead
  // of 403.
  Request put = Get("/site/index.html");
  put.method = "PUT";
  EXPECT_EQ(Handle(put).status, 405);
  const struct {
    const char* what;
    std::string origin;
    size_t fields;
  } foreign[] = {
      {"another site", "http://attacker.example", 1},
      {"an opaque origin", "null", 1},
      // The server passes a repeated header on as absent, with its count.
      {"two Origin headers", "", 2},
      {"two Origin headers, one the site's", kSiteOrigin, 2},
      {"the UI's origin", kUiOrigin, 1},
      {"a protected page's origin", kPageOrigin, 1},
  };
  for (const auto& c : foreign) {
    // A locked page and an open one are refused alike, as the origin is judged before the file
    // asked for matters.
    for (const char* target : {kSecretPath, "/site/about.html"}) {
      Request request = Post(target, "password=open+sesame");
      request.origin = c.origin;
      request.origin_fields = c.fields;
      const Reply reply = Handle(request);
      EXPECT_EQ(reply.status, 403) << c.what << " " << target;
      EXPECT_TRUE(reply.close) << c.what << " " << target;
    }
  }
  // A form of the site's own pages, or from a browser that sends no Origin,
  // is answered with the page it was sent to.
  const Reply own = Handle(Post("/site/about.html", "q=1"));
  // The 303 makes the browser fetch the page again with GET. The fields are dropped: the address
  // it leads to does not carry "q=1".
  EXPECT_EQ(own.status, 303);
  EXPECT_EQ(own.Header("Location"), "/site/about.html");
  Request none = Post("/site/about.html", "");
  none.origin.clear();
  none.origin_fields = 0;
  EXPECT_EQ(Handle(none).status, 303);
  // A form to a protected page does not give its password: only the
  // toolbar's prompt does. The page stays locked.
  const Reply posted = Handle(Post(kSecretPath, "password=open+sesame"));
  EXPECT_TRUE(IsStandIn(posted)) << posted.BodyText();
  EXPECT_FALSE(Has(Content(posted), "treasure"));
  EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath))));
}

TEST_F(RouterTest, ServesFilesFromTheArchiveAsGzipOrPlain) {
  const std::string style =
      "body { color: #333; }\n" + std::string(500, ' ') + "p { margin: 0; }\n";
  WriteFile("site/style.css", style);
  Open(Site());
  // Asserted first, because the gzip checks would say nothing about a file stored without
  // compression. The 500 blanks in the middle make the style sheet worth deflating.
  ASSERT_TRUE(site_->Find(NameKey("style.css"))->Deflated());
  const Reply gzip = Handle(Get("/site/style.css"));
  EXPECT_EQ(gzip.status, 200);
  EXPECT_EQ(gzip.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(gzip.Header("Content-Type"), "text/css");
  EXPECT_EQ(gzip.Header("Accept-Ranges"), "bytes");
  EXPECT_EQ(Content(gzip), style);

  // No header value, another encoding and gzip with quality zero each rule gzip out, also with a
  // blank before "q" and with the zero written as "0.0". In the last case deflate remains allowed,
  // but the file still comes plain.
  for (const char* refusing : {"", "identity", "gzip;q=0", "deflate, gzip; q=0.0"}) {
    Request request = Get("/site/style.css");
    request.accept_encoding = refusing;
    const Reply plain = Handle(request);
    EXPECT_EQ(plain.Header("Content-Encoding"), "") << refusing;
    EXPECT_EQ(plain.BodyText(), style) << refusing;
  }
  Request part = Get("/site/style.css");
  // The request accepts gzip as well, yet the range counts bytes of the unpacked file: bytes 0 to
  // 3 of the style sheet are the word "body".
  part.range = "bytes=0-3";
  const Reply four = Handle(part);
  EXPECT_EQ(four.status, 206);
  EXPECT_EQ(four.BodyText(), "body");

  // A page is made with the agent's tag: sent whole and as it is made, never
  // as gzip or in parts.
  ASSERT_TRUE(site_->Find(NameKey("index.html"))->Deflated());
  // The range is passed over and not refused, so even one beginning at byte 5000 gets 200 and the
  // whole page, never 206 or 416. The missing Accept-Ranges tells the browser not to ask for
  // parts.
  for (const char* range : {"", "bytes=0-3", "bytes=5000-"}) {
    Request request = Get("/site/index.html");
    request.range = range;
    const Reply page = Handle(request);
    EXPECT_EQ(page.status, 200) << range;
    EXPECT_EQ(page.Header("Content-Type"), "text/html") << range;
    EXPECT_EQ(page.Header("Content-Encoding"), "") << range;
    EXPECT_EQ(page.Header("Accept-Ranges"), "") << range;
    EXPECT_EQ(page.BodyText(), Tagged(kIndex)) << range;
  }

  const struct {
    const char* target;
    const char* type;
  } types[] = {
      {"/site/about.html", "text/html"},
      {"/site/img/logo.png", "image/png"},
      {"/site/IMG/LOGO.PNG", "image/png"},
      {"/site/notes.txt", "text/plain"},
  };
  for (const auto& c : types) {
    const Reply reply = Handle(Get(c.target));
    EXPECT_EQ(reply.status, 200) << c.target;
    EXPECT_EQ(reply.Header("Content-Type"), c.type) << c.target;
  }
  // notes.txt is empty. A file of no bytes is served like any other and is not taken for a missing
  // one.
  EXPECT_EQ(Content(Handle(Get("/site/notes.txt"))), "");
  EXPECT_EQ(Handle(Get("/site/missing.html")).status, 404);
  // The control entries are not files of the site.
  for (const char* control : {"/site/WebPrefs", "/site/Pages", "/site/def.avi"}) {
    // These names are refused although the settings and the list of protected pages are there
    // under them for the viewer itself to read.
    EXPECT_EQ(Handle(Get(control)).status, 404) << control;
  }
}

TEST_F(RouterTest, ProtectedPageNeedsItsPassword) {
  Open(Site());
  // Until its password is given the site's port shows a stand-in that asks
  // the toolbar for it; the password is typed there, not in the page.
  const Reply locked = Handle(Get(kSecretPath));
  EXPECT_EQ(locked.status, 200);
  EXPECT_TRUE(IsStandIn(locked));
  EXPECT_FALSE(Has(locked.BodyText(), "<form"));
  EXPECT_FALSE(Has(locked.BodyText(), "type=\"password\""));
  EXPECT_FALSE(Has(locked.BodyText(), "treasure"));
  EXPECT_EQ(locked.Header("Cache-Control"), "no-store");

  // A wrong password can pass an entry's short check by chance and is then reported as damage with
  // 500. RefusedPasswords works from the built program and supplies one that is plainly refused,
  // so the 403 below does not depend on luck.
  const std::string refused = testing::RefusedPasswords(program_, "sub\\Secret.html", 1)[0];
  const Reply wrong = Unlock(kSecretPath, refused);
  EXPECT_EQ(wrong.status, 403);
  EXPECT_EQ(wrong.BodyText(), "That password is not right. Please try again.");
  EXPECT_EQ(wrong.Header("Cache-Control"), "no-store");
  EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath))));

  // The right one answers the page's address on a port of its own, where it
  // is served; the site's port leads there from now on.
  const Reply right = Unlock(kSecretPath, "open+sesame");
  EXPECT_EQ(right.status, 200);
  // The answer is the address as text and not a redirect, because the toolbar's script asks and
  // then sends the frame there itself. The port is the first one the fixture's counter hands out.
  EXPECT_EQ(right.BodyText(), std::string(kPageOrigin) + kSecretPath);
  EXPECT_EQ(right.Header("Content-Type"), "text/plain; charset=utf-8");
  const Reply moved = Handle(Get(kSecretPath));
  EXPECT_EQ(moved.status, 303);
  EXPECT_EQ(moved.Header("Location"), std::string(kPageOrigin) + kSecretPath);
  // The redirect must not bring the page's content along: the site's port never serves it, locked
  // or not.
  EXPECT_FALSE(Has(moved.BodyText(), "treasure"));
  const Reply page = Handle(On(kFirstPagePort, kSecretPath));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(Content(page), Tagged(kSecret));
  EXPECT_EQ(page.Header("Cache-Control"), "no-store");
  EXPECT_EQ(page.Header("Content-Type"), "text/html");
}

TEST_F(RouterTest, ProtectedPageIsLockedUnderEverySpelling) {
  Open(Site());
  // Each of these comes down to the key "sub\secret.html"; the query is no part of it. The lock
  // has to go by that key, as the file lookup does. Were it compared with the address as sent,
  // "SUB/SECRET.HTML" would miss the lock and still find the file.
  const char* spellings[] = {
      "/site/sub/Secret.html",     "/site/SUB/SECRET.HTML",  "/site/sub%2FSecret.html",
      "/site/sub%5CSecret.html",   "/site/sub\\Secret.html", "/site/%73ub/Secret.html",
      "/site/sub/Secret.html?x=1",
  };
  for (const char* target : spellings) {
    const Reply reply = Handle(Get(target));
    EXPECT_TRUE(IsStandIn(reply)) << target;
    EXPECT_FALSE(Has(Content(reply), "treasure")) << target;
    // Nor does the page's port, not handed out yet, exist.
    EXPECT_EQ(Handle(On(kFirstPagePort, target)).status, 403) << target;
  }
  // Spellings that step around the name find nothing at all.
  for (const char* target : {"/site/./sub/Secret.html", "/site/sub//Secret.html",
                             "/site/img/../sub/Secret.html", "/site/%2e/sub/Secret.html"}) {
    EXPECT_EQ(Handle(Get(target)).status, 404) << target;
  }
  // Unlocked under one spelling, the page is open under the others too, on
  // its one port.
  ASSERT_EQ(Unlock("/site/SUB/secret.html", "open+sesame").status, 200);
  for (const char* target : spellings) {
    const Reply moved = Handle(Get(target));
    EXPECT_EQ(moved.status, 303) << target;
    // The redirect repeats the spelling just asked for, with its query, and not the one used to
    // unlock. The page's port must accept these spellings as well, which the next check shows.
    EXPECT_EQ(moved.Header("Location"), kPageOrigin + std::string(target)) << target;
    EXPECT_EQ(Content(Handle(On(kFirstPagePort, target))), Tagged(kSecret)) << target;
  }
  // Unlocking an open page again gives the port it already has; a new one would be 9001.
  ASSERT_EQ(Unlock(kSecretPath, "open+sesame").BodyText(), std::string(kPageOrigin) + kSecretPath);
}

// A wrong password that passes the encryption header's check byte of
// `entry` (about 1 in 256 do).
std::string LuckyPassword(const SiteEntry& entry) {
  // About one candidate in 256 passes, so a hit is expected within a few hundred tries and the
  // bound of 100000 is there only to end a hopeless search. The empty string then returned is
  // caught by the callers' ASSERT_FALSE.
  for (int i = 0; i < 100000; ++i) {
    const std::string candidate = "guess" + std::to_string(i);
    // A new cipher for each candidate, because the traditional cipher's keys are set up from the
    // password and move on with every byte it handles.
    ZipCipher cipher(candidate);
    std::array<uint8_t, kEncryptionHeaderSize> header;
    std::copy_n(entry.data.begin(), kEncryptionHeaderSize, header.begin());
    if (CheckEncryptionHeader(cipher, header,
                              EncryptionCheckByte(entry.flags, entry.crc, entry.dos_date_time))) {
      return candidate;
    }
  }
  return "";
}

// Programs compiled before AES used the traditional cipher, whose check byte
// lets one wrong password in 256 through.
TEST_F(RouterTest, PasswordPassingOnlyTheCheckByteUnlocksNothing) {
  testing::TestSite site = Site();
  site.cipher = EntryCipher::kTraditional;
  Open(site);
  const SiteEntry* page = site_->Find(NameKey("sub/Secret.html"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Encrypted());
  const std::string lucky = LuckyPassword(*page);
  ASSERT_FALSE(lucky.empty());
  // The key gets past the header, but what it decrypts does not make up the file. Hence the whole
  // entry has to be unpacked and checked before a page counts as unlocked; the check byte alone is
  // not enough.
  EXPECT_EQ(UnlockedBytes(*page, EntryKey(*page, lucky)), std::nullopt);
  // Nothing tells such a password from damaged data: the page says it is
  // damaged, and stays locked.
  const Reply reply = Unlock(kSecretPath, lucky);
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.BodyText(), "This page is damaged in the site's file.");
  EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath))));
  // The failed attempt must not have handed out a port either.
  EXPECT_EQ(Handle(On(kFirstPagePort, kSecretPath)).status, 403);
  EXPECT_EQ(UnlockedBytes(*page, EntryKey(*page, "open sesame")), kSecret);
}

TEST_F(RouterTest, SitePasswordPassingOnlyOneCheckByteIsWrong) {
  testing::TestSite site = Site();
  site.site_password = kSitePassword;
  site.cipher = EntryCipher::kTraditional;
  Open(site);
  // The guess is chosen to pass the check of the WebPrefs entry and no other. A second encrypted
  // entry lets just one wrong password in 256 through, so passing both by chance is about one in
  // 65536.
  const std::string lucky = LuckyPassword(site_->WebPrefs());
  ASSERT_FALSE(lucky.empty());
  // The site's other files refuse it: a wrong password, not a damaged site.
  const Reply reply = AfterSitePassword(lucky);
  // The status belongs to the password page fetched after the redirect. Its error element, not the
  // status, tells that the password was wrong.
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(Has(reply.BodyText(), "id=\"qv-error\""));
  // The message shows once; the page then asks as it did at first.
  const Reply again = Handle(Get("/"));
  EXPECT_TRUE(Has(again.BodyText(), "qv-password-form"));
  EXPECT_FALSE(Has(again.BodyText(), "id=\"qv-error\""));
  EXPECT_EQ(Handle(Get("/site/index.html")).status, 403);
}

TEST_F(RouterTest, LockedSiteServesNothingButThePasswordPage) {
  testing::TestSite site = Site();
  site.site_password = kSitePassword;
  // With Days set the viewer records its first run. Without it, the check that no record exists
  // while the site is locked would hold for any site.
  site.webprefs.emplace_back("Days", "10");
  Open(site);
  // The UI's port asks for the site's password whatever is asked; the
  // site's port serves nothing.
  for (const char* target : {"/", "/site/index.html", "/site/about.html", "/qv/animation.png",
                             "/qv/toolbar.js", "/site/missing.html", "/site/sub/Secret.html"}) {
    // On and not Get, which would send the targets under /site/ to the site's port. On the UI's
    // port each of them has to show the password page.
    const Reply reply = Handle(On(kPort, target));
    EXPECT_TRUE(Has(reply.BodyText(), "qv-password-form")) << target;
    EXPECT_TRUE(Has(reply.BodyText(), "This site is protected by a password.")) << target;
    EXPECT_FALSE(Has(reply.BodyText(), "Welcome")) << target;
    // The title stands in the settings, which are encrypted along with the rest, so the page can
    // say that the site is locked but not which site it is.
    EXPECT_FALSE(Has(reply.BodyText(), "Test &lt;Site&gt;")) << target;
    EXPECT_EQ(reply.Header("Cache-Control"), "no-store");
  }
  for (const char* target : {"/site/index.html", "/site/about.html", "/site/missing.html",
                             "/site/sub/Secret.html", "/qv/agent.js", "/"}) {
    const Reply reply = Handle(On(kSitePort, target));
    EXPECT_EQ(reply.status, 403) << target;
    EXPECT_EQ(reply.BodySize(), 0u) << target;
  }
  // Nothing is recorded about the site before it is opened.
  EXPECT_FALSE(std::filesystem::exists(StateFile("1234567")));

  // A page's password does not open the site.
  EXPECT_TRUE(Has(AfterSitePassword("open+sesame").BodyText(), "id=\"qv-error\""));
  // The password page appears at whatever address was asked for on the UI's port, so its form is
  // sent to that address and the 303 leads back there. Once the site is open, that address in turn
  // leads to the site's port.
  const Reply opened = Handle(PostOn(kPort, "/site/about.html", "password=whole+site"));
  EXPECT_EQ(opened.status, 303);
  EXPECT_EQ(opened.Header("Location"), "/site/about.html");
  EXPECT_EQ(Handle(On(kPort, "/site/about.html")).Header("Location"),
            std::string(kSiteOrigin) + "/site/about.html");
  EXPECT_EQ(Content(Handle(Get("/site/about.html"))), Tagged(kAbout));
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "Test &lt;Site&gt;"));
  // Opening the site is what starts its count of days, not starting the viewer.
  EXPECT_TRUE(std::filesystem::exists(StateFile("1234567")));
  // Protected pages keep their own lock.
  EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath))));
}

// AES as compiled now, and the traditional cipher of programs compiled before.
class RouterCipherTest : public RouterTest, public ::testing::WithParamInterface<EntryCipher> {};

INSTANTIATE_TEST_SUITE_P(Ciphers, RouterCipherTest,
                         ::testing::Values(EntryCipher::kAes256, EntryCipher::kTraditional),
                         [](const ::testing::TestParamInfo<EntryCipher>& cipher) {
                           return cipher.param == EntryCipher::kAes256 ? "Aes256" : "Traditional";
                         });

TEST_P(RouterCipherTest, WholeSitePasswordDecryptsEveryFileAsItIsServed) {
  testing::TestSite site = Site();
  site.site_password = kSitePassword;
  site.cipher = GetParam();
  Open(site);
  const struct {
    const char* target;
    std::string file;
  } files[] = {
      {"/site/index.html", Tagged(kIndex)},
      {"/site/about.html", Tagged(kAbout)},
      {"/site/img/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x')},
      {"/site/notes.txt", ""},
  };
  for (const auto& f : files) {
    // The six characters skipped are "/site/", which leaves the path RequestKey expects. The files
    // must really be encrypted, the empty notes.txt included, or serving them would prove nothing
    // about the password.
    EXPECT_TRUE(site_->Find(*RequestKey(f.target + 6))->Encrypted()) << f.target;
    EXPECT_EQ(Handle(Get(f.target)).status, 403) << f.target;
    EXPECT_TRUE(Has(Handle(On(kPort, f.target)).BodyText(), "qv-password-form")) << f.target;
  }
  ASSERT_EQ(Handle(Post("/", "password=whole+site")).status, 303);
  for (const auto& f : files) {
    // Both ways are asked for, since a decrypted file can go out as gzip or has to be unpacked
    // first. Content brings the two to the same bytes for the comparison.
    for (const char* encoding : {"gzip", ""}) {
      Request request = Get(f.target);
      request.accept_encoding = encoding;
      const Reply reply = Handle(request);
      EXPECT_EQ(reply.status, 200) << f.target;
      EXPECT_EQ(Content(reply), f.file) << f.target << " " << encoding;
      // What was decrypted with a password must not be left in the browser's cache, where it could
      // be read without one.
      EXPECT_EQ(reply.Header("Cache-Control"), "no-store") << f.target;
    }
  }
  // A protected page still needs its own password after the site's.
  EXPECT_TRUE(Has(Handle(Get(kSecretPath)).BodyText(), "This page is protected by a password."));
  // The site's password does not open a protected page: the two locks have separate passwords, and
  // each takes its own only.
  EXPECT_EQ(Unlock(kSecretPath, "whole+site").status, 403);
  ASSERT_EQ(Unlock(kSecretPath, "open+sesame").status, 200);
  for (const char* encoding : {"gzip", ""}) {
    Request request = On(kFirstPagePort, kSecretPath);
    request.accept_encoding = encoding;
    const Reply page = Handle(request);
    EXPECT_EQ(Content(page), Tagged(kSecret)) << encoding;
    EXPECT_EQ(page.Header("Cache-Control"), "no-store");
  }
  // The files the page loads are served on its port too, decrypted with the
  // site's password.
  Request logo = On(kFirstPagePort, "/site/img/logo.png");
  // On a page's port the site's other files are served when they are loaded as part of the page.
  // Without this mark the request would be sent back to the site's port, as
  // EachPortServesOnlyItsOwn shows.
  logo.fetch_dest = "image";
  EXPECT_EQ(Content(Handle(logo)), files[2].file);
}

TEST_P(RouterCipherTest, DamagedEncryptedEntryIsReportedAsDamaged) {
  struct Case {
    const char* what;
    std::string site_password;
    std::string entry;  // stored name of the entry damaged
    bool page;          // a protected page's lock, else the whole site's
    std::string password;
    const char* says;
  };
  // One case for each kind of lock. The whole site's lock is tried on its settings, so damage in
  // the WebPrefs entry is met while the site is being opened.
  const Case cases[] = {
      {"protected page", "", "sub\\Secret.html", true, "open+sesame",
       "This page is damaged in the site's file."},
      {"settings of a whole-site password", kSitePassword, "WebPrefs", false, "whole+site",
       "Damaged site"},
  };
  for (const Case& c : cases) {
    testing::TestSite site = Site();
    site.site_password = c.site_password;
    site.cipher = GetParam();
    // Built and loaded in two steps, so that the program file can be damaged in between.
    const std::string program = Build(site);
    // The last byte of the entry's data (of the AES code): past the
    // encryption header, so the password still passes its check.
    const testing::DataSpan data = testing::EntryDataSpan(program, c.entry);
    std::vector<uint8_t> bytes = testing::ReadFileBytes(program);
    // Flipping bits with a value other than zero changes the byte whatever it held, so the entry
    // is damaged in each run.
    bytes[data.offset + data.size - 1] ^= 0x55;
    testing::WriteFileBytes(program, bytes);
    Load(program);

    // For a protected page the 500 answers the attempt itself. For the whole site the attempt
    // still gets its 303, checked in AfterSitePassword, and the 500 is the status of the page
    // shown next.
    const Reply reply = c.page ? Unlock(kSecretPath, c.password) : AfterSitePassword(c.password);
    EXPECT_EQ(reply.status, 500) << c.what;
    EXPECT_TRUE(Has(reply.BodyText(), c.says)) << c.what << ": " << reply.BodyText();
    // Damage must not be worded as a wrong password, or the reader would keep typing the right one
    // and run into the waits.
    EXPECT_FALSE(Has(reply.BodyText(), "id=\"qv-error\"")) << c.what;
    EXPECT_FALSE(Has(reply.BodyText(), "not right")) << c.what;
    // The lock stays closed.
    for (const Request& request : {Get("/"), Get(kSecretPath), On(kFirstPagePort, kSecretPath)}) {
      EXPECT_FALSE(Has(Content(Handle(request)), "treasure")) << c.what << request.target;
    }
    if (c.page) {
      EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath)))) << c.what;
    } else {
      EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "qv-password-form")) << c.what;
    }
  }
}

TEST_F(RouterTest, WrongPasswordsMakeTheNextAttemptsWaitLongerAndLonger) {
  using std::chrono::seconds;
  struct Case {
    const char* what;
    std::string site_password;
    std::string entry;  // stored name of the entry the password opens
    bool page;          // a protected page's lock, by the toolbar's prompt
    std::string right;
  };
  const Case cases[] = {
      {"whole site", kSitePassword, "WebPrefs", false, "whole+site"},
      {"protected page", "", "sub\\Secret.html", true, "open+sesame"},
  };
  for (const Case& c : cases) {
    testing::TestSite site = Site();
    site.site_password = c.site_password;
    Open(site);
    // Nine of these are used up, three in the first loop and six in the second. The attempt made
    // during a wait borrows the following one without using it, so ten of the twelve are touched.
    const std::vector<std::string> wrong = testing::RefusedPasswords(program_, c.entry, 12);
    size_t next_wrong = 0;
    // The whole site's password page shows what came of an attempt once
    // it is back; the toolbar's prompt gets a text with a status.
    const auto try_password = [&](const std::string& password) {
      return c.page ? Unlock(kSecretPath, password) : AfterSitePassword(password);
    };
    const int refused = c.page ? 403 : 200;
    const auto locked = [&] {
      return c.page ? IsStandIn(Handle(Get(kSecretPath)))
                    : Has(Handle(Get("/")).BodyText(), "qv-password-form");
    };
    // The first failures are answered at once.
    for (int i = 0; i < 3; ++i) {
      const Reply reply = try_password(wrong[next_wrong++]);
      EXPECT_EQ(reply.status, refused) << c.what;
      EXPECT_TRUE(Has(reply.BodyText(), "That password is not right. Please try again.")) << c.what;
    }
    // Then even the right password is not checked while the wait lasts.
    Reply waiting = try_password(c.right);
    EXPECT_EQ(waiting.status, c.page ? 429 : 200) << c.what;
    // The toolbar's prompt gets the wait as a status and a header, the whole site's page only as
    // text, since it is an ordinary page shown with 200.
    EXPECT_EQ(waiting.Header("Retry-After"), c.page ? "1" : "") << c.what;
    EXPECT_TRUE(
        Has(waiting.BodyText(), "Too many wrong passwords. Please wait 1 second, then try again."))
        << c.what;
    EXPECT_EQ(Has(waiting.BodyText(), "qv-password-form"), !c.page) << c.what;
    EXPECT_EQ(waiting.Header("Cache-Control"), "no-store") << c.what;
    EXPECT_TRUE(locked()) << c.what;
    // Each further failure doubles the wait, up to half a minute; attempts
    // during a wait do not make it longer.
    for (const int expected : {2, 4, 8, 16, 30, 30}) {
      // Each round begins with one second of the last wait left and ends the same way. For 2: the
      // second passes, the fourth failure starts a wait of two seconds, the next attempt is told
      // 2, and after one more second 1 is left. The waits run 1, 2, 4, 8, 16, and then 30 where
      // doubling would give 32.
      clock_ += seconds(1);  // the rest of the wait before
      EXPECT_EQ(try_password(wrong[next_wrong++]).status, refused) << c.what << " " << expected;
      // Made during the wait and therefore not counted as a failure. If it counted, the time left
      // would no longer be one second after the step below.
      waiting = try_password(wrong[next_wrong]);
      EXPECT_EQ(waiting.Header("Retry-After"), c.page ? std::to_string(expected) : "") << c.what;
      EXPECT_TRUE(Has(waiting.BodyText(),
                      "Please wait " + std::to_string(expected) + " seconds, then try again."))
          << c.what;
      clock_ += seconds(expected - 1);
      EXPECT_TRUE(Has(try_password(c.right).BodyText(), "Please wait 1 second,")) << c.what;
    }
    // Once the wait is over the right password opens the lock.
    clock_ += seconds(1);
    const Reply opened = try_password(c.right);
    EXPECT_EQ(opened.status, 200) << c.what;
    // For the page, locked() turns false because the site's port now redirects; for the whole
    // site, because the toolbar has taken the place of the password form.
    EXPECT_FALSE(locked()) << c.what;
  }
}

TEST_F(RouterTest, ExpiryFollowsTheFirstRunRecorded) {
  struct Case {
    const char* what;
    std::optional<std::string> days;
    std::optional<std::string> recorded;  // the state file before the run
    bool expired;
  };
  // The site has expired once the first run lies Days times 86400 seconds back or more. For 30
  // days that is 2592000 seconds: exactly so many is expired, one fewer is not. A record that
  // holds no number counts as expired and not as a first run, so spoiling the file does not start
  // the days anew.
  const Case cases[] = {
      {"no Days, old record", std::nullopt, std::to_string(kNow - 1000 * kDay) + "\n", false},
      {"first run", "30", std::nullopt, false},
      {"one second short", "30", std::to_string(kNow - 30 * kDay + 1) + "\n", false},
      {"exactly the days", "30", std::to_string(kNow - 30 * kDay) + "\n", true},
      {"long ago", "30", std::to_string(kNow - 400 * kDay) + "\n", true},
      {"no line end", "30", std::to_string(kNow - 400 * kDay), true},
      {"one day, long ago", "1", std::to_string(kNow - kDay) + "\n", true},
      {"the most days", "36500", std::to_string(kNow - 36499 * kDay) + "\n", false},
      {"record holds something else", "30", "yesterday\n", true},
  };
  for (const Case& c : cases) {
    // The record outlives the router, so that of the case before has to go, or "first run" would
    // find one.
    std::filesystem::remove_all(dir_ / "state");
    if (c.recorded) {
      std::filesystem::create_directories(dir_ / "state");
      // Written before the site is opened, as an earlier run would have left it.
      std::ofstream(StateFile("1234567")) << *c.recorded;
    }
    testing::TestSite site = Site();
    if (c.days) site.webprefs.emplace_back("Days", *c.days);
    Open(site);
    const Reply home = Handle(Get("/"));
    EXPECT_EQ(Has(home.BodyText(), "id=\"qv-expired\""), c.expired) << c.what;
    EXPECT_EQ(Has(home.BodyText(), "id=\"qv-site\""), !c.expired) << c.what;
    const Reply file = Handle(Get("/site/index.html"));
    EXPECT_EQ(Content(file) == Tagged(kIndex), !c.expired) << c.what;
    if (c.expired) {
      EXPECT_EQ(file.status, 403) << c.what;
      // An expired site is told about on the UI's port alone. The site's port sends a bare
      // refusal.
      EXPECT_EQ(file.BodySize(), 0u) << c.what;
    }
  }
}

TEST_F(RouterTest, FirstRunIsRecordedOnce) {
  testing::TestSite site = Site();
  site.webprefs.emplace_back("Days", "2");
  Open(site);
  // The record was written by opening the site; no page has to be asked for first. It holds the
  // seconds in decimal and a line end.
  std::ifstream first(StateFile("1234567"));
  std::stringstream text;
  text << first.rdbuf();
  EXPECT_EQ(text.str(), std::to_string(kNow) + "\n");
  // Later runs keep the first time: two days on, the site has expired.
  now_ = kNow + 2 * kDay;
  Open(site);
  // Two days after the first run with Days 2 is the exact limit. Had the second run written its
  // own time, two full days would be left.
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "qv-expired"));
  // Neither writing the record nor reading it back reported a problem.
  EXPECT_TRUE(warnings_.empty()) << warnings_;
}

TEST_F(RouterTest, ToolbarShowsWhatTheFlagsAllow) {
  Open(Site());
  const std::string page = Handle(Get("/")).BodyText();
  const struct {
    const char* id;
    bool present;
  } elements[] = {
      {"qv-back", true},    {"qv-forward", true},   {"qv-home", true},  {"qv-find", true},
      {"qv-source", true},  {"qv-print", false},    {"qv-mail", false}, {"qv-bookmark", false},
      {"qv-search", false}, {"qv-animation", true}, {"qv-site", true},  {"qv-title", true},
  };
  for (const auto& element : elements) {
    // The closing quote is part of the search, so "qv-find" is not satisfied by "qv-find-bar", nor
    // "qv-search" by "qv-search-text".
    EXPECT_EQ(Has(page, std::string("id=\"") + element.id + "\""), element.present) << element.id;
  }
  EXPECT_TRUE(Has(page, "<span id=\"qv-title\">Test &lt;Site&gt;</span>"));
  // The title is looked for in its raw form too, because it appears in several places and one that
  // was not escaped would slip past the check above.
  EXPECT_FALSE(Has(page, "<Site>"));
  // The site runs in its own origin, from the site's port.
  EXPECT_TRUE(Has(page,
                  "<iframe id=\"qv-site\" name=\"qv-site\" title=\"Test &lt;Site&gt;\" "
                  "src=\"http://127.0.0.1:8081/site/index.html\""));
  EXPECT_TRUE(Has(page, "data-site=\"http://127.0.0.1:8081\""));
  EXPECT_TRUE(Has(page, "role=\"toolbar\""));
  // Every toolbar button has a name, and its tooltip names its key.
  EXPECT_TRUE(Has(page, "id=\"qv-find\" title=\"Find (Ctrl+F)\" aria-label=\"Find\""));
  EXPECT_TRUE(Has(page, "id=\"qv-back\" title=\"Back (Alt+Left)\" aria-label=\"Back\""));
  // The panels of actions the site does not allow are not there either.
  EXPECT_TRUE(Has(page, "id=\"qv-find-bar\""));
  EXPECT_TRUE(Has(page, "id=\"qv-source-panel\""));
  EXPECT_FALSE(Has(page, "id=\"qv-favourites\""));
  EXPECT_FALSE(Has(page, "id=\"qv-search-text\""));
  // The script learns which actions it may offer; the menu is not among them.
  EXPECT_TRUE(Has(page, "data-allow=\"home find source\""));

  const Reply script = Handle(Get("/qv/toolbar.js"));
  EXPECT_EQ(script.Header("Content-Type"), "text/javascript; charset=utf-8");
  // The page keeps the viewer running with the heartbeat script.
  EXPECT_TRUE(Has(page, "<script src=\"/qv/heartbeat.js\"></script>"));
  EXPECT_TRUE(Has(Handle(Get("/qv/heartbeat.js")).BodyText(), "/qv/heartbeat?w="));
  EXPECT_EQ(Handle(Get("/qv/animation.png")).Header("Content-Type"), "image/png");
}

TEST_F(RouterTest, UnreadableAnimationIsLeftOut) {
  // The file begins like an AVI and is there to be packed, so the failure comes from reading its
  // content and not from a missing file.
  WriteFile("broken.avi", "RIFF....AVI not really");
  testing::TestSite site = Site();
  site.avi = dir_ / "broken.avi";
  Open(site);
  EXPECT_FALSE(Has(Handle(Get("/")).BodyText(), "id=\"qv-animation\""));
  // Page and address have to agree: with the element gone from the toolbar, its picture is not
  // served either. The site itself goes on working.
  EXPECT_EQ(Handle(Get("/qv/animation.png")).status, 404);
  EXPECT_EQ(Content(Handle(Get("/site/index.html"))), Tagged(kIndex));
}

TEST_F(RouterTest, StartPageWithSpacesAndBackslashes) {
  WriteFile("site/Start Here/first page.html", "<p>first</p>");
  testing::TestSite site = Site();
  // Overwrites the third setting by position, which relies on the order in which Site() lists
  // them; adding the key at the end would leave two start pages.
  site.webprefs[2] = {"StartPage", "Start Here\\first page.html"};
  Open(site);
  // The setting is written with a backslash and blanks. In the address the backslash has become a
  // slash and each blank "%20", and the request made from that address finds the file again.
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(),
                  "src=\"http://127.0.0.1:8081/site/Start%20Here/first%20page.html\""));
  EXPECT_EQ(Content(Handle(Get("/site/Start%20Here/first%20page.html"))), Tagged("<p>first</p>"));
}

// A site with link buttons: two pages of the site and three addresses.
testing::TestSite LinkedSite(testing::TestSite site) {
  // A value is the label and the address with a tab between them. Both are decoded once when read:
  // the "%2541" in Link2 becomes "%41" and stays so, and "100%25" in Link5 becomes "100%".
  site.webprefs.push_back({"Link1", "About <us> & \"co\"\tabout.html"});
  site.webprefs.push_back({"Link2", "Web\thttps://example.org/a?b=1&c=%2541"});
  site.webprefs.push_back({"Link3", "Mail\tmailto:keeper@example.org"});
  // Link4 is absent: numbers keep their keys.
  site.webprefs.push_back({"Link5", "Deep 100%25\tsub\\Secret.html"});
  return site;
}

TEST_F(RouterTest, ToolbarShowsTheLinkButtonsInTheirOrder) {
  Open(LinkedSite(Site()));
  const std::string page = Handle(Get("/")).BodyText();
  // Each button's attributes, then its label.
  const std::string expected[] = {
      "class=\"qv-button qv-item qv-link\" id=\"qv-link-1\" data-link=\"1\" "
      "data-href=\"/site/about.html\" title=\"about.html\" "
      "aria-label=\"About &lt;us&gt; &amp; &quot;co&quot;\">",
      "<span class=\"qv-label\">About &lt;us&gt; &amp; &quot;co&quot;</span></button>",
      "class=\"qv-button qv-item qv-link\" id=\"qv-link-2\" data-link=\"2\" "
      "data-outside=\"\" title=\"https://example.org/a?b=1&amp;c=%41\" aria-label=\"Web\">",
      "<span class=\"qv-label\">Web</span></button>",
      "class=\"qv-button qv-item qv-link\" id=\"qv-link-3\" data-link=\"3\" "
      "data-outside=\"\" title=\"mailto:keeper@example.org\" aria-label=\"Mail\">",
      "<span class=\"qv-label\">Mail</span></button>",
      "class=\"qv-button qv-item qv-link\" id=\"qv-link-5\" data-link=\"5\" "
      "data-href=\"/site/sub/Secret.html\" title=\"sub/Secret.html\" "
      "aria-label=\"Deep 100%\">",
      "<span class=\"qv-label\">Deep 100%</span></button>",
  };
  // The buttons must follow one another in the page, so each match has to lie behind the one
  // before it. A button that is missing sets the position to npos, and the order checks of the
  // later ones then fail as well.
  size_t at = page.find("id=\"qv-source\"");  // after the toolbar's own buttons
  ASSERT_NE(at, std::string::npos);
  for (const std::string& button : expected) {
    const size_t found = page.find(button);
    EXPECT_NE(found, std::string::npos) << button;
    EXPECT_GT(found, at) << button;
    at = found;
  }
  EXPECT_FALSE(Has(page, "qv-link-4"));
  EXPECT_FALSE(Has(page, "<us>"));

  // A site compiled before link buttons has none, and is served as before.
  Open(Site("older.run"));
  const std::string older = Handle(Get("/")).BodyText();
  EXPECT_FALSE(Has(older, "id=\"qv-link-"));
  EXPECT_TRUE(Has(older, "id=\"qv-site\""));
  EXPECT_EQ(Content(Handle(Get("/site/index.html"))), Tagged(kIndex));
  const Reply icon = Handle(Get("/qv/icon"));
  // A program without an icon of its own gets the viewer's.
  EXPECT_EQ(icon.Header("Content-Type"), "image/png");
  EXPECT_EQ(icon.BodyText(), DefaultIconPng());
}

TEST_F(RouterTest, OpenRunsTheOpenerOnlyForTheToolbarsOwnAddressLinks) {
  Open(LinkedSite(Site()));
  struct Case {
    const char* what;
    Request request;
    int status;
    std::vector<std::vector<std::string>> launched;
  };
  const auto post = [](const std::string& body, const std::string& origin = "http://127.0.0.1:8080",
                       const std::string& cookie = kCookie) {
    // Starts from a form that would be taken, with the action key and the right origin, and then
    // replaces origin and cookie. An empty origin stands for a browser that sent none.
    Request request = Post("/qv/open", body);
    request.origin = origin;
    request.cookie = cookie;
    return request;
  };
  Request two_origins = post("link=2", "");
  two_origins.origin_fields = 2;
  // The toolbar sends a button's number, and the address comes from the site's settings. A number
  // gives 404 when its button leads to a page of the site (1), when it is absent (4), out of range
  // (0 and 6) or spelt otherwise ("02"). A form with neither field is malformed and gives 400.
  // What is refused starts nothing.
  const Case cases[] = {
      {"web address", post("link=2"), 204, {{"xdg-open", "https://example.org/a?b=1&c=%41"}}},
      {"mail address", post("link=3"), 204, {{"xdg-open", "mailto:keeper@example.org"}}},
      {"no cookie", post("link=2", "http://127.0.0.1:8080", ""), 403, {}},
      {"wrong cookie",
       post("link=2", "http://127.0.0.1:8080", "qv-8080=" + std::string(64, 'b')),
       403,
       {}},
      {"another site's page", post("link=2", "http://attacker.example"), 403, {}},
      {"an opaque origin", post("link=2", "null"), 403, {}},
      {"no origin", post("link=2", ""), 403, {}},
      {"two origins", two_origins, 403, {}},
      {"GET", Get("/qv/open?link=2"), 405, {}},
      {"a page of the site", post("link=1"), 404, {}},
      {"an absent key", post("link=4"), 404, {}},
      {"out of range", post("link=6"), 404, {}},
      {"zero", post("link=0"), 404, {}},
      {"a number spelt otherwise", post("link=02"), 404, {}},
      {"an address instead of a number", post("link=https%3A%2F%2Fattacker.example"), 404, {}},
      {"neither link nor url", post("address=https%3A%2F%2Fexample.org"), 400, {}},
  };
  for (const Case& c : cases) {
    // launched_ grows from one request to the next, so it is emptied for each case to be judged
    // by.
    launched_.clear();
    const Reply reply = Handle(c.request);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(launched_, c.launched) << c.what;
    if (c.status == 403) {
      EXPECT_TRUE(reply.close) << c.what;
    }
  }
  // An opener that cannot be started is told to the page.
  launch_works_ = false;
  EXPECT_EQ(Handle(post("link=2")).status, 502);
}

// Links of the site's pages to other sites: the toolbar's script sends the
// address, and the viewer opens only web and mail addresses.
TEST_F(RouterTest, OpenHandsOnlyWebAndMailAddressesOfPagesToTheOpener) {
  Open(Site());
  // The beginning of the address is 20 bytes long, which brings the whole to exactly
  // kMostAddressBytes. The letter 'a' goes through the form unencoded, so the limit is met by what
  // is sent and by what is decoded alike.
  const std::string longest = "https://example.org/" + std::string(kMostAddressBytes - 20, 'a');
  struct Case {
    const char* what;
    std::string url;  // percent-encoded as the form sends it
    int status;
    std::string opened;
  };
  // The field is decoded once, so "%2520" reaches the mail program as "%20". Of a mail address the
  // fields to, cc, bcc, subject and body are kept, in any case of letters and as they were
  // written. Others such as attach, from and X-Mailer are dropped, as is a field whose name is
  // partly encoded, and so is the fragment. For the rest the scheme decides, and a leading blank,
  // a line break or a byte outside ASCII refuses the address.
  const Case cases[] = {
      {"https", "https%3A%2F%2Fexample.org%2Fa%3Fb%3D1%26c%3D2", 204,
       "https://example.org/a?b=1&c=2"},
      {"http", "http%3A%2F%2Fexample.org%2F", 204, "http://example.org/"},
      {"mailto", "mailto%3A%3Fsubject%3DTrips%2520%26body%3DKayaks", 204,
       "mailto:?subject=Trips%20&body=Kayaks"},
      // A new message takes only its recipients and its text from a page.
      {"mailto with an attachment",
       "mailto%3Aann%40example.org%3Fattach%3D%2Fhome%2Fann%2F.ssh%2Fid_rsa", 204,
       "mailto:ann@example.org"},
      {"mailto with every field",
       "mailto%3Aann%40example.org%3FCC%3Db%40example.org%26X-Mailer%3Dx%26bcc%3Dc%40example.org"
       "%26Attachment%3D%2Fetc%2Fpasswd%26to%3Dd%40example.org%26Subject%3DS%26from%3De%26body%3DB",
       204,
       "mailto:ann@example.org?CC=b@example.org&bcc=c@example.org&to=d@example.org&Subject=S&body="
       "B"},
      {"mailto with an encoded field name", "mailto%3A%3F%2561ttach%3D%2Fetc%2Fpasswd%26body%3DB",
       204, "mailto:?body=B"},
      {"mailto with a fragment", "mailto%3Aann%40example.org%3Fbody%3DB%23attach%3Dx", 204,
       "mailto:ann@example.org?body=B"},
      {"scheme in capitals", "HTTPS%3A%2F%2Fexample.org%2F", 204, "HTTPS://example.org/"},
      {"the longest address", longest, 204, longest},
      {"too long", longest + "a", 400, ""},
      {"javascript:", "javascript%3Aalert(1)", 400, ""},
      {"javascript: in capitals", "JavaScript%3Aalert(1)", 400, ""},
      {"file:", "file%3A%2F%2F%2Fetc%2Fpasswd", 400, ""},
      {"data:", "data%3Atext%2Fhtml%2C%3Cb%3Ex", 400, ""},
      {"ftp:", "ftp%3A%2F%2Fexample.org%2F", 400, ""},
      {"a page of the site", "%2Fsite%2Findex.html", 400, ""},
      {"no scheme", "example.org", 400, ""},
      {"a blank before the scheme", "+https%3A%2F%2Fexample.org%2F", 400, ""},
      {"a line break inside", "https%3A%2F%2Fexample.org%2F%0A--help", 400, ""},
      {"a byte outside ASCII", "https%3A%2F%2Fexample.org%2F%C3%A9", 400, ""},
      {"empty", "", 400, ""},
      {"badly encoded", "https%3A%2F%2Fexample.org%2F%zz", 400, ""},
  };
  for (const Case& c : cases) {
    launched_.clear();
    EXPECT_EQ(Handle(Post("/qv/open", "url=" + c.url)).status, c.status) << c.what;
    // An empty address in the table means that nothing may be started.
    const std::vector<std::vector<std::string>> expected =
        c.opened.empty() ? std::vector<std::vector<std::string>>{}
                         : std::vector<std::vector<std::string>>{{"xdg-open", c.opened}};
    EXPECT_EQ(launched_, expected) << c.what;
  }
  // The address route needs the viewer's own origin like the link buttons'.
  launched_.clear();
  Request foreign = Post("/qv/open", "url=https%3A%2F%2Fexample.org%2F");
  foreign.origin.clear();
  EXPECT_EQ(Handle(foreign).status, 403);
  foreign.origin = "http://attacker.example";
  EXPECT_EQ(Handle(foreign).status, 403);
  EXPECT_TRUE(launched_.empty());
  launch_works_ = false;
  // The address is allowed, so the 502 comes from the opener that failed to start and not from the
  // checks before it.
  EXPECT_EQ(Handle(Post("/qv/open", "url=https%3A%2F%2Fexample.org%2F")).status, 502);
}

TEST_F(RouterTest, SearchOpensTheWebSearchOnlyWhenAllowed) {
  testing::TestSite site = Site();
  site.webprefs.push_back({"AllowSearch", "1"});
  Open(site);
  struct Case {
    const char* what;
    Request request;
    int status;
    std::string opened;
  };
  Request no_origin = Post("/qv/search", "q=x");
  no_origin.origin.clear();
  // The words are decoded from the form and encoded anew for the address: '+' becomes "%20", and
  // '&' stays "%26", so the words cannot add a parameter of their own. kMostSearchBytes letters
  // still pass, one more is refused.
  const Case cases[] = {
      {"words", Post("/qv/search", "q=harbour+lights%26more"), 204,
       "https://duckduckgo.com/?q=harbour%20lights%26more"},
      {"letters outside ASCII", Post("/qv/search", "q=caf%C3%A9+%2F%3F%23"), 204,
       "https://duckduckgo.com/?q=caf%C3%A9%20%2F%3F%23"},
      {"the most words", Post("/qv/search", "q=" + std::string(kMostSearchBytes, 'w')), 204,
       "https://duckduckgo.com/?q=" + std::string(kMostSearchBytes, 'w')},
      {"too many words", Post("/qv/search", "q=" + std::string(kMostSearchBytes + 1, 'w')), 400,
       ""},
      {"no words", Post("/qv/search", "q="), 400, ""},
      {"no field", Post("/qv/search", "words=x"), 400, ""},
      {"GET", Get("/qv/search?q=x"), 405, ""},
      {"no origin", no_origin, 403, ""},
  };
  for (const Case& c : cases) {
    launched_.clear();
    EXPECT_EQ(Handle(c.request).status, c.status) << c.what;
    const std::vector<std::vector<std::string>> expected =
        c.opened.empty() ? std::vector<std::vector<std::string>>{}
                         : std::vector<std::vector<std::string>>{{"xdg-open", c.opened}};
    EXPECT_EQ(launched_, expected) << c.what;
  }

  // Without AllowSearch the route is not there.
  Open(Site("no-search.run"));
  launched_.clear();
  // The form is otherwise in order, with key and origin, so the missing setting alone accounts for
  // the 404.
  EXPECT_EQ(Handle(Post("/qv/search", "q=x")).status, 404);
  EXPECT_TRUE(launched_.empty());
}

TEST_F(RouterTest, FavouritesAreKeptPerSiteAndOnlyForItsPages) {
  testing::TestSite site = Site();
  site.webprefs.push_back({"AllowFavorites", "1"});
  Open(site);
  const auto change = [this](const std::string& body) {
    return Handle(Post("/qv/favourites", body));
  };
  // The list too is asked for with a POST. The answer to a change is the list as it stands
  // afterwards, which the toolbar can show without asking again.
  const auto list = [&] { return change("action=list").BodyText(); };
  EXPECT_EQ(list(), "[]");
  EXPECT_EQ(change("action=list").Header("Content-Type"), "application/json");
  // Only by the toolbar's POST: the list is no address a page could load.
  const Reply get = Handle(Get("/qv/favourites"));
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.BodySize(), 0u);

  const Reply added = change("action=add&path=%2Fsite%2Fabout.html&title=About+%3Cus%3E");
  EXPECT_EQ(added.status, 200);
  // '<' and '>' are written as escapes in the JSON, so the title cannot form a tag wherever the
  // text ends up. A reader of the JSON gets the same title back.
  EXPECT_EQ(added.BodyText(),
            "[{\"path\":\"/site/about.html\",\"title\":\"About \\u003cus\\u003e\"}]");
  // The query is kept as part of the path, so one page with two queries makes two entries.
  EXPECT_EQ(change("action=add&path=%2Fsite%2Findex.html%3Fx%3D1&title=Home").status, 200);

  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // A path must lie under /site/ and stay there. "%252e%252e" is "%2e%2e" once the form is
  // decoded, and a browser would take that as "..", so it is refused like the plain spelling.
  // Removing is held to the same rule as adding, and an action that is unknown or lacking is
  // refused too.
  const Case refused[] = {
      {"a viewer route", "action=add&path=%2Fqv%2Fopen&title=x", 400},
      {"outside the site", "action=add&path=%2Fsite%2F..%2Fqv%2Fopen&title=x", 400},
      {"encoded climb", "action=add&path=%2Fsite%2F%252e%252e%2Fqv&title=x", 400},
      {"another site", "action=add&path=https%3A%2F%2Fexample.org%2Fsite%2F&title=x", 400},
      {"a relative path", "action=add&path=site%2Fabout.html&title=x", 400},
      {"no path", "action=add&title=x", 400},
      {"no title", "action=add&path=%2Fsite%2Fabout.html", 400},
      {"an unknown action", "action=clear&path=%2Fsite%2Fabout.html", 400},
      {"no action", "path=%2Fsite%2Fabout.html", 400},
      {"remove outside the site", "action=remove&path=%2Fetc%2Fpasswd", 400},
  };
  for (const Case& c : refused) EXPECT_EQ(change(c.body).status, c.status) << c.what;
  Request no_origin = Post("/qv/favourites", "action=remove&path=%2Fsite%2Fabout.html");
  no_origin.origin.clear();
  EXPECT_EQ(Handle(no_origin).status, 403);

  const std::string both =
      "[{\"path\":\"/site/about.html\",\"title\":\"About \\u003cus\\u003e\"},"
      "{\"path\":\"/site/index.html?x=1\",\"title\":\"Home\"}]";
  // The two entries stand in the order they were added, and none of the refused requests has
  // changed the list.
  EXPECT_EQ(list(), both);
  // Another run of the same site finds them in the state directory.
  Open(site);
  EXPECT_EQ(list(), both);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "state" / "favourites-1234567"));
  const Reply removed = change("action=remove&path=%2Fsite%2Fabout.html");
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.BodyText(), "[{\"path\":\"/site/index.html?x=1\",\"title\":\"Home\"}]");

  // Another site (another ID) has its own list.
  testing::TestSite other = Site("other.run");
  // Replaces the first setting, where Site() has its ID. The state directory stays the same, so
  // the ID alone keeps the two lists apart.
  other.webprefs[0] = {"ID", "7654321"};
  other.webprefs.push_back({"AllowFavorites", "1"});
  Open(other);
  EXPECT_EQ(list(), "[]");

  // A list that cannot be saved is told to the page.
  std::filesystem::remove(dir_ / "state" / "favourites-7654321");
  // A directory standing where the file belongs makes saving fail for any user, even one whom file
  // permissions do not stop. A plain file of that name has to be removed first, and removing does
  // nothing when there is none.
  std::filesystem::create_directories(dir_ / "state" / "favourites-7654321");
  EXPECT_EQ(change("action=add&path=%2Fsite%2Fabout.html&title=x").status, 500);

  // Without AllowFavorites the route is not there.
  Open(Site("no-favourites.run"));
  EXPECT_EQ(change("action=list").status, 404);
  EXPECT_EQ(change("action=add&path=%2Fsite%2Fabout.html&title=x").status, 404);
}

TEST_F(RouterTest, ToolbarWarnsInTheLastWeekBeforeTheSiteExpires) {
  // kNow is 22:13:20 UTC, 17:13:20 in UTC-5: days are counted on the
  // computer's calendar.
  struct Case {
    const char* what;
    const char* zone;
    std::optional<int64_t> first_run_ago;  // none: this is the first run
    std::string notice;
  };
  // Days are counted from midnight to midnight. With two hours left at 22:13:20 the end falls at
  // 00:13:20, which is tomorrow. In the zone EST5 the same moment is 17:13:20 and the end
  // 19:13:20, which is today. Eight days ahead there is no notice yet; at seven it begins.
  const Case cases[] = {
      {"first run of a week's site", "UTC0", std::nullopt, "This site expires in 7 days"},
      {"eight days left", "UTC0", 22 * kDay, ""},
      {"seven days left", "UTC0", 23 * kDay, "This site expires in 7 days"},
      {"a second under seven days", "UTC0", 23 * kDay + 1, "This site expires in 7 days"},
      {"three days left", "UTC0", 27 * kDay, "This site expires in 3 days"},
      {"one day left", "UTC0", 29 * kDay, "This site expires tomorrow"},
      {"two hours left, past midnight", "UTC0", 30 * kDay - 7200, "This site expires tomorrow"},
      {"two hours left, before midnight", "EST5", 30 * kDay - 7200, "This site expires today"},
      {"a second left", "UTC0", 30 * kDay - 1, "This site expires today"},
  };
  for (const Case& c : cases) {
    // The zone holds for this round of the loop. tzset makes the C library read the variable
    // again, which it need not do by itself once a zone is set.
    testing::EnvironmentOverride zone("TZ", c.zone);
    tzset();
    std::filesystem::remove_all(dir_ / "state");
    testing::TestSite site = Site();
    // With 7 days the first run itself already lies within the last week. The other cases use 30
    // and set the time left through the record.
    site.webprefs.emplace_back("Days", c.first_run_ago ? "30" : "7");
    if (c.first_run_ago) {
      std::filesystem::create_directories(dir_ / "state");
      std::ofstream(StateFile("1234567")) << kNow - *c.first_run_ago << "\n";
    }
    Open(site);
    // The quote right behind the notice makes an empty one match only an empty attribute, so a
    // site that warns too early fails the case.
    EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "data-notice=\"" + c.notice + "\"")) << c.what;
  }
  // The last override has ended with the loop, but the C library may still use its zone until it
  // reads the variable again.
  tzset();
  // A site without Days never warns.
  std::filesystem::remove_all(dir_ / "state");
  Open(Site());
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "data-notice=\"\""));
}

TEST_F(RouterTest, PagesUseTheSitesIconOrTheDefaultOne) {
  // The length is given because the text begins with zero bytes, at which a plain C string would
  // end.
  const std::string icon_file = std::string("\0\0\1\0\1\0", 6) + std::string(100, 'i');
  struct Case {
    const char* what;
    std::string value;  // of the key Icon; none when empty
    std::string type;
    std::string body;
  };
  // A value that is not base64 is treated like none at all: the page still gets an icon, and the
  // site still opens.
  const Case cases[] = {
      {"the site's own", Base64Encoded(icon_file), "image/x-icon", icon_file},
      {"none", "", "image/png", std::string(DefaultIconPng())},
      {"not base64", "not base64!", "image/png", std::string(DefaultIconPng())},
  };
  int run = 0;
  for (const Case& c : cases) {
    testing::TestSite site = Site("icon" + std::to_string(run++) + ".run");
    if (!c.value.empty()) site.webprefs.push_back({"Icon", c.value});
    Open(site);
    EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "<link rel=\"icon\" href=\"/qv/icon\">"))
        << c.what;
    const Reply reply = Handle(Get("/qv/icon"));
    EXPECT_EQ(reply.status, 200) << c.what;
    EXPECT_EQ(reply.Header("Content-Type"), c.type) << c.what;
    EXPECT_EQ(reply.BodyText(), c.body) << c.what;
  }
  EXPECT_TRUE(DefaultIconPng().starts_with("\x89PNG\r\n\x1a\n"));

  // While the whole site is locked its icon is unknown: the default one.
  testing::TestSite locked = Site("locked.run");
  locked.webprefs.push_back({"Icon", Base64Encoded(icon_file)});
  locked.site_password = kSitePassword;
  locked.protect.clear();
  Open(locked);
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "<link rel=\"icon\" href=\"/qv/icon\">"));
  EXPECT_EQ(Handle(Get("/qv/icon")).Header("Content-Type"), "image/png");
  ASSERT_EQ(Handle(Post("/", "password=whole+site")).status, 303);
  // The address of the icon stays the same while its content changes once the password has opened
  // the settings.
  EXPECT_EQ(Handle(Get("/qv/icon")).BodyText(), icon_file);
  // The icon, like everything, needs the session.
  Request stranger = Get("/qv/icon");
  stranger.cookie.clear();
  EXPECT_EQ(Handle(stranger).status, 403);
}

TEST_F(RouterTest, OwnPagesNameTheSiteThePageAndTheWayOn) {
  testing::TestSite site = Site();
  Open(site);
  // A page's stand-in names the site (its title escaped) and the page.
  const std::string locked = Handle(Get(kSecretPath)).BodyText();
  EXPECT_TRUE(Has(locked, "<h1>Test &lt;Site&gt;</h1>")) << locked;
  EXPECT_TRUE(Has(locked, ">sub/Secret.html</span>")) << locked;
  // The toolbar's prompt for it offers no saved passwords.
  const std::string toolbar = Handle(Get("/")).BodyText();
  EXPECT_TRUE(Has(toolbar, "<form id=\"qv-unlock-form\" autocomplete=\"off\">"));
  EXPECT_TRUE(Has(toolbar, "id=\"qv-page-password\" type=\"password\" autocomplete=\"off\""));
  EXPECT_FALSE(Has(toolbar, "current-password"));

  // A missing page is named as asked for, decoded and escaped, with the way
  // to the start page; a name outside the site is not named.
  struct Case {
    const char* target;
    std::string says;
  };
  // The name is shown decoded, so a reader can recognise it, and escaped after that: "%3Cb%3E"
  // becomes "<b>" and then plain text in the page. The order matters, since escaping first would
  // leave nothing to escape.
  const Case cases[] = {
      {"/site/trips/x.html",
       "There is no page <span class=\"qv-page\">&#39;trips/x.html&#39;</span>"},
      {"/site/trips/two%20words.html", "&#39;trips/two words.html&#39;"},
      {"/site/%3Cb%3E.html", "&#39;&lt;b&gt;.html&#39;"},
      {"/qv/nothing", "This site has no such page."},
  };
  for (const Case& c : cases) {
    for (const int port : {kPort, kSitePort}) {
      // The UI's port answers a path under /site/ with a redirect to the site's port and not with
      // 404, so these targets are asked of the site's port alone.
      if (port == kPort && std::string_view(c.target).starts_with("/site/")) continue;
      const Reply reply = Handle(On(port, c.target));
      EXPECT_EQ(reply.status, 404) << c.target << " on " << port;
      EXPECT_TRUE(Has(reply.BodyText(), c.says)) << c.target << ": " << reply.BodyText();
      EXPECT_TRUE(Has(reply.BodyText(), "<a id=\"qv-start\" href=\"/site/index.html\">"))
          << c.target << " on " << port;
    }
  }

  // The whole site's password page offers no saved passwords either, and
  // names the error.
  testing::TestSite whole = Site("whole.run");
  whole.site_password = kSitePassword;
  Open(whole);
  const std::string prompt = Handle(Get("/")).BodyText();
  EXPECT_TRUE(Has(prompt, "<script src=\"/qv/password.js\"></script>"));
  EXPECT_TRUE(Has(prompt, "autocomplete=\"off\""));
  EXPECT_FALSE(Has(prompt, "current-password"));
  EXPECT_FALSE(Has(prompt, "id=\"qv-error\""));
  // The password page after a wrong attempt is made apart from the first one, so it is checked for
  // the error as well.
  const std::string refused = AfterSitePassword("nope").BodyText();
  EXPECT_TRUE(Has(refused, "id=\"qv-error\""));
}

// The viewer's pages in the site's frame are the site's origin's: they load
// the agent, may be framed only by the UI, and never carry the session's
// action key. The UI's own pages carry the key and may be framed by none.
TEST_F(RouterTest, ViewerPagesBelongToTheOriginTheyAreShownIn) {
  const std::string ui_key = "<meta name=\"qv-key\" content=\"" + kSessionSecret + "\">";
  // The tag has to follow the doctype at once: before it, it would put the page into quirks mode,
  // and twice it would start the agent twice. The policy is compared at its end, so a further
  // source after the UI's origin would fail the check.
  const auto framed = [&](const char* what, const Reply& reply, int status) {
    const std::string page = reply.BodyText();
    EXPECT_EQ(reply.status, status) << what;
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>" + std::string(kAgentTag))) << what << page;
    EXPECT_EQ(Count(page, kAgentTag), 1u) << what;
    const std::string policy = reply.Header("Content-Security-Policy");
    EXPECT_TRUE(policy.ends_with("frame-ancestors http://127.0.0.1:8080")) << what << policy;
    // The secret is searched for in the whole page and not just in the key's element, since
    // scripts of the site share this origin and could read it anywhere.
    EXPECT_FALSE(Has(page, kSessionSecret)) << what;
    EXPECT_EQ(reply.Header("Cache-Control"), "no-store") << what;
  };
  // The reverse of a framed page: the key is there for the UI's scripts, the agent is not, and no
  // page whatever may put this one into a frame.
  const auto own = [&](const char* what, const Reply& reply) {
    const std::string page = reply.BodyText();
    EXPECT_TRUE(Has(page, ui_key)) << what << page;
    EXPECT_FALSE(Has(page, std::string(kAgentTag))) << what;
    EXPECT_TRUE(reply.Header("Content-Security-Policy").ends_with("frame-ancestors 'none'"))
        << what << reply.Header("Content-Security-Policy");
  };

  Open(Site());
  framed("stand-in", Handle(Get(kSecretPath)), 200);
  framed("not found", Handle(Get("/site/missing.html")), 404);
  framed("outside the site", Handle(On(kSitePort, "/qv/toolbar.js")), 404);
  own("toolbar", Handle(Get("/")));
  // The agent knows the UI's origin, not the session's key.
  const Reply agent = Handle(Get("/qv/agent.js"));
  EXPECT_EQ(agent.status, 200);
  EXPECT_EQ(agent.Header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_TRUE(Has(agent.BodyText(), "'http://127.0.0.1:8080'"));
  EXPECT_FALSE(Has(agent.BodyText(), kSessionSecret));
  ASSERT_EQ(Unlock(kSecretPath, "open+sesame").status, 200);
  framed("not found on a page's port", Handle(On(kFirstPagePort, "/qv/nothing")), 404);
  // The agent is the same on each port that has it. It names the UI's origin, not its own.
  EXPECT_EQ(Handle(On(kFirstPagePort, "/qv/agent.js")).BodyText(), agent.BodyText());

  // A file whose data is damaged.
  const std::string program = Build(Site("damaged.run"));
  const testing::DataSpan data = testing::EntryDataSpan(program, "about.html");
  std::vector<uint8_t> bytes = testing::ReadFileBytes(program);
  // The site has no password, so the damage is not met at an unlocking but when the file is
  // served. A changed byte in the middle of the data is enough for unpacking or the checksum to
  // notice.
  bytes[data.offset + data.size / 2] ^= 0x55;
  testing::WriteFileBytes(program, bytes);
  Load(program);
  const Reply damaged = Handle(Get("/site/about.html"));
  framed("damaged", damaged, 500);
  EXPECT_TRUE(Has(damaged.BodyText(), "Damaged page"));

  testing::TestSite whole = Site("whole.run");
  whole.site_password = kSitePassword;
  Open(whole);
  // The whole site is locked here, so this is a page made before any of the site's settings could
  // be read, and it must hold to the same rules.
  own("password page", Handle(Get("/")));
  own("password page again", AfterSitePassword("nope"));

  std::filesystem::create_directories(dir_ / "state");
  // A first run 100 days back against Days of 30: the site has expired before it is opened.
  std::ofstream(StateFile("1234567")) << kNow - 100 * kDay << "\n";
  testing::TestSite expired = Site("expired.run");
  expired.webprefs.emplace_back("Days", "30");
  Open(expired);
  own("expired page", Handle(Get("/")));
}

TEST_F(RouterTest, ExpiredPageSaysWhenAndWhomToAsk) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The first value is the first second of its day and the second the last second of its year,
  // both in UTC. A zone an hour off would move one or the other to a neighbouring date, which is
  // why the zone is set above.
  EXPECT_EQ(LongDate(1764720000), "3 December 2025");
  EXPECT_EQ(LongDate(1767225599), "31 December 2025");
  // 40 days back with Days of 30 puts the expiry ten days before kNow, so a page that named the
  // present day or the first run would fail.
  const int64_t first = kNow - 40 * kDay;
  struct Case {
    const char* what;
    std::optional<std::string> contact;
    std::optional<std::string> recorded;
    std::string says;
  };
  const Case cases[] = {
      {"with a contact line", "Ask <Ann> & Bob for a new copy", std::to_string(first) + "\n",
       "<p id=\"qv-contact\">Ask &lt;Ann&gt; &amp; Bob for a new copy</p>"},
      {"without one", std::nullopt, std::to_string(first) + "\n",
       "This copy expired on " + LongDate(first + 30 * kDay) + "."},
      {"an unreadable record: no date", "Ask Ann", "yesterday\n",
       "This copy has expired. It can no longer be viewed."},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / "state");
    std::filesystem::create_directories(dir_ / "state");
    // Read without a check, because each case in this table has a record.
    std::ofstream(StateFile("1234567")) << *c.recorded;
    testing::TestSite site = Site();
    site.webprefs.emplace_back("Days", "30");
    if (c.contact) site.webprefs.emplace_back("ExpiryContact", *c.contact);
    Open(site);
    // The UI says it; the site's port serves nothing.
    for (const char* target : {"/", "/site/index.html"}) {
      const std::string page = Handle(On(kPort, target)).BodyText();
      EXPECT_TRUE(Has(page, c.says)) << c.what << ": " << page;
      // The contact line depends on the setting alone, so it appears also where the record is
      // unreadable and no date can be given.
      EXPECT_EQ(Has(page, "id=\"qv-contact\""), c.contact.has_value()) << c.what;
      EXPECT_TRUE(Has(page, "<script src=\"/qv/heartbeat.js\"></script>")) << c.what;
      const Reply site_port = Handle(On(kSitePort, target));
      EXPECT_EQ(site_port.status, 403) << c.what << target;
      EXPECT_EQ(site_port.BodySize(), 0u) << c.what << target;
    }
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(RouterTest, WindowsReportWhileLockedOrExpired) {
  testing::TestSite locked = Site("locked.run");
  locked.site_password = kSitePassword;
  std::filesystem::create_directories(dir_ / "state");
  // Both sites have this ID and so share the record, but only the second has Days. The first is
  // therefore locked and not expired.
  std::ofstream(StateFile("1234567")) << kNow - 100 * kDay << "\n";
  testing::TestSite expired = Site("expired.run");
  expired.webprefs.emplace_back("Days", "30");
  for (const testing::TestSite& site : {locked, expired}) {
    const std::string program = Build(site);
    SiteArchive archive(program);
    WindowWatch windows;
    // The archive and the window watch are declared before the router, so they outlast it. No
    // callback for problems is given here, and the last two arguments are left to their defaults.
    Router router(archive, AccessGate(kToken, "127.0.0.1", kPort, [] { return kSessionSecret; }),
                  Listeners{"127.0.0.1", kPort, kSitePort, [] { return kFirstPagePort; }}, &windows,
                  ExpiryFacts{(dir_ / "state").string(), [] { return kNow; }, nullptr});
    Request start = Get("/?token=" + kToken);
    start.cookie.clear();
    ASSERT_EQ(router.Handle(start).status, 303);
    const std::string home = router.Handle(Get("/")).BodyText();
    EXPECT_TRUE(Has(home, "qv-password-form") || Has(home, "qv-expired")) << program;
    EXPECT_TRUE(Has(home, "<script src=\"/qv/heartbeat.js\"></script>")) << program;
    for (const char* script : {"/qv/heartbeat.js", "/qv/password.js"}) {
      const Reply reply = router.Handle(Get(script));
      // Both scripts are served in either state, as the heartbeat must run on whichever page the
      // window shows, or the viewer would take the window for closed.
      EXPECT_EQ(reply.status, 200) << program << script;
      EXPECT_EQ(reply.Header("Content-Type"), "text/javascript; charset=utf-8") << script;
    }
    EXPECT_TRUE(Has(router.Handle(Get("/qv/heartbeat.js")).BodyText(), "/qv/heartbeat?w="));
    // Loading pages and scripts does not count as a window. The first heartbeat does, which the
    // next lines show.
    EXPECT_FALSE(windows.SeenAny());
    EXPECT_EQ(router.Handle(Post("/qv/heartbeat?w=0a1b", "")).status, 204) << program;
    EXPECT_TRUE(windows.SeenAny()) << program;
    EXPECT_EQ(router.Handle(Post("/qv/closed?w=0a1b", "")).status, 204) << program;
    // The only window has said that it closed. The time is passed in and not waited for: one grace
    // period from now, no window is left.
    EXPECT_TRUE(windows.AllGone(WindowWatch::Clock::now() + WindowWatch::kGrace));
    // Reports still need the session.
    Request stranger = Post("/qv/heartbeat?w=0a1b", "");
    stranger.cookie.clear();
    EXPECT_EQ(router.Handle(stranger).status, 403);
  }
}

// A request with its Sec-Fetch-Dest, its Host or its Origin changed.
Request Fetching(Request request, const std::string& destination) {
  // Takes the request by value and returns the changed copy, so these helpers can be nested inside
  // a table of cases and leave the original alone.
  request.fetch_dest = destination;
  return request;
}
Request Naming(Request request, const std::string& host) {
  request.host = host;
  return request;
}
Request From(Request request, const std::string& origin) {
  request.origin = origin;
  return request;
}

// Each port is an origin of its own and answers only for what is its own.
TEST_F(RouterTest, EachPortServesOnlyItsOwn) {
  const std::string style = "p { margin: 0; }";
  const std::string script = "document.title = 'x';";
  const std::string logo = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x');
  WriteFile("site/style.css", style);
  WriteFile("site/script.js", script);
  WriteFile("site/sub/Other.html", "<p>Another secret.</p>");
  testing::TestSite site = LinkedSite(Site());
  site.protect.push_back({"sub/Other.html", "other"});
  site.webprefs.push_back({"AllowSearch", "1"});
  site.webprefs.push_back({"AllowFavorites", "1"});
  Open(site);
  // Written out by hand, because PostOn adds the key on the UI's port only. With the right key in
  // the form, a refusal on another port is due to the port and not to a missing key.
  const std::string key = "qv-key=" + kSessionSecret + "&";
  const std::string site_at = kSiteOrigin;
  struct Case {
    const char* what;
    Request request;
    int status;
    // Compared in each case, so a reply that is not a redirect must not carry a Location either.
    std::string location = "";                       // of a 303
    // nullopt leaves the content unchecked, which "" would not: that would demand an empty body.
    std::optional<std::string> file = std::nullopt;  // what a 200 carries
  };
  const auto check = [this](const Case& c) {
    const Reply reply = Handle(c.request);
    const std::string content = Content(reply);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.Header("Location"), c.location) << c.what;
    if (c.file) {
      EXPECT_EQ(content, *c.file) << c.what;
    }
    EXPECT_EQ(reply.close, c.status == 403) << c.what;
    if (c.status != 200) {
      // The search minds the case of letters: a page that merely names sub/Secret.html does not
      // match "secret", while the text of either protected page does.
      EXPECT_FALSE(Has(content, "treasure") || Has(content, "secret")) << c.what << content;
    }
  };

  const Case before[] = {
      {"the site's file on the UI's port", On(kPort, "/site/about.html?a=1"), 303,
       site_at + "/site/about.html?a=1"},
      {"a protected page on the UI's port", On(kPort, kSecretPath), 303, site_at + kSecretPath},
      {"a form to the site's file on the UI's port", PostOn(kPort, "/site/about.html", ""), 303,
       site_at + "/site/about.html"},
      {"the agent on the UI's port", On(kPort, "/qv/agent.js"), 404},
      {"the agent", On(kSitePort, "/qv/agent.js"), 200},
      {"the site's file", On(kSitePort, "/site/about.html"), 200, "", Tagged(kAbout)},
      {"the toolbar page on the site's port", On(kSitePort, "/"), 404},
      {"the toolbar's script on the site's port", On(kSitePort, "/qv/toolbar.js"), 404},
      {"the animation on the site's port", On(kSitePort, "/qv/animation.png"), 404},
      {"a link opened from the site's port", PostOn(kSitePort, "/qv/open", key + "link=2"), 404},
      {"an address opened from the site's port",
       PostOn(kSitePort, "/qv/open", key + "url=https%3A%2F%2Fexample.org%2F"), 404},
      {"a search from the site's port", PostOn(kSitePort, "/qv/search", key + "q=x"), 404},
      {"favourites from the site's port", PostOn(kSitePort, "/qv/favourites", key + "action=list"),
       404},
      {"a password from the site's port",
       PostOn(kSitePort, "/qv/unlock",
              key + "path=%2Fsite%2Fsub%2FSecret.html&password=open+sesame"),
       404},
      {"a heartbeat to the site's port", PostOn(kSitePort, "/qv/heartbeat?w=0a", ""), 404},
      {"a port the viewer does not serve", On(9999, "/site/about.html"), 403},
      {"a page's port not handed out", On(kFirstPagePort, kSecretPath), 403},
      {"the site's port, named as the UI's", Naming(On(kSitePort, "/site/about.html"), kHost), 403},
      {"the UI's port, named as the site's", Naming(On(kPort, "/"), "127.0.0.1:8081"), 403},
      {"the site's port, named as a page's",
       Naming(On(kSitePort, "/site/about.html"), "127.0.0.1:9000"), 403},
      {"a service worker from the site's port",
       Fetching(On(kSitePort, "/site/script.js"), "serviceworker"), 403},
      {"a service worker from the UI's port",
       Fetching(On(kPort, "/qv/toolbar.js"), "serviceworker"), 403},
  };
  // Run while nothing is unlocked, so port 9000 is refused like a port the viewer never had. A
  // port that exists but lacks the thing asked for says 404; a wrong host, an unknown port and the
  // script of a service worker get 403 and a closed connection. A service worker could otherwise
  // answer later requests of its origin itself.
  for (const Case& c : before) check(c);
  EXPECT_TRUE(launched_.empty());
  EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath))));
  // What the page is loaded as makes no difference while it is locked.
  EXPECT_TRUE(IsStandIn(Handle(Fetching(Get(kSecretPath), "image"))));

  ASSERT_EQ(Unlock(kSecretPath, "open+sesame").BodyText(), kPageOrigin + std::string(kSecretPath));
  // Requests on the first page's port, marked with what the browser wants them for.
  const auto page_port = [](const std::string& target, const std::string& destination) {
    return Fetching(On(kFirstPagePort, target), destination);
  };
  const Case after[] = {
      {"the site's port leads to the page's", Get(kSecretPath), 303,
       kPageOrigin + std::string(kSecretPath)},
      {"whatever it is loaded as", Fetching(Get(kSecretPath), "image"), 303,
       kPageOrigin + std::string(kSecretPath)},
      {"the page", page_port(kSecretPath, "document"), 200, "", Tagged(kSecret)},
      {"the page in a frame", page_port(kSecretPath, "iframe"), 200, "", Tagged(kSecret)},
      {"the page, no Sec-Fetch-Dest", page_port(kSecretPath, ""), 200, "", Tagged(kSecret)},
      {"an image it loads", page_port("/site/img/logo.png", "image"), 200, "", logo},
      {"a style sheet it loads", page_port("/site/style.css", "style"), 200, "", style},
      {"a script it loads", page_port("/site/script.js", "script"), 200, "", script},
      {"the agent", page_port("/qv/agent.js", "script"), 200},
      {"a page shown there", page_port("/site/about.html", "document"), 303,
       site_at + "/site/about.html"},
      {"a page in a frame there", page_port("/site/about.html", "iframe"), 303,
       site_at + "/site/about.html"},
      {"a page, no Sec-Fetch-Dest", page_port("/site/about.html?a=1", ""), 303,
       site_at + "/site/about.html?a=1"},
      {"an image shown as a page", page_port("/site/img/logo.png", "document"), 303,
       site_at + "/site/img/logo.png"},
      {"another protected page shown there", page_port("/site/sub/Other.html", "document"), 303,
       site_at + "/site/sub/Other.html"},
      {"another protected page loaded there", page_port("/site/sub/Other.html", "image"), 303,
       site_at + "/site/sub/Other.html"},
      {"a missing file", page_port("/site/missing.png", "image"), 303,
       site_at + "/site/missing.png"},
      {"a form of the page", PostOn(kFirstPagePort, kSecretPath, "q=1"), 303, kSecretPath},
      {"a form from the site's origin", From(PostOn(kFirstPagePort, kSecretPath, "q=1"), site_at),
       403},
      {"the toolbar page on the page's port", page_port("/", "document"), 404},
      {"the toolbar's script on the page's port", page_port("/qv/toolbar.js", "script"), 404},
      {"a link opened from the page's port", PostOn(kFirstPagePort, "/qv/open", key + "link=2"),
       404},
      {"the page's port, named as the site's",
       Naming(page_port(kSecretPath, "document"), "127.0.0.1:8081"), 403},
      {"a service worker from the page's port", page_port("/site/script.js", "serviceworker"), 403},
      {"the next page's port, not handed out", On(kFirstPagePort + 1, "/site/sub/Other.html"), 403},
  };
  // The page's port serves the page itself and, to be loaded by it, images, styles and scripts.
  // The same files shown as a document or in a frame, or without Sec-Fetch-Dest, go back to the
  // site's port with their query, so that no other page runs in the protected page's origin. A
  // missing file is sent back as well, and a form of the page leads to the page again.
  for (const Case& c : after) check(c);
  EXPECT_TRUE(launched_.empty());

  // Each protected page has a port of its own and is served on no other.
  ASSERT_EQ(Unlock("/site/sub/Other.html", "other").BodyText(),
            "http://127.0.0.1:9001/site/sub/Other.html");
  // The counter stands at 9001 after the second unlocking, and that port now belongs to this page.
  check({"the other page", On(kFirstPagePort + 1, "/site/sub/Other.html"), 200, "",
         Tagged("<p>Another secret.</p>")});
  // Both pages are open by now, and still neither port gives out the other's page. The way leads
  // over the site's port, which knows where each page lives.
  check({"the first page on the other's port", On(kFirstPagePort + 1, kSecretPath), 303,
         site_at + kSecretPath});
  check({"the other page on the first's port", page_port("/site/sub/Other.html", "image"), 303,
         site_at + "/site/sub/Other.html"});
}

// The UI's actions are the UI's alone: a page of the site sends the session's
// cookie with any request, but can neither read the action key nor speak for
// the UI's origin.
TEST_F(RouterTest, UiFormsNeedTheActionKeyAndTheUisOrigin) {
  testing::TestSite site = Site();
  site.webprefs.push_back({"AllowFavorites", "1"});
  Open(site);
  struct Form {
    const char* target;
    std::string fields;
    int status;  // once taken
  };
  // One form for each kind of use: an action with fields, one with an empty body and a query in
  // its address, and one that opens a lock. The status counts once the form is taken.
  const Form forms[] = {
      {"/qv/favourites", "action=list", 200},
      {"/qv/heartbeat?w=0a1b", "", 204},
      {"/qv/unlock", "path=%2Fsite%2Fsub%2FSecret.html&password=open+sesame", 200},
  };
  struct Change {
    const char* what;
    // Applied to a form that would be taken as it is, so that each case is spoilt in one respect
    // and the 403 can be put down to it.
    std::function<void(Request&)> change;
  };
  const auto body = [](const std::string& key, const std::string& fields) {
    // No '&' is left hanging when a form has no fields, as with the heartbeat.
    return key + (fields.empty() ? "" : "&" + fields);
  };
  for (const Form& form : forms) {
    const Change refused[] = {
        {"no key", [&](Request& r) { r.body = form.fields; }},
        {"an empty key", [&](Request& r) { r.body = body("qv-key=", form.fields); }},
        {"a wrong key",
         [&](Request& r) { r.body = body("qv-key=" + std::string(64, 'd'), form.fields); }},
        {"the cookie's secret spelt short",
         [&](Request& r) { r.body = body("qv-key=" + kSessionSecret.substr(1), form.fields); }},
        {"the start token as key",
         [&](Request& r) { r.body = body("qv-key=" + kToken, form.fields); }},
        {"the key in the address",
         [&](Request& r) {
           // The heartbeat's address already has a query, so the key is joined to it with '&', and
           // to the others with '?'. It counts only in the body, as addresses end up in histories
           // and logs.
           r.target +=
               (r.target.find('?') == std::string::npos ? "?" : "&") + ("qv-key=" + kSessionSecret);
           r.body = form.fields;
         }},
        {"the site's origin", [](Request& r) { r.origin = kSiteOrigin; }},
        {"a protected page's origin", [](Request& r) { r.origin = kPageOrigin; }},
        {"the UI's origin by another name", [](Request& r) { r.origin = "http://localhost:8080"; }},
        {"an opaque origin", [](Request& r) { r.origin = "null"; }},
        {"no Origin",
         [](Request& r) {
           r.origin.clear();
           r.origin_fields = 0;
         }},
        {"two Origin headers",
         [](Request& r) {
           r.origin.clear();
           r.origin_fields = 2;
         }},
        {"no cookie", [](Request& r) { r.cookie.clear(); }},
    };
    for (const Change& c : refused) {
      Request request = Post(form.target, form.fields);
      c.change(request);
      const Reply reply = Handle(request);
      EXPECT_EQ(reply.status, 403) << form.target << ": " << c.what;
      EXPECT_TRUE(reply.close) << form.target << ": " << c.what;
      // A refused form learns nothing about the reason: the bodies are empty in each case.
      EXPECT_EQ(reply.BodySize(), 0u) << form.target << ": " << c.what;
    }
    // The unlock form is among those refused, and its password was the right one, so the page must
    // still be locked after any of the changes.
    EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath)))) << form.target;
  }
  for (const Form& form : forms) {
    EXPECT_EQ(Handle(Post(form.target, form.fields)).status, form.status) << form.target;
  }

  // The whole site's password form is one of the UI's too.
  testing::TestSite whole = Site("whole.run");
  whole.site_password = kSitePassword;
  Open(whole);
  Request keyless = Post("/", "password=whole+site");
  // Replaces the body that Post made, key included, by the bare field.
  keyless.body = "password=whole+site";
  EXPECT_EQ(Handle(keyless).status, 403);
  EXPECT_EQ(Handle(From(Post("/", "password=whole+site"), kSiteOrigin)).status, 403);
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "qv-password-form"));
  // Neither refusal opened the site, and neither keeps the proper form from opening it now.
  EXPECT_EQ(Handle(Post("/", "password=whole+site")).status, 303);
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "id=\"qv-site\""));
}

TEST_F(RouterTest, UnlockAnswersThePagesAddressOrWhyNot) {
  WriteFile("site/sub/Other.html", "<p>Another secret.</p>");
  testing::TestSite site = Site();
  site.protect.push_back({"sub/Other.html", "other"});
  Open(site);
  struct Case {
    const char* what;
    std::string fields;
    int status;
    std::string text;  // what a 200 or 403 says
  };
  // The cases run in this order on one router. The wrong password leaves the page locked, the
  // right one takes port 9000, the same page in another spelling keeps that port and gets its own
  // spelling and query back, and the other page gets 9001. An open page and a missing one give the
  // same 404, while a path not under /site/ is malformed and gives 400.
  const Case cases[] = {
      {"a page without a password", "path=%2Fsite%2Fabout.html&password=open+sesame", 404, ""},
      {"a missing page", "path=%2Fsite%2Fmissing.html&password=open+sesame", 404, ""},
      {"a path that climbs", "path=%2Fsite%2F..%2Fsite%2Fsub%2FSecret.html&password=open+sesame",
       404, ""},
      {"a path outside the site", "path=%2Fqv%2Fopen&password=open+sesame", 400, ""},
      {"a relative path", "path=sub%2FSecret.html&password=open+sesame", 400, ""},
      {"no path", "password=open+sesame", 400, ""},
      {"another page's password", "path=%2Fsite%2Fsub%2FSecret.html&password=other", 403,
       "That password is not right. Please try again."},
      {"the right one", "path=%2Fsite%2Fsub%2FSecret.html&password=open+sesame", 200,
       "http://127.0.0.1:9000/site/sub/Secret.html"},
      {"the same page again, with a query",
       "path=%2Fsite%2FSUB%2FSecret.html%3Fx%3D1&password=open+sesame", 200,
       "http://127.0.0.1:9000/site/SUB/Secret.html?x=1"},
      {"another page", "path=%2Fsite%2Fsub%2FOther.html&password=other", 200,
       "http://127.0.0.1:9001/site/sub/Other.html"},
  };
  for (const Case& c : cases) {
    const Reply reply = Handle(Post("/qv/unlock", c.fields));
    EXPECT_EQ(reply.status, c.status) << c.what;
    // For 400 and 404 the expected text is empty, so a body that explained them would fail here.
    EXPECT_EQ(reply.BodyText(), c.text) << c.what;
    EXPECT_EQ(reply.Header("Cache-Control"), "no-store") << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(reply.Header("Content-Type"), "text/plain; charset=utf-8") << c.what;
      // The text contains an address the caller had a part in, so the browser is told not to guess
      // another type for it.
      EXPECT_EQ(reply.Header("X-Content-Type-Options"), "nosniff") << c.what;
    }
  }
}

// The action key guards the toolbar's actions only when they come as POSTs:
// every other action refuses other methods.
TEST_F(RouterTest, UnlockIsTakenOnlyAsAPost) {
  Open(Site());
  for (const char* method : {"GET", "HEAD"}) {
    Request request = Get("/qv/unlock");
    request.method = method;
    // The body lacks the action key, and the answer is still 405 and not 403: the method is judged
    // first, and the right password in the body does nothing.
    request.body = "path=%2Fsite%2Fsub%2FSecret.html&password=open+sesame";
    EXPECT_EQ(Handle(request).status, 405) << method;
  }
  EXPECT_TRUE(IsStandIn(Handle(Get(kSecretPath))));
}

// `text` (ASCII) in UTF-16 with its byte order mark.
std::string Utf16(std::string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    // 'A' becomes the bytes 41 00 in little-endian order and 00 41 in big-endian. The zero is
    // added as a character, since a literal holding it would be read as an empty string.
    if (little_endian) {
      bytes += c;
      bytes += '\0';
    } else {
      bytes += '\0';
      bytes += c;
    }
  }
  return bytes;
}

// Every HTML page of the site, however it is stored, is served once with the
// agent's tag where it keeps the page's encoding and standards mode.
TEST_F(RouterTest, PagesCarryTheAgentsTagOnceAfterTheirDoctype) {
  const std::string tag(kAgentTag);
  std::string long_text;
  // The bound is 3 times 2 to the 19th, 1572864 bytes, which is over the 1 MiB asked for below
  // even if the text grows no further. The changing numbers keep the paragraphs from being one
  // line repeated. Some 38000 of them are needed, so i * 7919 stays near 304 million and fits an
  // int.
  for (int i = 0; long_text.size() < (3u << 19); ++i) {
    long_text += "<p>Paragraph " + std::to_string(i * 7919 % 100003) + " of the long page.</p>\n";
  }
  // An XML declaration and a comment stand before the doctype, so the tag cannot simply be placed
  // by looking at the first bytes.
  const std::string xml_doctype =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- made by hand -->\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
  struct Page {
    const char* name;
    std::string file;
    std::string served;
  };
  // The tag goes right behind a doctype that has nothing but a byte order mark, blanks, an XML
  // declaration or comments before it. Otherwise it goes to the front, yet behind a byte order
  // mark, which must stay first. A doctype inside an unclosed comment or after content does not
  // count. UTF-16 pages are served unchanged, since the tag's single bytes would not be text in
  // them.
  const Page pages[] = {
      {"doctype.html", "<!DOCTYPE html>\n<html><body>d</body></html>",
       "<!DOCTYPE html>" + tag + "\n<html><body>d</body></html>"},
      {"lower.htm", "<!doctype html><title>l</title>",
       "<!doctype html>" + tag + "<title>l</title>"},
      {"bom.html", "\xEF\xBB\xBF<!DOCTYPE html><p>b</p>",
       "\xEF\xBB\xBF<!DOCTYPE html>" + tag + "<p>b</p>"},
      {"bom-only.html", "\xEF\xBB\xBF<p>b</p>", "\xEF\xBB\xBF" + tag + "<p>b</p>"},
      {"prologue.html", xml_doctype + "\n<html><body>x</body></html>",
       xml_doctype + tag + "\n<html><body>x</body></html>"},
      {"blanks.html", "\r\n \t<!DOCTYPE html><p>s</p>",
       "\r\n \t<!DOCTYPE html>" + tag + "<p>s</p>"},
      {"no-doctype.html", "<html><body>n</body></html>", tag + "<html><body>n</body></html>"},
      {"open-comment.html", "<!-- never closed <!DOCTYPE html>",
       tag + "<!-- never closed <!DOCTYPE html>"},
      {"empty.html", "", tag},
      {"late-doctype.html", "<p>first</p><!DOCTYPE html>", tag + "<p>first</p><!DOCTYPE html>"},
      {"utf16le.html", Utf16("<!DOCTYPE html><p>le</p>", true),
       Utf16("<!DOCTYPE html><p>le</p>", true)},
      {"utf16be.html", Utf16("<!DOCTYPE html><p>be</p>", false),
       Utf16("<!DOCTYPE html><p>be</p>", false)},
      {"long.html", "<!DOCTYPE html>\n" + long_text, "<!DOCTYPE html>" + tag + "\n" + long_text},
  };
  // Written before the sites are built below, as building is what packs them into the program.
  for (const Page& page : pages) WriteFile(std::string("site/pages/") + page.name, page.file);

  enum class Lock { kNone, kWholeSite, kEachPage };
  // The same pages are stored open, encrypted with the site's password and encrypted each with its
  // own. What is served has to be the same in all three, so the tag must be added after
  // decrypting.
  for (const Lock lock : {Lock::kNone, Lock::kWholeSite, Lock::kEachPage}) {
    const char* what = lock == Lock::kNone        ? "open site"
                       : lock == Lock::kWholeSite ? "whole-site password"
                                                  : "protected pages";
    testing::TestSite site = Site();
    if (lock == Lock::kWholeSite) site.site_password = kSitePassword;
    if (lock == Lock::kEachPage) {
      for (const Page& page : pages) {
        site.protect.push_back({std::string("pages/") + page.name, "page password"});
      }
    }
    Open(site);
    if (lock == Lock::kWholeSite) {
      ASSERT_EQ(Handle(Post("/", "password=whole+site")).status, 303);
    }
    // The long page is deflated and too large to be held: made as it is sent.
    const SiteEntry* long_page = site_->Find(NameKey("pages/long.html"));
    ASSERT_NE(long_page, nullptr);
    EXPECT_TRUE(long_page->Deflated()) << what;
    EXPECT_GT(long_page->size, 1u << 20) << what;

    for (const Page& page : pages) {
      const std::string path = std::string("/site/pages/") + page.name;
      Request request = Get(path);
      if (lock == Lock::kEachPage) {
        const Reply unlocked = Unlock(path, "page+password");
        ASSERT_EQ(unlocked.status, 200) << page.name;
        // The site's port would only redirect now, so the page is asked of its own port. That is
        // read from the unlock's answer, as each page in the loop gets a new one.
        request = On(PortIn(unlocked.BodyText()), path);
      }
      // Neither a part nor gzip: the page is sent whole, as it is made.
      request.range = "bytes=0-99";
      const Reply reply = Handle(request);
      EXPECT_EQ(reply.status, 200) << what << ": " << page.name;
      EXPECT_EQ(reply.Header("Content-Type"), "text/html") << what << ": " << page.name;
      EXPECT_EQ(reply.Header("Content-Encoding"), "") << what << ": " << page.name;
      // The size the reply states and the bytes it yields are checked apart. A long page is made
      // while it is sent, and a stated size that left out the tag would cut the page short in the
      // browser.
      EXPECT_EQ(reply.BodySize(), page.served.size()) << what << ": " << page.name;
      const std::string body = reply.BodyText();
      EXPECT_EQ(body.size(), page.served.size()) << what << ": " << page.name;
      // Serves the message alone: EXPECT_EQ on texts of this length would print both, while the
      // first differing byte is enough to find the fault. The form with four iterators copes with
      // texts of unequal length.
      const auto differs =
          std::mismatch(body.begin(), body.end(), page.served.begin(), page.served.end());
      EXPECT_TRUE(body == page.served)
          << what << ": " << page.name << " differs at byte " << (differs.first - body.begin())
          << ": " << body.substr(0, 200);
    }
  }
}

// A page's title is its content: under a password, it is not written to disk.
TEST_F(RouterTest, FavouritesKeepNoTitleOfAPageUnderAPassword) {
  struct Case {
    const char* what;
    bool whole_site;  // the site has a password
    std::string path;
    bool kept;  // the title
  };
  // Whether a page is protected is decided by its key, so capitals, a query or an encoded letter
  // do not get its title kept. Under a site password the title of each page is left out, the start
  // page's too.
  const Case cases[] = {
      {"an open page", false, "/site/about.html", true},
      {"a protected page", false, "/site/sub/Secret.html", false},
      {"a protected page in capitals", false, "/site/SUB/SECRET.HTML", false},
      {"a protected page with a query", false, "/site/sub/Secret.html?x=1", false},
      {"a protected page, a letter encoded", false, "/site/%73ub/Secret.html", false},
      {"a page of a site with a password", true, "/site/about.html", false},
      {"the start page of such a site", true, "/site/index.html", false},
      {"a protected page of such a site", true, "/site/sub/Secret.html", false},
  };
  for (const Case& c : cases) {
    // The favourites are kept in the state directory, so those of the case before would otherwise
    // stand in the list.
    std::filesystem::remove_all(dir_ / "state");
    testing::TestSite site = Site();
    site.webprefs.push_back({"AllowFavorites", "1"});
    if (c.whole_site) site.site_password = kSitePassword;
    Open(site);
    if (c.whole_site) {
      ASSERT_EQ(Handle(Post("/", "password=whole+site")).status, 303);
    }
    // Unlocked first, so that the title is left out because the page has a password and not
    // because it is still closed.
    ASSERT_EQ(Unlock(kSecretPath, "open+sesame").status, 200);
    const Reply added = Handle(
        Post("/qv/favourites", "action=add&path=" + FormValue(c.path) + "&title=The+treasure"));
    EXPECT_EQ(added.status, 200) << c.what;
    // The entry is kept with its path spelt as it was sent; the title alone becomes empty.
    EXPECT_EQ(added.BodyText(), "[{\"path\":\"" + c.path + "\",\"title\":\"" +
                                    (c.kept ? "The treasure" : "") + "\"}]")
        << c.what;
    // Read from the disk and not from the reply: a title shown as empty could still have been
    // written to the file.
    const std::vector<uint8_t> bytes =
        testing::ReadFileBytes(dir_ / "state" / "favourites-1234567");
    const std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(Has(file, "treasure"), c.kept) << c.what << ": " << file;
    EXPECT_TRUE(Has(file, c.path)) << c.what << ": " << file;
  }
}

TEST_F(RouterTest, FavouritesKeepNoTitleOfAProtectedPageNamedWithAFragment) {
  testing::TestSite site = Site();
  site.webprefs.push_back({"AllowFavorites", "1"});
  Open(site);
  // In "#a?b" the '?' belongs to the fragment. Cutting at the '?' alone would leave
  // "Secret.html#a", which is no protected page's name, and the title would be kept.
  for (const std::string path : {"/site/sub/Secret.html#top", "/site/sub/Secret.html#a?b"}) {
    const Reply added = Handle(
        Post("/qv/favourites", "action=add&path=" + FormValue(path) + "&title=The+treasure"));
    EXPECT_EQ(added.status, 200) << path;
    EXPECT_FALSE(Has(added.BodyText(), "treasure")) << path << ": " << added.BodyText();
  }
}

// The sources a Content-Security-Policy lets its page show in a frame: those
// of frame-src, else child-src, else default-src.
std::vector<std::string> FrameSources(std::string_view policy) {
  // A map from directive to sources, so that the order of the directives in the policy does not
  // matter.
  std::map<std::string, std::vector<std::string>> directives;
  while (!policy.empty()) {
    const size_t end = policy.find(';');
    std::istringstream words{std::string(policy.substr(0, end))};
    // Takes off the directive just read together with its ';'. Without a further ';' the policy
    // becomes empty and ends the loop; npos + 1 would wrap round to 0 and begin it anew.
    policy = end == std::string_view::npos ? std::string_view() : policy.substr(end + 1);
    std::string name;
    // A blank part, as after a closing ';', is skipped. Of two directives with one name the first
    // counts, as browsers have it.
    if (!(words >> name) || directives.contains(name)) continue;
    std::vector<std::string>& sources = directives[name];
    for (std::string source; words >> source;) sources.push_back(source);
  }
  // A directive that is present decides even with an empty list, which then allows nothing; the
  // next name is tried only if this one is absent.
  for (const char* name : {"frame-src", "child-src", "default-src"}) {
    if (directives.contains(name)) return directives[name];
  }
  // A policy that names none of the three, or no policy at all, sets no limit to frames.
  return {"*"};
}

// True when `sources` match `origin` on the viewer's address (not 'self':
// another port is another origin).
bool AllowsOrigin(const std::vector<std::string>& sources, const std::string& origin) {
  for (const std::string& source : sources) {
    // Matches the exact origin, any source, the scheme alone, or the viewer's address with "*" for
    // its port. The last suits the protected pages, whose ports are handed out only after the
    // toolbar page has been made.
    if (source == origin || source == "*" || source == "http:" ||
        (source == "http://127.0.0.1:*" && origin.starts_with("http://127.0.0.1:"))) {
      return true;
    }
  }
  return false;
}

TEST_F(RouterTest, ToolbarsPolicyLetsItsFrameShowTheSiteAndItsPages) {
  Open(Site());
  const Reply toolbar = Handle(Get("/"));
  const std::vector<std::string> sources = FrameSources(toolbar.Header("Content-Security-Policy"));
  EXPECT_TRUE(AllowsOrigin(sources, kSiteOrigin)) << toolbar.Header("Content-Security-Policy");
  // Nothing is unlocked yet, so the toolbar's policy must already cover a port that does not exist
  // at this point: the page in the browser keeps the policy it was loaded with.
  EXPECT_TRUE(AllowsOrigin(sources, kPageOrigin)) << toolbar.Header("Content-Security-Policy");
  // Without this, a policy that allowed every source would pass the two checks above.
  EXPECT_FALSE(AllowsOrigin(sources, "http://attacker.example"));
}

}  // namespace
}  // namespace quorvex::viewer
