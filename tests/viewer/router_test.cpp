// The viewer's rules for requests: access, locks, expiry and serving, on
// compiled sites made by the fixture.
#include "viewer/router.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "archive/base64.h"
#include "archive/zip_crypt.h"
#include "tests/support/environment_override.h"
#include "tests/support/file_bytes.h"
#include "tests/viewer/viewer_test_site.h"
#include "tests/viewer/zlib_check.h"
#include "viewer/default_icon.h"
#include "viewer/entry_data.h"
#include "viewer/favourites.h"
#include "viewer/name_lookup.h"
#include "viewer/outside_addresses.h"
#include "viewer/page_templates.h"
#include "viewer/window_watch.h"

namespace quorvex::viewer {
namespace {

constexpr int kPort = 8080;
constexpr const char* kHost = "127.0.0.1:8080";
const std::string kToken(64, 'a');
const std::string kSessionSecret(64, 'c');  // made at the token's first use
const std::string kCookie = "qv-8080=" + kSessionSecret;
constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86400;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class RouterTest : public testing::ViewerSiteTest {
 protected:
  // Builds the site, loads it into a new router and opens the session with
  // the token.
  void Open(const testing::TestSite& site) { Load(Build(site)); }
  void Load(const std::string& program) {
    LoadWithoutSession(program);
    Request start = Get("/?token=" + kToken);
    start.cookie.clear();
    ASSERT_EQ(Handle(start).status, 303);
  }
  void OpenWithoutSession(const testing::TestSite& site) { LoadWithoutSession(Build(site)); }
  void LoadWithoutSession(const std::string& program) {
    router_.reset();
    program_ = program;
    site_ = std::make_unique<SiteArchive>(program_);
    ExpiryFacts expiry{(dir_ / "state").string(), [this] { return now_; },
                       [this](const std::string& problem) { warnings_ += problem; }};
    router_ = std::make_unique<Router>(
        *site_, AccessGate(kToken, "127.0.0.1", kPort, [] { return kSessionSecret; }), nullptr,
        expiry, [this] { return clock_; },
        [this](const std::string& opener, const std::vector<std::string>& arguments) {
          std::vector<std::string> run = {opener};
          run.insert(run.end(), arguments.begin(), arguments.end());
          launched_.push_back(run);
          return launch_works_;
        });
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
    request.origin_fields = 1;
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
  std::chrono::steady_clock::time_point clock_{std::chrono::hours(1)};
  std::string warnings_;
  // Every program the router started, with its arguments.
  std::vector<std::vector<std::string>> launched_;
  bool launch_works_ = true;
  std::string program_;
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
    Request request = Get(c.target);
    request.host = c.host;
    request.cookie = c.cookie;
    const Reply reply = Handle(request);
    EXPECT_EQ(reply.status, c.status) << c.what;
    EXPECT_EQ(reply.close, c.status == 403) << c.what;
    if (c.status != 200) {
      EXPECT_EQ(reply.BodySize(), 0u) << c.what;
    }
  }
}

TEST_F(RouterTest, TokenWorksOnceAndOnlyOpensTheSession) {
  OpenWithoutSession(Site());
  // Before the token is used there is no session: no cookie admits.
  for (const std::string& cookie : {kCookie, "qv-8080=" + kToken, std::string("qv-8080=")}) {
    Request request = Get("/");
    request.cookie = cookie;
    EXPECT_EQ(Handle(request).status, 403) << cookie;
  }
  Request start = Get("/?token=" + kToken);
  start.cookie.clear();
  const Reply first = Handle(start);
  EXPECT_EQ(first.status, 303);
  EXPECT_EQ(first.Header("Set-Cookie"), kCookie + "; Path=/; HttpOnly; SameSite=Strict");
  const Reply second = Handle(start);
  EXPECT_EQ(second.status, 403);
  EXPECT_EQ(second.Header("Set-Cookie"), "");
  EXPECT_EQ(Handle(Get("/")).status, 200);
}

TEST_F(RouterTest, TokenSetsTheCookieAndIsDroppedFromTheAddress) {
  const struct {
    std::string target;
    std::string location;
  } cases[] = {
      {"/?token=" + kToken, "/"},
      {"/site/about.html?a=1&token=" + kToken + "&b=2", "/site/about.html?a=1&b=2"},
      {"/site/about.html?token=" + kToken, "/site/about.html"},
  };
  for (const auto& c : cases) {
    OpenWithoutSession(Site());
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
  const struct {
    const char* what;
    std::string origin;
    size_t fields;
  } foreign[] = {
      {"another site", "http://attacker.example", 1},
      {"an opaque origin", "null", 1},
      // The server passes a repeated header on as absent, with its count.
      {"two Origin headers", "", 2},
  };
  for (const auto& c : foreign) {
    Request request = Post("/site/sub/Secret.html", "password=open+sesame");
    request.origin = c.origin;
    request.origin_fields = c.fields;
    const Reply reply = Handle(request);
    EXPECT_EQ(reply.status, 403) << c.what;
    EXPECT_TRUE(reply.close) << c.what;
  }
  // The page stays locked.
  EXPECT_FALSE(Has(Handle(Get("/site/sub/Secret.html")).BodyText(), "treasure"));
  // A form from the viewer's own page, or from a browser that sends no
  // Origin, is taken.
  EXPECT_EQ(Handle(Post("/site/sub/Secret.html", "password=open+sesame")).status, 303);
  Request none = Post("/site/about.html", "");
  none.origin.clear();
  none.origin_fields = 0;
  EXPECT_EQ(Handle(none).status, 303);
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

  const std::string refused = testing::RefusedPasswords(program_, "sub\\Secret.html", 1)[0];
  const Reply wrong = Handle(Post("/site/sub/Secret.html", "password=" + refused));
  EXPECT_TRUE(Has(wrong.BodyText(), "id=\"qv-error\""));
  EXPECT_FALSE(Has(wrong.BodyText(), "treasure"));
  EXPECT_EQ(wrong.Header("Cache-Control"), "no-store");

  const Reply right = Handle(Post("/site/sub/Secret.html", "password=open+sesame"));
  EXPECT_EQ(right.status, 303);
  EXPECT_EQ(right.Header("Location"), "/site/sub/Secret.html");
  const Reply page = Handle(Get("/site/sub/Secret.html"));
  EXPECT_EQ(Content(page), kSecret);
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
  EXPECT_EQ(Content(Handle(Get("/site/sub/Secret.html"))), kSecret);
}

// A wrong password that passes the encryption header's check byte of
// `entry` (about 1 in 256 do).
std::string LuckyPassword(const SiteEntry& entry) {
  for (int i = 0; i < 100000; ++i) {
    const std::string candidate = "guess" + std::to_string(i);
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
  EXPECT_EQ(UnlockedBytes(*page, EntryKey(*page, lucky)), std::nullopt);
  // Nothing tells such a password from damaged data: the page says it is
  // damaged, and stays locked.
  const Reply reply = Handle(Post("/site/sub/Secret.html", "password=" + lucky));
  EXPECT_EQ(reply.status, 500);
  EXPECT_FALSE(Has(reply.BodyText(), "treasure"));
  EXPECT_TRUE(Has(Handle(Get("/site/sub/Secret.html")).BodyText(), "qv-password-form"));
  EXPECT_EQ(UnlockedBytes(*page, EntryKey(*page, "open sesame")), kSecret);
}

TEST_F(RouterTest, SitePasswordPassingOnlyOneCheckByteIsWrong) {
  testing::TestSite site = Site();
  site.site_password = kSitePassword;
  site.cipher = EntryCipher::kTraditional;
  Open(site);
  const std::string lucky = LuckyPassword(site_->WebPrefs());
  ASSERT_FALSE(lucky.empty());
  // The site's other files refuse it: a wrong password, not a damaged site.
  const Reply reply = Handle(Post("/", "password=" + lucky));
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(Has(reply.BodyText(), "id=\"qv-error\""));
  EXPECT_TRUE(Has(Handle(Get("/site/index.html")).BodyText(), "qv-password-form"));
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
      {"/site/index.html", kIndex},
      {"/site/about.html", kAbout},
      {"/site/img/logo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x')},
      {"/site/notes.txt", ""},
  };
  for (const auto& f : files) {
    EXPECT_TRUE(site_->Find(*RequestKey(f.target + 6))->Encrypted()) << f.target;
    EXPECT_TRUE(Has(Handle(Get(f.target)).BodyText(), "qv-password-form")) << f.target;
  }
  ASSERT_EQ(Handle(Post("/", "password=whole+site")).status, 303);
  for (const auto& f : files) {
    for (const char* encoding : {"gzip", ""}) {
      Request request = Get(f.target);
      request.accept_encoding = encoding;
      const Reply reply = Handle(request);
      EXPECT_EQ(reply.status, 200) << f.target;
      EXPECT_EQ(Content(reply), f.file) << f.target << " " << encoding;
      EXPECT_EQ(reply.Header("Cache-Control"), "no-store") << f.target;
    }
  }
  // A protected page still needs its own password after the site's.
  const std::string secret = "/site/sub/Secret.html";
  EXPECT_TRUE(Has(Handle(Get(secret)).BodyText(), "This page is protected by a password."));
  EXPECT_TRUE(Has(Handle(Post(secret, "password=whole+site")).BodyText(), "id=\"qv-error\""));
  ASSERT_EQ(Handle(Post(secret, "password=open+sesame")).status, 303);
  const Reply page = Handle(Get(secret));
  EXPECT_EQ(Content(page), kSecret);
  EXPECT_EQ(page.Header("Cache-Control"), "no-store");
}

TEST_P(RouterCipherTest, DamagedEncryptedEntryIsReportedAsDamaged) {
  struct Case {
    const char* what;
    std::string site_password;
    std::string entry;  // stored name of the entry damaged
    std::string target;
    std::string password;
    const char* says;
  };
  const Case cases[] = {
      {"protected page", "", "sub\\Secret.html", "/site/sub/Secret.html", "open+sesame",
       "Damaged page"},
      {"settings of a whole-site password", kSitePassword, "WebPrefs", "/", "whole+site",
       "Damaged site"},
  };
  for (const Case& c : cases) {
    testing::TestSite site = Site();
    site.site_password = c.site_password;
    site.cipher = GetParam();
    const std::string program = Build(site);
    // The last byte of the entry's data (of the AES code): past the
    // encryption header, so the password still passes its check.
    const testing::DataSpan data = testing::EntryDataSpan(program, c.entry);
    std::vector<uint8_t> bytes = testing::ReadFileBytes(program);
    bytes[data.offset + data.size - 1] ^= 0x55;
    testing::WriteFileBytes(program, bytes);
    Load(program);

    const Reply reply = Handle(Post(c.target, "password=" + c.password));
    EXPECT_EQ(reply.status, 500) << c.what;
    EXPECT_TRUE(Has(reply.BodyText(), c.says)) << c.what;
    EXPECT_FALSE(Has(reply.BodyText(), "id=\"qv-error\"")) << c.what;
    EXPECT_FALSE(Has(Content(Handle(Get(c.target))), "treasure")) << c.what;
  }
}

TEST_F(RouterTest, WrongPasswordsMakeTheNextAttemptsWaitLongerAndLonger) {
  using std::chrono::seconds;
  struct Case {
    const char* what;
    std::string site_password;
    std::string entry;  // stored name of the entry the password opens
    std::string target;
    std::string right;
  };
  const Case cases[] = {
      {"whole site", kSitePassword, "WebPrefs", "/", "whole+site"},
      {"protected page", "", "sub\\Secret.html", "/site/sub/Secret.html", "open+sesame"},
  };
  for (const Case& c : cases) {
    testing::TestSite site = Site();
    site.site_password = c.site_password;
    Open(site);
    const std::vector<std::string> wrong = testing::RefusedPasswords(program_, c.entry, 12);
    size_t next_wrong = 0;
    const auto try_password = [&](const std::string& password) {
      return Handle(Post(c.target, "password=" + password));
    };
    const auto locked = [&] { return Has(Handle(Get(c.target)).BodyText(), "qv-password-form"); };
    // The first failures are answered at once.
    for (int i = 0; i < 3; ++i) {
      const Reply reply = try_password(wrong[next_wrong++]);
      EXPECT_EQ(reply.status, 200) << c.what;
      EXPECT_TRUE(Has(reply.BodyText(), "That password is not right.")) << c.what;
    }
    // Then even the right password is not checked while the wait lasts.
    Reply waiting = try_password(c.right);
    EXPECT_EQ(waiting.status, 429) << c.what;
    EXPECT_EQ(waiting.Header("Retry-After"), "1") << c.what;
    EXPECT_TRUE(Has(waiting.BodyText(), "Please wait 1 second, then try again.")) << c.what;
    EXPECT_TRUE(Has(waiting.BodyText(), "qv-password-form")) << c.what;
    EXPECT_EQ(waiting.Header("Cache-Control"), "no-store") << c.what;
    EXPECT_TRUE(locked()) << c.what;
    // Each further failure doubles the wait, up to half a minute; attempts
    // during a wait do not make it longer.
    for (const int expected : {2, 4, 8, 16, 30, 30}) {
      clock_ += seconds(1);  // the rest of the wait before
      EXPECT_EQ(try_password(wrong[next_wrong++]).status, 200) << c.what << " " << expected;
      waiting = try_password(wrong[next_wrong]);
      EXPECT_EQ(waiting.Header("Retry-After"), std::to_string(expected)) << c.what;
      clock_ += seconds(expected - 1);
      EXPECT_EQ(try_password(c.right).Header("Retry-After"), "1") << c.what;
    }
    // Once the wait is over the right password opens the lock.
    clock_ += seconds(1);
    EXPECT_EQ(try_password(c.right).status, 303) << c.what;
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
  EXPECT_TRUE(Has(page,
                  "<iframe id=\"qv-site\" name=\"qv-site\" title=\"Test &lt;Site&gt;\" "
                  "src=\"/site/index.html\">"));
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

// A site with link buttons: two pages of the site and three addresses.
testing::TestSite LinkedSite(testing::TestSite site) {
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
  EXPECT_EQ(Content(Handle(Get("/site/index.html"))), kIndex);
  const Reply icon = Handle(Get("/qv/icon"));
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
    Request request = Post("/qv/open", body);
    request.origin = origin;
    request.cookie = cookie;
    return request;
  };
  Request two_origins = post("link=2", "");
  two_origins.origin_fields = 2;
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
  const std::string longest = "https://example.org/" + std::string(kMostAddressBytes - 20, 'a');
  struct Case {
    const char* what;
    std::string url;  // percent-encoded as the form sends it
    int status;
    std::string opened;
  };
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
  EXPECT_EQ(Handle(Get("/qv/favourites")).BodyText(), "[]");
  EXPECT_EQ(Handle(Get("/qv/favourites")).Header("Content-Type"), "application/json");

  const Reply added = change("action=add&path=%2Fsite%2Fabout.html&title=About+%3Cus%3E");
  EXPECT_EQ(added.status, 200);
  EXPECT_EQ(added.BodyText(),
            "[{\"path\":\"/site/about.html\",\"title\":\"About \\u003cus\\u003e\"}]");
  EXPECT_EQ(change("action=add&path=%2Fsite%2Findex.html%3Fx%3D1&title=Home").status, 200);

  struct Case {
    const char* what;
    std::string body;
    int status;
  };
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
  EXPECT_EQ(Handle(Get("/qv/favourites")).BodyText(), both);
  // Another run of the same site finds them in the state directory.
  Open(site);
  EXPECT_EQ(Handle(Get("/qv/favourites")).BodyText(), both);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "state" / "favourites-1234567"));
  const Reply removed = change("action=remove&path=%2Fsite%2Fabout.html");
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.BodyText(), "[{\"path\":\"/site/index.html?x=1\",\"title\":\"Home\"}]");

  // Another site (another ID) has its own list.
  testing::TestSite other = Site("other.run");
  other.webprefs[0] = {"ID", "7654321"};
  other.webprefs.push_back({"AllowFavorites", "1"});
  Open(other);
  EXPECT_EQ(Handle(Get("/qv/favourites")).BodyText(), "[]");

  // A list that cannot be saved is told to the page.
  std::filesystem::remove(dir_ / "state" / "favourites-7654321");
  std::filesystem::create_directories(dir_ / "state" / "favourites-7654321");
  EXPECT_EQ(change("action=add&path=%2Fsite%2Fabout.html&title=x").status, 500);

  // Without AllowFavorites the route is not there.
  Open(Site("no-favourites.run"));
  EXPECT_EQ(Handle(Get("/qv/favourites")).status, 404);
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
    testing::EnvironmentOverride zone("TZ", c.zone);
    tzset();
    std::filesystem::remove_all(dir_ / "state");
    testing::TestSite site = Site();
    site.webprefs.emplace_back("Days", c.first_run_ago ? "30" : "7");
    if (c.first_run_ago) {
      std::filesystem::create_directories(dir_ / "state");
      std::ofstream(StateFile("1234567")) << kNow - *c.first_run_ago << "\n";
    }
    Open(site);
    EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "data-notice=\"" + c.notice + "\"")) << c.what;
  }
  tzset();
  // A site without Days never warns.
  std::filesystem::remove_all(dir_ / "state");
  Open(Site());
  EXPECT_TRUE(Has(Handle(Get("/")).BodyText(), "data-notice=\"\""));
}

