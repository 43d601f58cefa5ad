// The viewer's rules for requests: access, locks, expiry and serving, on
// compiled sites made by the fixture.
#include "viewer/router.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "archive/zip_crypt.h"
#include "tests/viewer/viewer_test_site.h"
#include "tests/viewer/zlib_check.h"
#include "viewer/entry_data.h"
#include "viewer/name_lookup.h"

namespace quorvex::viewer {
namespace {

constexpr int kPort = 8080;
constexpr const char* kHost = "127.0.0.1:8080";
const std::string kToken(64, 'a');
const std::string kCookie = "qv-8080=" + kToken;
constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86400;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class RouterTest : public testing::ViewerSiteTest {
 protected:
  void Open(const testing::TestSite& site) {
    router_.reset();
    site_ = std::make_unique<SiteArchive>(Build(site));
    ExpiryFacts expiry{(dir_ / "state").string(), [this] { return now_; },
                       [this](const std::string& problem) { warnings_ += problem; }};
    router_ = std::make_unique<Router>(*site_, AccessGate(kToken, kPort), nullptr, expiry);
  }

  static Request Get(const std::string& target) {
    Request request;
    request.method = "GET";
    request.target = target;
    request.host = kHost;
    request.cookie = kCookie;
    request.accept_encoding = "gzip, deflate, br";
    return request;
  }
  static Request Post(const std::string& target, const std::string& body) {
    Request request = Get(target);
    request.method = "POST";
    request.origin = "http://127.0.0.1:8080";
    request.body = body;
    return request;
  }
  Reply Handle(const Request& request) { return router_->Handle(request); }

  // The file a reply carries, unpacked when it is gzip.
  static std::string Content(const Reply& reply) {
    if (reply.Header("Content-Encoding") == "gzip")
      return testing::Gunzip(reply.BodyText()).value_or("?");
    return reply.BodyText();
  }

  std::filesystem::path StateFile(const std::string& id) const { return dir_ / "state" / id; }

  int64_t now_ = kNow;
  std::string warnings_;
  std::unique_ptr<SiteArchive> site_;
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
  const Case cases[] = {
      {"cookie", kHost, kCookie, "/", 200},
      {"cookie among others", kHost, "a=1; " + kCookie + "; b=2", "/site/about.html", 200},
      {"no cookie", kHost, "", "/", 403},
      {"no cookie, site file", kHost, "", "/site/index.html", 403},
      {"wrong cookie", kHost, "qv-8080=" + std::string(64, 'b'), "/", 403},
      {"short cookie", kHost, "qv-8080=" + kToken.substr(1), "/", 403},
      {"another viewer's cookie", kHost, "qv-9090=" + kToken, "/", 403},
      {"token", kHost, "", "/?token=" + kToken, 303},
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
    Request request = Get(c.target);
    request.host = c.host;
    request.cookie = c.cookie;
    const Reply reply = Handle(request);
    EXPECT_EQ(reply.status, c.status) << c.what;
    if (c.status != 200) {
      EXPECT_EQ(reply.BodySize(), 0u) << c.what;
    }
  }
}

TEST_F(RouterTest, TokenSetsTheCookieAndIsDroppedFromTheAddress) {
  Open(Site());
  const struct {
    std::string target;
    std::string location;
  } cases[] = {
      {"/?token=" + kToken, "/"},
      {"/site/about.html?a=1&token=" + kToken + "&b=2", "/site/about.html?a=1&b=2"},
      {"/site/about.html?token=" + kToken, "/site/about.html"},
  };
  for (const auto& c : cases) {
    Request request = Get(c.target);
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
  Request put = Get("/site/index.html");
  put.method = "PUT";
  EXPECT_EQ(Handle(put).status, 405);
  Request foreign = Post("/site/sub/Secret.html", "password=open+sesame");
  foreign.origin = "http://attacker.example";
  EXPECT_EQ(Handle(foreign).status, 403);
  // The page stays locked.
  EXPECT_FALSE(Has(Handle(Get("/site/sub/Secret.html")).BodyText(), "treasure"));
}

TEST_F(RouterTest, ServesFilesFromTheArchiveAsGzipOrPlain) {
  Open(Site());
  const Reply gzip = Handle(Get("/site/index.html"));
  EXPECT_EQ(gzip.status, 200);
  EXPECT_EQ(gzip.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(gzip.Header("Content-Type"), "text/html");
  EXPECT_EQ(Content(gzip), kIndex);

  for (const char* refusing : {"", "identity", "gzip;q=0", "deflate, gzip; q=0.0"}) {
    Request request = Get("/site/index.html");
    request.accept_encoding = refusing;
    const Reply plain = Handle(request);
    EXPECT_EQ(plain.Header("Content-Encoding"), "") << refusing;
    EXPECT_EQ(plain.BodyText(), kIndex) << refusing;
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
  EXPECT_EQ(Content(Handle(Get("/site/notes.txt"))), "");
  EXPECT_EQ(Handle(Get("/site/missing.html")).status, 404);
  // The control entries are not files of the site.
  for (const char* control : {"/site/WebPrefs", "/site/Pages", "/site/def.avi"}) {
    EXPECT_EQ(Handle(Get(control)).status, 404) << control;
  }
}

TEST_F(RouterTest, ProtectedPageNeedsItsPassword) {
  Open(Site());
  const Reply locked = Handle(Get("/site/sub/Secret.html"));
  EXPECT_EQ(locked.status, 200);
  EXPECT_TRUE(Has(locked.BodyText(), "id=\"qv-password-form\""));
  EXPECT_TRUE(Has(locked.BodyText(), "id=\"qv-password\" type=\"password\" name=\"password\""));
  EXPECT_TRUE(Has(locked.BodyText(), "id=\"qv-unlock\" type=\"submit\""));
  EXPECT_FALSE(Has(locked.BodyText(), "id=\"qv-error\""));
  EXPECT_FALSE(Has(locked.BodyText(), "treasure"));
  EXPECT_EQ(locked.Header("Cache-Control"), "no-store");

  const Reply wrong = Handle(Post("/site/sub/Secret.html", "password=open+says+me"));
  EXPECT_TRUE(Has(wrong.BodyText(), "id=\"qv-error\""));
  EXPECT_FALSE(Has(wrong.BodyText(), "treasure"));
  EXPECT_EQ(wrong.Header("Cache-Control"), "no-store");

  const Reply right = Handle(Post("/site/sub/Secret.html", "password=open+sesame"));
  EXPECT_EQ(right.status, 303);
  EXPECT_EQ(right.Header("Location"), "/site/sub/Secret.html");
  const Reply page = Handle(Get("/site/sub/Secret.html"));
  EXPECT_EQ(page.BodyText(), kSecret);
  EXPECT_EQ(page.Header("Cache-Control"), "no-store");
  EXPECT_EQ(page.Header("Content-Type"), "text/html");
}

TEST_F(RouterTest, ProtectedPageIsLockedUnderEverySpelling) {
  Open(Site());
  const char* spellings[] = {
      "/site/sub/Secret.html",     "/site/SUB/SECRET.HTML",  "/site/sub%2FSecret.html",
      "/site/sub%5CSecret.html",   "/site/sub\\Secret.html", "/site/%73ub/Secret.html",
      "/site/sub/Secret.html?x=1",
  };
  for (const char* target : spellings) {
    const Reply reply = Handle(Get(target));
    EXPECT_TRUE(Has(reply.BodyText(), "qv-password-form")) << target;
    EXPECT_FALSE(Has(Content(reply), "treasure")) << target;
  }
  // Spellings that step around the name find nothing at all.
  for (const char* target : {"/site/./sub/Secret.html", "/site/sub//Secret.html",
                             "/site/img/../sub/Secret.html", "/site/%2e/sub/Secret.html"}) {
    EXPECT_EQ(Handle(Get(target)).status, 404) << target;
  }
  // Unlocked under one spelling, the page is open under the others too.
  Handle(Post("/site/SUB/secret.html", "password=open+sesame"));
  EXPECT_EQ(Handle(Get("/site/sub/Secret.html")).BodyText(), kSecret);
}

TEST_F(RouterTest, PasswordPassingOnlyTheCheckByteUnlocksNothing) {
  Open(Site());
  const SiteEntry* page = site_->Find(NameKey("sub/Secret.html"));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->Encrypted());
  // Wrong passwords until one passes the one-byte check (about 1 in 256).
  std::string lucky;
  for (int i = 0; i < 100000 && lucky.empty(); ++i) {
    const std::string candidate = "guess" + std::to_string(i);
    ZipCipher cipher(candidate);
    std::array<uint8_t, kEncryptionHeaderSize> header;
    std::copy_n(page->data.begin(), kEncryptionHeaderSize, header.begin());
    if (CheckEncryptionHeader(cipher, header,
                              EncryptionCheckByte(page->flags, page->crc, page->dos_date_time))) {
      lucky = candidate;
    }
  }
  ASSERT_FALSE(lucky.empty());
  EXPECT_EQ(UnlockedBytes(*page, lucky), std::nullopt);
  const Reply reply = Handle(Post("/site/sub/Secret.html", "password=" + lucky));
  EXPECT_TRUE(Has(reply.BodyText(), "id=\"qv-error\""));
  EXPECT_FALSE(Has(Handle(Get("/site/sub/Secret.html")).BodyText(), "treasure"));
  EXPECT_EQ(UnlockedBytes(*page, "open sesame"), kSecret);
}

TEST_F(RouterTest, LockedSiteServesNothingButThePasswordPage) {
  testing::TestSite site = Site();
  site.site_password = kSitePassword;
  site.webprefs.emplace_back("Days", "10");
  Open(site);
  for (const char* target : {"/", "/site/index.html", "/site/about.html", "/qv/animation.png",
                             "/qv/toolbar.js", "/site/missing.html", "/site/sub/Secret.html"}) {
    const Reply reply = Handle(Get(target));
    EXPECT_TRUE(Has(reply.BodyText(), "qv-password-form")) << target;
    EXPECT_TRUE(Has(reply.BodyText(), "This site is protected by a password.")) << target;
    EXPECT_FALSE(Has(reply.BodyText(), "Welcome")) << target;
    EXPECT_FALSE(Has(reply.BodyText(), "Test &lt;Site&gt;")) << target;
    EXPECT_EQ(reply.Header("Cache-Control"), "no-store");
  }
  // Nothing is recorded about the site before it is opened.
  EXPECT_FALSE(std::filesystem::exists(StateFile("1234567")));

  // A page's password does not open the site.
  EXPECT_TRUE(Has(Handle(Post("/", "password=open+sesame")).BodyText(), "id=\"qv-error\""));
  const Reply opened = Handle(Post("/site/about.html", "password=whole+site"));
  EXPECT_EQ(opened.status, 303);
  EXPECT_EQ(opened.Header("Location"), "/site/about.html");
  EXPECT_EQ(Content(Handle(Get("/site/about.html"))), kAbout);
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "Test &lt;Site&gt;"));
  EXPECT_TRUE(std::filesystem::exists(StateFile("1234567")));
  // Protected pages keep their own lock.
  EXPECT_TRUE(Has(Handle(Get("/site/sub/Secret.html")).BodyText(), "qv-password-form"));
}

TEST_F(RouterTest, ExpiryFollowsTheFirstRunRecorded) {
  struct Case {
    const char* what;
    std::optional<std::string> days;
    std::optional<std::string> recorded;  // the state file before the run
    bool expired;
  };
  const Case cases[] = {
      {"no Days, old record", std::nullopt, std::to_string(kNow - 1000 * kDay) + "\n", false},
      {"first run", "30", std::nullopt, false},
      {"one second short", "30", std::to_string(kNow - 30 * kDay + 1) + "\n", false},
      {"exactly the days", "30", std::to_string(kNow - 30 * kDay) + "\n", true},
      {"long ago", "30", std::to_string(kNow - 400 * kDay) + "\n", true},
      {"no line end", "30", std::to_string(kNow - 400 * kDay), true},
      {"zero days", "0", std::nullopt, true},
      {"bad Days counts as 30", "soon", std::to_string(kNow - 31 * kDay) + "\n", true},
      {"bad Days, within 30", "soon", std::to_string(kNow - 29 * kDay) + "\n", false},
      {"unreadable record", "30", "yesterday\n", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / "state");
    if (c.recorded) {
      std::filesystem::create_directories(dir_ / "state");
      std::ofstream(StateFile("1234567")) << *c.recorded;
    }
    testing::TestSite site = Site();
    if (c.days) site.webprefs.emplace_back("Days", *c.days);
    Open(site);
    const Reply home = Handle(Get("/"));
    EXPECT_EQ(Has(home.BodyText(), "id=\"qv-expired\""), c.expired) << c.what;
    EXPECT_EQ(Has(home.BodyText(), "id=\"qv-site\""), !c.expired) << c.what;
    const Reply file = Handle(Get("/site/index.html"));
    EXPECT_EQ(Content(file) == kIndex, !c.expired) << c.what;
    if (c.expired) {
      EXPECT_EQ(file.status, 403) << c.what;
    }
  }
}

TEST_F(RouterTest, FirstRunIsRecordedOnce) {
  testing::TestSite site = Site();
  site.webprefs.emplace_back("Days", "2");
  Open(site);
  std::ifstream first(StateFile("1234567"));
  std::stringstream text;
  text << first.rdbuf();
  EXPECT_EQ(text.str(), std::to_string(kNow) + "\n");
  // Later runs keep the first time: two days on, the site has expired.
  now_ = kNow + 2 * kDay;
  Open(site);
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "qv-expired"));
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
    EXPECT_EQ(Has(page, std::string("id=\"") + element.id + "\""), element.present) << element.id;
  }
  EXPECT_TRUE(Has(page, "<span id=\"qv-title\">Test &lt;Site&gt;</span>"));
  EXPECT_FALSE(Has(page, "<Site>"));
  EXPECT_TRUE(Has(page, "<iframe id=\"qv-site\" name=\"qv-site\" src=\"/site/index.html\">"));
  // The script learns which actions it may offer; the menu is not among them.
  EXPECT_TRUE(Has(page, "data-allow=\"home find source\""));

  const Reply script = Handle(Get("/qv/toolbar.js"));
  EXPECT_EQ(script.Header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_TRUE(Has(script.BodyText(), "/qv/heartbeat"));
  EXPECT_EQ(Handle(Get("/qv/animation.png")).Header("Content-Type"), "image/png");
}

TEST_F(RouterTest, UnreadableAnimationIsLeftOut) {
  WriteFile("broken.avi", "RIFF....AVI not really");
  testing::TestSite site = Site();
  site.avi = dir_ / "broken.avi";
  Open(site);
  EXPECT_FALSE(Has(Handle(Get("/")).BodyText(), "id=\"qv-animation\""));
  EXPECT_EQ(Handle(Get("/qv/animation.png")).status, 404);
  EXPECT_EQ(Content(Handle(Get("/site/index.html"))), kIndex);
}

TEST_F(RouterTest, StartPageWithSpacesAndBackslashes) {
  WriteFile("site/Start Here/first page.html", "<p>first</p>");
  testing::TestSite site = Site();
  site.webprefs[2] = {"StartPage", "Start Here\\first page.html"};
  Open(site);
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "src=\"/site/Start%20Here/first%20page.html\""));
  EXPECT_EQ(Content(Handle(Get("/site/Start%20Here/first%20page.html"))), "<p>first</p>");
}

}  // namespace
}  // namespace quorvex::viewer
