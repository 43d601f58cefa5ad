// The real quorvex-viewer on compiled sites, spoken to over HTTP: its command
// line, its refusals, and attacks on its secret, its paths and its passwords.
#include "tests/viewer/viewer_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "archive/byte_order.h"
#include "platform/file_system.h"
#include "tests/support/file_bytes.h"
#include "tests/support/resign.h"
#include "tests/viewer/viewer_test_site.h"
#include "tests/viewer/zlib_check.h"

namespace quorvex::testing {
namespace {

const std::string kViewer = QUORVEX_VIEWER_PATH;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ViewerProcessTest : public ViewerSiteTest {
 protected:
  // Runs a command to its end with the output in files.
  Outcome Run(const std::string& command) {
    const std::string out = (dir_ / "out").string();
    const std::string err = (dir_ / "err").string();
    // A viewer that wrongly starts serving is stopped rather than waited for.
    const int status =
        std::system(("timeout 60 " + command + " >" + out + " 2>" + err + " </dev/null").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
  }

  // Builds the site behind the real viewer, starts it with --no-browser and,
  // with `open_session`, uses the start token once to get the session's
  // cookie.
  void Start(TestSite site, bool open_session = true) {
    site.viewer = kViewer;
    Launch(Build(site), open_session);
  }

  // Starts `program` with --no-browser as Start does; with `open_session`
  // the session also reads the UI's first page (the site's port, the action
  // key).
  void Launch(const std::string& program, bool open_session = true) {
    program_ = program;
    viewer_ = std::make_unique<ViewerProcess>(
        program_, std::vector<std::string>{"--no-browser"},
        std::vector<std::string>{"XDG_STATE_HOME=" + (dir_ / "state").string()});
    url_ = viewer_->ReadLine();
    const std::optional<StartUrl> start = ParseStartUrl(url_);
    ASSERT_TRUE(start.has_value()) << url_;
    address_ = start->address;
    port_ = start->port;
    token_ = start->token;
    host_ = address_ + ":" + std::to_string(port_);
    session_ = ViewerSession();
    session_.address = address_;
    session_.ui_port = port_;
    if (!open_session) return;
    cookie_ = SessionCookie(UseToken());
    session_.cookie = cookie_;
    session_.ReadUi();
  }

  // Writes the site as a data file, the archive alone, at `program` with
  // ".dat" appended, and the real viewer with nothing behind it at `program`
  // (unless `program` exists): what a compile with a separate data file
  // writes.
  void BuildWithDataFile(TestSite site, const std::filesystem::path& program) {
    std::filesystem::create_directories(program.parent_path());
    WriteFile("nothing", "");
    site.viewer = dir_ / "nothing";
    site.out = program.string() + ".dat";
    BuildTestSite(site);
    std::filesystem::permissions(
        site.out, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::copy_file(kViewer, program, std::filesystem::copy_options::skip_existing);
  }

  HttpResponse UseToken() {
    return Exchange(
        address_, port_,
        "GET /?token=" + token_ + " HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: close\r\n\r\n");
  }
  // NAME=VALUE of a Set-Cookie header.
  static std::string SessionCookie(const HttpResponse& start) {
    const std::string set_cookie = start.Header("set-cookie");
    return set_cookie.substr(0, set_cookie.find(';'));
  }

  std::string Request(const std::string& method, const std::string& target,
                      const std::string& extra = "", const std::string& body = "") const {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\n";
    request += "Cookie: " + cookie_ + "\r\n" + extra;
    if (!body.empty() || method == "POST") {
      request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n";
    }
    return request + "Connection: close\r\n\r\n" + body;
  }
  HttpResponse Get(const std::string& target, const std::string& extra = "") {
    return Exchange(address_, port_, Request("GET", target, extra));
  }
  // The site's file `target` (under /site/), from the site's port.
  HttpResponse GetSite(const std::string& target, const std::string& extra = "") const {
    return session_.GetSite(target, extra);
  }
  // The whole site's password, given on its password page.
  HttpResponse PostSitePassword(const std::string& password) const {
    return session_.PostUi("/", "password=" + password);
  }
  // A wrong whole-site password, given as the browser gives it: every
  // attempt is answered by a redirect to the page it came from, which then
  // shows what came of it, once. Returns that page.
  HttpResponse SiteAttempt(const std::string& password) const {
    const HttpResponse posted = PostSitePassword(password);
    EXPECT_EQ(posted.status, 303) << posted.body;
    EXPECT_EQ(posted.Header("location"), "/");
    return session_.Get(session_.ui_port, "/");
  }
  // Unlocks the protected page `path` with `password` (form-encoded) and
  // shows it from its own port, where the site's port now leads.
  HttpResponse UnlockAndShow(const std::string& path, const std::string& password) {
    const HttpResponse unlocked = session_.Unlock(path, password);
    EXPECT_EQ(unlocked.status, 200) << path << ": " << unlocked.body;
    const int page_port = session_.PortOf(unlocked.body);
    EXPECT_NE(page_port, 0) << unlocked.body;
    EXPECT_NE(page_port, session_.site_port);
    EXPECT_NE(page_port, session_.ui_port);
    EXPECT_EQ(unlocked.body, session_.Origin(page_port) + path);
    const HttpResponse moved = GetSite(path);
    EXPECT_EQ(moved.status, 303) << path;
    EXPECT_EQ(moved.Header("location"), unlocked.body) << path;
    HttpResponse shown = session_.Follow(unlocked.body);
    EXPECT_EQ(shown.status, 200) << path;
    // Decrypted bytes are never kept by the browser.
    EXPECT_EQ(shown.Header("cache-control"), "no-store") << path;
    return shown;
  }

  // The site's port while the whole site is locked, when no page of the UI
  // names it: the viewer's other port.
  int LockedSitePort() const {
    std::vector<int> ports = ListeningPorts(address_);
    std::erase(ports, port_);
    EXPECT_EQ(ports.size(), 1u) << "the viewer listens on more than its UI's and site's ports";
    return ports.empty() ? 0 : ports.front();
  }

  // The stand-in the site's port shows for a protected page still locked.
  static bool IsStandIn(const HttpResponse& response) {
    return response.status == 200 &&
           response.body.find("<main id=\"qv-locked\">") != std::string::npos;
  }

  std::unique_ptr<ViewerProcess> viewer_;
  std::string program_, url_, address_, token_, host_, cookie_;
  int port_ = 0;  // the UI's
  ViewerSession session_;
};

TEST_F(ViewerProcessTest, HelpVersionAndUsageErrors) {
  const Outcome version = Run(kViewer + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("quorvex-viewer \\d+\\.\\d+\\.\\d+\n")))
      << version.out;
  const Outcome help = Run(kViewer + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: quorvex-viewer", 0), 0u);
  EXPECT_NE(help.out.find("--no-browser"), std::string::npos);
  EXPECT_NE(help.out.find("--window-wait"), std::string::npos);
  for (const char* bad :
       {" --bogus", " --port", " --port 0", " --port 70000", " --port x", " --window-wait",
        " --window-wait 0", " --window-wait=3601", " --window-wait soon"}) {
    const Outcome usage = Run(kViewer + bad);
    EXPECT_EQ(usage.status, 2) << bad;
    EXPECT_EQ(usage.out, "") << bad;
    EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 1) << usage.err;
  }
}

TEST_F(ViewerProcessTest, ProgramWithoutOrWithDamagedSiteFailsOnOneLine) {
  TestSite site = Site();
  site.viewer = kViewer;
  const std::string program = Build(site);
  std::vector<uint8_t> bytes = ReadFileBytes(program);
  const std::vector<uint8_t> viewer = ReadFileBytes(kViewer);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 40);
  // The first central header's local header offset points elsewhere.
  std::vector<uint8_t> bad_directory = bytes;
  const size_t end_record = bytes.size() - 22;
  const size_t central = bytes[end_record + 16] | bytes[end_record + 17] << 8 |
                         bytes[end_record + 18] << 16 | size_t{bytes[end_record + 19]} << 24;
  bad_directory[central + 42] ^= 0x01;
  std::vector<uint8_t> bad_settings = bytes;
  bad_settings[viewer.size() + 40] ^= 0xFF;  // "WebPrefs"' data follows the program
  const Case cases[] = {
      {"the viewer alone", viewer, "holds no site"},
      {"archive cut short", cut, ""},
      {"damaged directory", bad_directory, "is damaged"},
      {"damaged settings", bad_settings, "is damaged"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = dir_ / "broken";
    std::filesystem::remove(path);
    WriteFileBytes(path, c.bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    const Outcome outcome = Run(path.string() + " --no-browser");
    EXPECT_NE(outcome.status, 0) << c.what;
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
        << c.what << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind("quorvex-viewer: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.what << ": " << outcome.err;
  }
}

TEST_F(ViewerProcessTest, ProgramWithoutSiteServesItsDataFile) {
  const std::filesystem::path program = dir_ / "app" / "harbour-lane";
  BuildWithDataFile(Site(), program);
  ASSERT_EQ(ReadFileBytes(program), ReadFileBytes(kViewer));
  // The data file is found beside the program itself, not beside a link to it.
  std::filesystem::create_directories(dir_ / "links");
  std::filesystem::create_symlink(program, dir_ / "links" / "harbour-lane");
  for (const std::filesystem::path& started : {program, dir_ / "links" / "harbour-lane"}) {
    SCOPED_TRACE(started.string());
    Launch(started.string());
    EXPECT_EQ(GetSite("/site/index.html").body, Tagged(kIndex));
    EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
    EXPECT_EQ(UnlockAndShow("/site/sub/Secret.html", "open+sesame").body, Tagged(kSecret));
    EXPECT_EQ(WEXITSTATUS(viewer_->Stop()), 0);
  }
}

TEST_F(ViewerProcessTest, NewDataFileUpdatesTheSite) {
  const std::filesystem::path program = dir_ / "app" / "site";
  BuildWithDataFile(Site(), program);
  Launch(program.string());
  EXPECT_EQ(GetSite("/site/index.html").body, Tagged(kIndex));
  EXPECT_EQ(GetSite("/site/news.html").status, 404);
  viewer_.reset();

  // The next edition of the site: a page changed, one added, the protected
  // page with a new password. Only the data file is supplied again.
  const std::vector<uint8_t> viewer = ReadFileBytes(program);
  WriteFile("site/index.html", "<html><body>Second edition</body></html>");
  WriteFile("site/news.html", "<html><body>News</body></html>");
  TestSite next = Site();
  next.protect = {{"sub/Secret.html", "new password"}};
  BuildWithDataFile(next, program);
  ASSERT_EQ(ReadFileBytes(program), viewer);
  Launch(program.string());
  EXPECT_EQ(GetSite("/site/index.html").body, Tagged("<html><body>Second edition</body></html>"));
  EXPECT_EQ(GetSite("/site/news.html").body, Tagged("<html><body>News</body></html>"));
  const HttpResponse old_password = session_.Unlock("/site/sub/Secret.html", "open+sesame");
  // (A wrong password may pass the check of the entry's header, and then
  // counts as damaged data: either way the page stays locked.)
  EXPECT_NE(old_password.status, 200);
  EXPECT_EQ(old_password.body.find("treasure"), std::string::npos);
  EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
  EXPECT_EQ(UnlockAndShow("/site/sub/Secret.html", "new+password").body, Tagged(kSecret));
}

TEST_F(ViewerProcessTest, SiteBehindTheProgramWinsOverADataFile) {
  // A program compiled with its site behind it, and a data file beside it
  // that holds another site.
  WriteFile("other/index.html", "<html><body>The data file's site</body></html>");
  TestSite other = Site();
  other.site = dir_ / "other";
  other.protect.clear();
  BuildWithDataFile(other, dir_ / "data-only" / "site");
  TestSite own = Site("app/site");
  own.viewer = kViewer;
  std::filesystem::create_directories(dir_ / "app");
  const std::string program = Build(own);
  std::filesystem::copy_file(dir_ / "data-only" / "site.dat", dir_ / "app" / "site.dat");

  Launch(program);
  EXPECT_EQ(GetSite("/site/index.html").body, Tagged(kIndex));
  viewer_.reset();
  const std::string resolved = std::filesystem::canonical(program).string();

  // A damaged site behind the program is reported, not passed over for the
  // data file.
  std::vector<uint8_t> bytes = ReadFileBytes(program);
  bytes[ReadFileBytes(kViewer).size() + 40] ^= 0xFF;  // "WebPrefs"' data
  WriteFileBytes(program, bytes);
  const Outcome outcome = Run(program + " --no-browser");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "quorvex-viewer: the site in " + resolved +
                             " is damaged: its \"WebPrefs\" entry is damaged\n");
}

TEST_F(ViewerProcessTest, MissingForeignOrDamagedDataFileFailsOnOneLine) {
  const std::filesystem::path good = dir_ / "good" / "site";
  BuildWithDataFile(Site(), good);
  const std::vector<uint8_t> data = ReadFileBytes(good.string() + ".dat");
  std::vector<uint8_t> standard = data;
  Resign(standard, StandardSignatures);
  std::vector<uint8_t> random(data.size());
  FillRandom(random);
  std::vector<uint8_t> bad_settings = data;
  bad_settings[40] ^= 0xFF;  // "WebPrefs"' data: offsets count from the data file's start
  std::vector<uint8_t> bad_directory = data;
  const size_t end_record = data.size() - 22;
  const size_t central = GetU32(&data[end_record + 16]);
  bad_directory[central + 42] ^= 0x01;  // the first entry's local header offset

  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> bytes;  // none: no data file
    std::string says;                           // what follows the data file's path
    bool directory = false;                     // a folder stands in its place
  };
  const Case cases[] = {
      {"missing", std::nullopt, " is missing"},
      {"a folder", std::nullopt, " is not a file", true},
      {"empty", std::vector<uint8_t>{}, " holds no site"},
      {"random bytes", random, " holds no site"},
      {"a ZIP archive with the standard signatures", standard, " holds no site"},
      {"the program itself", ReadFileBytes(kViewer), " holds no site"},
      {"cut short by its end record", std::vector<uint8_t>(data.begin(), data.end() - 22),
       " is damaged: its archive is cut short"},
      {"cut in half", std::vector<uint8_t>(data.begin(), data.begin() + data.size() / 2),
       " is damaged: its archive is cut short"},
      {"damaged settings", bad_settings, " is damaged: its \"WebPrefs\" entry is damaged"},
      {"damaged directory", bad_directory, " is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path program = dir_ / "app" / "site";
    std::filesystem::remove_all(dir_ / "app");
    std::filesystem::create_directories(dir_ / "app");
    std::filesystem::copy_file(kViewer, program);
    // Named as the program finds it: beside its own file, links resolved.
    const std::string data_file = std::filesystem::canonical(program).string() + ".dat";
    if (c.bytes) WriteFileBytes(data_file, *c.bytes);
    if (c.directory) std::filesystem::create_directories(data_file + "/site");

    const Outcome outcome = Run(program.string() + " --no-browser");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("quorvex-viewer: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(data_file + c.says), std::string::npos) << outcome.err;
  }
}

TEST_F(ViewerProcessTest, LinksNothingDynamically) {
#if QUORVEX_VIEWER_STATIC
  const Outcome ldd = Run("ldd " + kViewer);
  EXPECT_NE((ldd.out + ldd.err).find("not a dynamic executable"), std::string::npos)
      << ldd.out << ldd.err;
#else
  GTEST_SKIP() << "sanitizer builds link the viewer dynamically";
#endif
}

TEST_F(ViewerProcessTest, ServesOnlyWithTheSecretAndOwnHost) {
  Start(Site(), /*open_session=*/false);
  // The token as a cookie is no key.
  cookie_ = "qv-" + std::to_string(port_) + "=" + token_;
  EXPECT_EQ(Get("/").status, 403);

  const HttpResponse start = UseToken();
  EXPECT_EQ(start.status, 303);
  EXPECT_EQ(start.Header("location"), "/");
  EXPECT_TRUE(std::regex_match(start.Header("set-cookie"),
                               std::regex("qv-" + std::to_string(port_) +
                                          "=[0-9a-f]{64}; Path=/; HttpOnly; SameSite=Strict")))
      << start.Header("set-cookie");
  cookie_ = SessionCookie(start);
  // The session's secret is not the token, which was on the command line.
  const std::string secret = cookie_.substr(cookie_.find('=') + 1);
  EXPECT_NE(secret, token_);

  const struct {
    const char* what;
    std::string request;
    int status;
  } cases[] = {
      {"no cookie", "GET / HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: close\r\n\r\n", 403},
      {"no cookie, a page",
       "GET /site/index.html HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: close\r\n\r\n", 403},
      {"the start URL again",
       "GET /?token=" + token_ + " HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: close\r\n\r\n",
       403},
      {"the token as cookie",
       "GET / HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: qv-" + std::to_string(port_) + "=" +
           token_ + "\r\nConnection: close\r\n\r\n",
       403},
      {"wrong token",
       "GET /?token=" + std::string(64, '0') + " HTTP/1.1\r\nHost: " + host_ +
           "\r\nConnection: close\r\n\r\n",
       403},
      {"rebound host",
       "GET /site/index.html HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port_) +
           "\r\nCookie: " + cookie_ + "\r\nConnection: close\r\n\r\n",
       403},
      {"two hosts",
       "GET /site/index.html HTTP/1.1\r\nHost: " + host_ +
           "\r\nHost: attacker.example\r\nCookie: " + cookie_ + "\r\nConnection: close\r\n\r\n",
       403},
      {"HTTP/1.0 without host", "GET /site/index.html HTTP/1.0\r\nCookie: " + cookie_ + "\r\n\r\n",
       403},
      {"the session's cookie",
       "GET / HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie_ +
           "\r\nConnection: close\r\n\r\n",
       200},
  };
  for (const auto& c : cases) {
    const HttpResponse response = Exchange(address_, port_, c.request);
    EXPECT_EQ(response.status, c.status) << c.what;
    if (c.status == 403) {
      EXPECT_EQ(response.body, "") << c.what;
      EXPECT_EQ(response.Header("set-cookie"), "") << c.what;
    }
  }

  const HttpResponse home = Get("/");
  EXPECT_NE(home.body.find("id=\"qv-site\""), std::string::npos);
  // No page carries a secret.
  EXPECT_EQ(home.body.find(token_), std::string::npos);
  EXPECT_EQ(home.body.find(secret), std::string::npos);

  EXPECT_EQ(WEXITSTATUS(viewer_->Stop()), 0);
}

TEST_F(ViewerProcessTest, UnlockedPagesBelongToTheSessionsCookie) {
  Start(Site());
  const HttpResponse unlocked = session_.Unlock("/site/sub/Secret.html", "open+sesame");
  ASSERT_EQ(unlocked.status, 200) << unlocked.body;
  const int page_port = session_.PortOf(unlocked.body);
  ASSERT_NE(page_port, 0) << unlocked.body;
  // Another client that holds a copy of the cookie is the same session.
  HttpConnection copied(address_, page_port);
  copied.Send(session_.Request(page_port, "GET", "/site/sub/Secret.html"));
  EXPECT_EQ(copied.Receive().body, Tagged(kSecret));
  // One without it gets nothing on any port, not even by the start URL, and
  // cannot unlock the page with its password and the action key.
  for (const std::string& cookie : {std::string(), "qv-" + std::to_string(port_) + "=" + token_}) {
    SCOPED_TRACE(cookie);
    ViewerSession other = session_;
    other.cookie = cookie;
    for (const int port : {page_port, session_.site_port, port_}) {
      const HttpResponse response = other.Get(port, "/site/sub/Secret.html");
      EXPECT_EQ(response.status, 403) << port;
      EXPECT_EQ(response.body, "") << port;
    }
    const HttpResponse unlock = other.Unlock("/site/sub/Secret.html", "open+sesame");
    EXPECT_EQ(unlock.status, 403);
    EXPECT_EQ(unlock.body, "");
  }
  const HttpResponse start = UseToken();
  EXPECT_EQ(start.status, 403);
  EXPECT_EQ(start.Header("set-cookie"), "");
}

TEST_F(ViewerProcessTest, RefusalsCloseTheConnection) {
  Start(Site());
  const int site_port = session_.site_port;
  const std::string site_host = address_ + ":" + std::to_string(site_port);
  // A form posted to `target` at `host` with the Origin lines `origins`;
  // keep-alive asked for.
  const auto post = [&](const std::string& target, const std::string& host,
                        const std::string& origins, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\nCookie: " + cookie_ + "\r\n" +
           origins + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string unlock = "path=/site/sub/Secret.html&password=open+sesame";
  const std::string ui_origin = "Origin: http://" + host_ + "\r\n";
  const std::string site_origin = "Origin: http://" + site_host + "\r\n";
  const std::string attacker = "Origin: http://attacker.example\r\n";
  const std::string key = "qv-key=" + session_.key + "&";
  const struct {
    const char* what;
    int port;
    std::string request;
  } cases[] = {
      {"no cookie", port_, "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"},
      {"no cookie, on the site's port", site_port,
       "GET /site/about.html HTTP/1.1\r\nHost: " + site_host + "\r\n\r\n"},
      {"a page's form with two origins", site_port,
       post("/site/sub/Secret.html", site_host, site_origin + attacker, "password=open+sesame")},
      {"an unlocking with two origins", port_,
       post("/qv/unlock", host_, ui_origin + attacker, key + unlock)},
      {"an unlocking from the site's origin", port_,
       post("/qv/unlock", host_, site_origin, key + unlock)},
      {"an unlocking without the action key", port_,
       post("/qv/unlock", host_, ui_origin, unlock + "&qv-key=")},
  };
  for (const auto& c : cases) {
    HttpConnection connection(address_, c.port);
    // Keep-alive asked for, and a second request already sent behind it.
    connection.Send(c.request + session_.Request(c.port, "GET", "/site/about.html"));
    const HttpResponse refused = connection.Receive();
    EXPECT_EQ(refused.status, 403) << c.what;
    EXPECT_EQ(refused.Header("connection"), "close") << c.what;
    EXPECT_EQ(connection.Receive().status, 0) << c.what << ": the connection stays open";
  }
  // No form was taken: the page is still locked.
  EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
}

TEST_F(ViewerProcessTest, PathsNeverReachTheFileSystem) {
  WriteFile("outside.html", "OUTSIDE THE SITE");
  Start(Site());
  const char* targets[] = {
      "/site/../../../../etc/passwd",
      "/site/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
      "/site/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
      "/site/..%2f..%2foutside.html",
      "/site/..\\outside.html",
      "/site/..%5coutside.html",
      "/site//etc/passwd",
      "/site/%2fetc%2fpasswd",
      "/site/index.html%00.png",
      "/site/%00",
      "/../outside.html",
      "/etc/passwd",
      "/site/C:/Windows/win.ini",
      "/qv/../site/sub/Secret.html",
      "/site/sub/../../outside.html",
  };
  const auto leaks_nothing = [](const HttpResponse& response, const std::string& what) {
    EXPECT_EQ(response.body.find("root:"), std::string::npos) << what;
    EXPECT_EQ(response.body.find("OUTSIDE"), std::string::npos) << what;
    EXPECT_EQ(response.body.find("treasure"), std::string::npos) << what;
  };
  for (const std::string target : targets) {
    const HttpResponse site = GetSite(target);
    EXPECT_TRUE(site.status == 404 || site.status == 400) << target << " " << site.status;
    leaks_nothing(site, target);
    // The UI's port serves no file: what is under /site/ it leads to the
    // site's port as it was asked.
    const HttpResponse ui = Get(target);
    if (target.starts_with("/site/")) {
      EXPECT_EQ(ui.status, 303) << target;
      EXPECT_EQ(ui.Header("location"), session_.Origin(session_.site_port) + target);
    } else {
      EXPECT_TRUE(ui.status == 404 || ui.status == 400) << target << " " << ui.status;
    }
    leaks_nothing(ui, target + " on the UI's port");
  }
}

TEST_F(ViewerProcessTest, ProtectedEntryUnderOtherSpellingsStaysLocked) {
  Start(Site());
  const char* spellings[] = {
      "/site/sub/Secret.html",       "/site/SUB/SECRET.HTML",   "/site/sub%2fSecret.html",
      "/site/sub%5CSecret.html",     "/site/sub\\Secret.html",  "/site/%73%75%62/%53ecret.html",
      "/site/sub/Secret.html?raw=1", "/site/./sub/Secret.html", "/site/sub//Secret.html",
  };
  for (const std::string target : spellings) {
    for (const char* encoding : {"", "Accept-Encoding: gzip\r\n"}) {
      const HttpResponse response = GetSite(target, encoding);
      EXPECT_EQ(response.body.find("treasure"), std::string::npos) << target;
      EXPECT_EQ(response.Header("content-encoding"), "") << target;
      if (response.status == 200) {
        EXPECT_TRUE(IsStandIn(response)) << target;
        EXPECT_EQ(response.Header("cache-control"), "no-store") << target;
      } else {
        EXPECT_EQ(response.status, 404) << target;
      }
      // The UI's port only leads there.
      const HttpResponse ui = Get(target, encoding);
      EXPECT_EQ(ui.status, 303) << target;
      EXPECT_EQ(ui.Header("location"), session_.Origin(session_.site_port) + target);
      EXPECT_EQ(ui.body.find("treasure"), std::string::npos) << target;
    }
  }
}

TEST_F(ViewerProcessTest, FloodOfWrongPasswordsIsSlowedDownAndUnlocksNothing) {
  struct Case {
    const char* what;
    std::string site_password;
    std::string entry;  // the entry the password opens
  };
  const Case cases[] = {
      {"protected page", "", "sub\\Secret.html"},
      {"whole site", kSitePassword, "WebPrefs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSite site = Site();
    site.site_password = c.site_password;
    Start(site);
    // A page's password is given to the toolbar's prompt, which shows the
    // answer's text; the site's on its password page.
    const bool whole_site = !c.site_password.empty();
    const auto attempt = [&](const std::string& password) {
      return whole_site ? SiteAttempt(password)
                        : session_.Unlock("/site/sub/Secret.html", password);
    };
    constexpr int kAttempts = 200;
    const std::vector<std::string> wrong = RefusedPasswords(program_, c.entry, kAttempts);
    int checked = 0;
    for (int i = 0; i < kAttempts; ++i) {
      const HttpResponse response = attempt(wrong[static_cast<size_t>(i)]);
      ASSERT_EQ(response.body.find("treasure"), std::string::npos) << i;
      ASSERT_EQ(response.body.find("Welcome"), std::string::npos) << i;
      if (whole_site) {
        ASSERT_NE(response.body.find("qv-password-form"), std::string::npos) << i;
      }
      if (response.body.find("That password is not right.") != std::string::npos) {
        ASSERT_EQ(response.status, whole_site ? 200 : 403) << i;
        ++checked;
      } else {
        // Answered at once, without a check, while the wait lasts: the
        // prompt's answer says how long in its status and header, the
        // password page in its text.
        ASSERT_GE(checked, 3);
        std::string wait;
        if (whole_site) {
          ASSERT_EQ(response.status, 200) << i;
          std::smatch said;
          ASSERT_TRUE(std::regex_search(response.body, said, std::regex("Please wait (\\d+) second")))
              << response.body;
          wait = said[1];
        } else {
          ASSERT_EQ(response.status, 429) << i;
          wait = response.Header("retry-after");
        }
        ASSERT_TRUE(std::stoi(wait) >= 1 && std::stoi(wait) <= 30) << i;
        ASSERT_NE(response.body.find("Too many wrong passwords. Please wait " + wait + " second"),
                  std::string::npos)
            << response.body;
      }
    }
    // The waits double: however slowly the attempts came, few were checked.
    EXPECT_GE(checked, 3);
    EXPECT_LE(checked, 12);
    if (whole_site) {
      EXPECT_NE(Get("/").body.find("qv-password-form"), std::string::npos);
      EXPECT_EQ(session_.Get(LockedSitePort(), "/site/index.html").status, 403);
    } else {
      EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
    }
    viewer_.reset();
  }
}

TEST_F(ViewerProcessTest, WholeSitePasswordGuardsEverything) {
  TestSite site = Site();
  site.site_password = kSitePassword;
  Start(site);
  const struct {
    const char* target;
    std::string file;
  } files[] = {
      {"/site/index.html", Tagged(kIndex)},
      {"/site/about.html", Tagged(kAbout)},
      {"/site/img/logo.png", ReadText(dir_ / "site" / "img" / "logo.png")},
      {"/site/notes.txt", ""},
  };
  // The UI's port shows the password page whatever is asked; the page names
  // no site, whose port serves nothing.
  EXPECT_EQ(session_.site_port, 0);
  const int site_port = LockedSitePort();
  std::vector<std::string> targets = {"/", "/qv/animation.png", "/qv/toolbar.js"};
  for (const auto& f : files) targets.push_back(f.target);
  for (const std::string& target : targets) {
    const HttpResponse response = Get(target, "Accept-Encoding: gzip\r\n");
    EXPECT_NE(response.body.find("qv-password-form"), std::string::npos) << target;
    EXPECT_EQ(response.body.find("Welcome"), std::string::npos) << target;
    EXPECT_EQ(response.Header("content-encoding"), "") << target;
  }
  for (const std::string target : {"/site/index.html", "/site/img/logo.png", "/qv/agent.js"}) {
    const HttpResponse response = session_.Get(site_port, target, "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(response.status, 403) << target;
    EXPECT_EQ(response.body, "") << target;
  }
  const std::string wrong = RefusedPasswords(program_, "WebPrefs", 1)[0];
  EXPECT_NE(SiteAttempt(wrong).body.find("id=\"qv-error\""), std::string::npos);
  // The right password counts only from the UI's own page: from its origin,
  // with the action key.
  const std::string right = "password=whole+site";
  const struct {
    const char* what;
    std::string origin;
    std::string body;
  } refused[] = {
      {"no action key", session_.UiOrigin(), right},
      {"a wrong action key", session_.UiOrigin(), "qv-key=" + std::string(64, '0') + "&" + right},
      {"the site's origin", session_.Origin(site_port), "qv-key=" + session_.key + "&" + right},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(Exchange(address_, port_,
                       session_.Request(port_, "POST", "/", "Origin: " + r.origin + "\r\n", r.body))
                  .status,
              403)
        << r.what;
    EXPECT_NE(Get("/").body.find("qv-password-form"), std::string::npos) << r.what;
  }
  EXPECT_EQ(PostSitePassword("whole+site").status, 303);
  EXPECT_NE(session_.ReadUi().body.find("id=\"qv-site\""), std::string::npos);
  EXPECT_EQ(session_.site_port, site_port);
  for (const auto& f : files) {
    const HttpResponse gzip = GetSite(f.target, "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(gzip.status, 200) << f.target;
    EXPECT_EQ(gzip.Header("cache-control"), "no-store") << f.target;
    EXPECT_EQ(gzip.Header("content-encoding") == "gzip" ? Gunzip(gzip.body) : gzip.body, f.file)
        << f.target;
    const HttpResponse plain = GetSite(f.target);
    EXPECT_EQ(plain.body, f.file) << f.target;
    EXPECT_EQ(plain.Header("cache-control"), "no-store") << f.target;
  }
  // The protected page still needs its own password.
  EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
  EXPECT_EQ(session_.Unlock("/site/sub/Secret.html", "whole+site").status, 403);
  EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
  EXPECT_EQ(UnlockAndShow("/site/sub/Secret.html", "open+sesame").body, Tagged(kSecret));
}

TEST_F(ViewerProcessTest, DamagedEncryptedPageIsReportedAsDamaged) {
  Start(Site(), /*open_session=*/false);
  viewer_.reset();
  // The same program with the page's last byte changed: past the encryption
  // header, so the right password still passes its check byte.
  const DataSpan data = EntryDataSpan(program_, "sub\\Secret.html");
  std::vector<uint8_t> bytes = ReadFileBytes(program_);
  bytes[data.offset + data.size - 1] ^= 0x55;
  WriteFileBytes(program_, bytes);
  Launch(program_);

  const HttpResponse response = session_.Unlock("/site/sub/Secret.html", "open+sesame");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "This page is damaged in the site's file.");
  // Nothing was unlocked: the page's port is not given, the stand-in stays.
  EXPECT_TRUE(IsStandIn(GetSite("/site/sub/Secret.html")));
  EXPECT_EQ(GetSite("/site/index.html").body, Tagged(kIndex));
}

TEST_F(ViewerProcessTest, DaysOutsideItsRangeRefusesTheSite) {
  for (const char* days : {"0", "36501", "soon", "-1", "7.5"}) {
    TestSite site = Site();
    site.viewer = kViewer;
    site.webprefs.emplace_back("Days", days);
    const Outcome outcome = Run(Build(site) + " --no-browser");
    EXPECT_EQ(outcome.status, 1) << days;
    EXPECT_EQ(outcome.out, "") << days;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_NE(outcome.err.find("is damaged: its \"Days\" setting is not a whole number from 1 "
                               "to 36500"),
              std::string::npos)
        << outcome.err;
  }
}

TEST_F(ViewerProcessTest, UnreadableFirstRunRecordCountsAsExpired) {
  // A directory where the record should be: it cannot be read, and must not
  // be taken as no record and replaced by a fresh period.
  const std::filesystem::path record = dir_ / "state" / "quorvex-viewer" / "1234567";
  std::filesystem::create_directories(record);
  TestSite site = Site();
  site.webprefs.emplace_back("Days", "30");
  Start(site);
  EXPECT_NE(Get("/").body.find("id=\"qv-expired\""), std::string::npos);
  EXPECT_EQ(Get("/site/index.html").status, 403);
  EXPECT_TRUE(std::filesystem::is_directory(record));
}

TEST_F(ViewerProcessTest, GzipHeadAndKeepAlive) {
  std::string notes;
  for (int i = 0; i < 40; ++i) notes += "Line " + std::to_string(i % 4) + " of the notes.\n";
  WriteFile("site/readme.txt", notes);
  Start(Site());
  // A file stored deflated goes gzip-framed to a browser that takes gzip.
  const HttpResponse gzip = GetSite("/site/readme.txt", "Accept-Encoding: gzip, deflate\r\n");
  EXPECT_EQ(gzip.Header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(gzip.body), notes);
  const HttpResponse plain = GetSite("/site/readme.txt");
  EXPECT_EQ(plain.Header("content-encoding"), "");
  EXPECT_EQ(plain.body, notes);
  // A page gets the agent's tag as it is sent: never gzip-framed.
  const HttpResponse page = GetSite("/site/index.html", "Accept-Encoding: gzip, deflate\r\n");
  EXPECT_EQ(page.Header("content-encoding"), "");
  EXPECT_EQ(page.body, Tagged(kIndex));

  HttpConnection connection(address_, session_.site_port);
  const std::string keep =
      "Host: " + session_.Host(session_.site_port) + "\r\nCookie: " + cookie_ + "\r\n\r\n";
  connection.Send("HEAD /site/about.html HTTP/1.1\r\n" + keep);
  const HttpResponse head = connection.Receive(/*head_only=*/true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), std::to_string(Tagged(kAbout).size()));
  connection.Send("GET /site/about.html HTTP/1.1\r\n" + keep);
  const HttpResponse second = connection.Receive();
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, Tagged(kAbout));  // the HEAD reply carried no body
}

TEST_F(ViewerProcessTest, ExpiredSiteServesOnlyTheExpiredPage) {
  std::filesystem::create_directories(dir_ / "state" / "quorvex-viewer");
  std::ofstream(dir_ / "state" / "quorvex-viewer" / "1234567") << "1000000000\n";
  TestSite site = Site();
  site.webprefs.emplace_back("Days", "30");
  Start(site);
  EXPECT_NE(Get("/").body.find("id=\"qv-expired\""), std::string::npos);
  const HttpResponse page = Get("/site/index.html");
  EXPECT_NE(page.body.find("id=\"qv-expired\""), std::string::npos);
  EXPECT_EQ(page.body.find("Welcome"), std::string::npos);
}

TEST_F(ViewerProcessTest, ListensOnTheGivenPort) {
  // A free port: bind to 0, note it, let it go.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  ::close(probe);

  TestSite site = Site();
  site.viewer = kViewer;
  const std::string program = Build(site);
  ViewerProcess viewer(program, {"--no-browser", "--port", std::to_string(port)}, {});
  const std::string url = viewer.ReadLine();
  EXPECT_TRUE(std::regex_match(
      url, std::regex(R"(http://127\.\d+\.\d+\.\d+:)" + std::to_string(port) + R"(/\?token=\w+)")))
      << url;
  const int status = viewer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(viewer.ReadRest(), "");  // exactly one line
}

// A compiled site's program is called by its own name in its help and in
// its usage errors: the base name it was started by, shown escaped, or the
// viewer's name when it was started by none.
TEST_F(ViewerProcessTest, HelpCallsTheProgramByItsOwnName) {
  const std::filesystem::path folder = dir_ / "named";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(kViewer, folder / "harbour-lane");
  std::filesystem::create_symlink("harbour-lane", folder / "tide\033[2J table");
  const std::string named = (folder / "harbour-lane").string();
  const struct {
    const char* what;
    std::string command;
    std::string name;
  } cases[] = {
      {"its path", named, "harbour-lane"},
      {"a link's name with control characters", "'" + (folder / "tide\033[2J table").string() + "'",
       "tide\\x1b[2J table"},
      {"no name", "bash -c 'exec -a \"\" \"$0\" \"$@\"' " + named, "quorvex-viewer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome help = Run(c.command + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + c.name + " [--no-browser]", 0), 0u) << help.out;
    const Outcome usage = Run(c.command + " --bogus");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("(see " + c.name + " --help)\n"), std::string::npos) << usage.err;
  }
}

// With --no-browser the address is the one line of standard output, and one
// line on standard error says what to do with it.
TEST_F(ViewerProcessTest, NoBrowserSaysToOpenTheAddressAndHowToStop) {
  TestSite site = Site();
  site.viewer = kViewer;
  const std::string program = Build(site);
  const std::string err = (dir_ / "no-browser-err").string();
  ViewerProcess viewer("/bin/sh", {"-c", "exec \"$0\" --no-browser 2>\"$1\"", program, err}, {});
  ASSERT_TRUE(ParseStartUrl(viewer.ReadLine()).has_value());
  const std::string name = std::filesystem::path(program).filename().string();
  const std::string expected =
      name + ": open the address above in a browser; Ctrl+C stops serving the site\n";
  // The line follows the address at once; wait for it to be written.
  std::string said;
  for (int tries = 0; tries < 600 && said != expected; ++tries) {
    said = ReadText(err);
    if (said != expected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(said, expected);
  const int status = viewer.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(viewer.ReadRest(), "");
}

}  // namespace
}  // namespace quorvex::testing