TEST_F(RouterTest, PagesUseTheSitesIconOrTheDefaultOne) {
  const std::string icon_file = std::string("\0\0\1\0\1\0", 6) + std::string(100, 'i');
  struct Case {
    const char* what;
    std::string value;  // of the key Icon; none when empty
    std::string type;
    std::string body;
  };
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
  EXPECT_EQ(Handle(Get("/qv/icon")).BodyText(), icon_file);
  // The icon, like everything, needs the session.
  Request stranger = Get("/qv/icon");
  stranger.cookie.clear();
  EXPECT_EQ(Handle(stranger).status, 403);
}

TEST_F(RouterTest, OwnPagesNameTheSiteThePageAndTheWayOn) {
  testing::TestSite site = Site();
  Open(site);
  // A page lock names the site (its title escaped) and the page.
  const std::string locked = Handle(Get("/site/sub/Secret.html")).BodyText();
  EXPECT_TRUE(Has(locked, "<h1>Test &lt;Site&gt;</h1>")) << locked;
  EXPECT_TRUE(Has(locked, ">sub/Secret.html</span>")) << locked;
  EXPECT_TRUE(Has(locked, "<script src=\"/qv/password.js\"></script>"));
  EXPECT_TRUE(Has(locked, "autocomplete=\"off\""));
  EXPECT_FALSE(Has(locked, "current-password"));
  // So does the page again after a wrong password.
  const std::string refused = Handle(Post("/site/sub/Secret.html", "password=nope")).BodyText();
  EXPECT_TRUE(Has(refused, ">sub/Secret.html</span>")) << refused;
  EXPECT_TRUE(Has(refused, "id=\"qv-error\""));

  // A missing page is named as asked for, decoded and escaped, with the way
  // to the start page; a name outside the site is not named.
  struct Case {
    const char* target;
    std::string says;
  };
  const Case cases[] = {
      {"/site/trips/x.html",
       "There is no page <span class=\"qv-page\">&#39;trips/x.html&#39;</span>"},
      {"/site/trips/two%20words.html", "&#39;trips/two words.html&#39;"},
      {"/site/%3Cb%3E.html", "&#39;&lt;b&gt;.html&#39;"},
      {"/qv/nothing", "This site has no such page."},
  };
  for (const Case& c : cases) {
    const Reply reply = Handle(Get(c.target));
    EXPECT_EQ(reply.status, 404) << c.target;
    EXPECT_TRUE(Has(reply.BodyText(), c.says)) << c.target << ": " << reply.BodyText();
    EXPECT_TRUE(Has(reply.BodyText(), "<a id=\"qv-start\" href=\"/\" target=\"_top\">"))
        << c.target;
  }
}

TEST_F(RouterTest, ExpiredPageSaysWhenAndWhomToAsk) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(LongDate(1764720000), "3 December 2025");
  EXPECT_EQ(LongDate(1767225599), "31 December 2025");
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
    std::ofstream(StateFile("1234567")) << *c.recorded;
    testing::TestSite site = Site();
    site.webprefs.emplace_back("Days", "30");
    if (c.contact) site.webprefs.emplace_back("ExpiryContact", *c.contact);
    Open(site);
    for (const char* target : {"/", "/site/index.html"}) {
      const std::string page = Handle(Get(target)).BodyText();
      EXPECT_TRUE(Has(page, c.says)) << c.what << ": " << page;
      EXPECT_EQ(Has(page, "id=\"qv-contact\""), c.contact.has_value()) << c.what;
      EXPECT_TRUE(Has(page, "<script src=\"/qv/heartbeat.js\"></script>")) << c.what;
    }
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(RouterTest, WindowsReportWhileLockedOrExpired) {
  testing::TestSite locked = Site("locked.run");
  locked.site_password = kSitePassword;
  std::filesystem::create_directories(dir_ / "state");
  std::ofstream(StateFile("1234567")) << kNow - 100 * kDay << "\n";
  testing::TestSite expired = Site("expired.run");
  expired.webprefs.emplace_back("Days", "30");
  for (const testing::TestSite& site : {locked, expired}) {
    const std::string program = Build(site);
    SiteArchive archive(program);
    WindowWatch windows;
    Router router(archive, AccessGate(kToken, "127.0.0.1", kPort, [] { return kSessionSecret; }),
                  &windows, ExpiryFacts{(dir_ / "state").string(), [] { return kNow; }, nullptr});
    Request start = Get("/?token=" + kToken);
    start.cookie.clear();
    ASSERT_EQ(router.Handle(start).status, 303);
    const std::string home = router.Handle(Get("/")).BodyText();
    EXPECT_TRUE(Has(home, "qv-password-form") || Has(home, "qv-expired")) << program;
    EXPECT_TRUE(Has(home, "<script src=\"/qv/heartbeat.js\"></script>")) << program;
    for (const char* script : {"/qv/heartbeat.js", "/qv/password.js"}) {
      const Reply reply = router.Handle(Get(script));
      EXPECT_EQ(reply.status, 200) << program << script;
      EXPECT_EQ(reply.Header("Content-Type"), "text/javascript; charset=utf-8") << script;
    }
    EXPECT_TRUE(Has(router.Handle(Get("/qv/heartbeat.js")).BodyText(), "/qv/heartbeat?w="));
    EXPECT_FALSE(windows.SeenAny());
    EXPECT_EQ(router.Handle(Post("/qv/heartbeat?w=0a1b", "")).status, 204) << program;
    EXPECT_TRUE(windows.SeenAny()) << program;
    EXPECT_EQ(router.Handle(Post("/qv/closed?w=0a1b", "")).status, 204) << program;
    EXPECT_TRUE(windows.AllGone(WindowWatch::Clock::now() + WindowWatch::kGrace));
    // Reports still need the session.
    Request stranger = Post("/qv/heartbeat?w=0a1b", "");
    stranger.cookie.clear();
    EXPECT_EQ(router.Handle(stranger).status, 403);
  }
}

}  // namespace
}  // namespace quorvex::viewer
