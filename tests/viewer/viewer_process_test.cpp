// The real quorvex-viewer on compiled sites, spoken to over HTTP: its command
// line, its refusals, and attacks on its secret, its paths and its passwords.
#include "tests/viewer/viewer_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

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

  // Starts `program` with --no-browser as Start does.
  void Launch(const std::string& program, bool open_session = true) {
    program_ = program;
    viewer_ = std::make_unique<ViewerProcess>(
        program_, std::vector<std::string>{"--no-browser"},
        std::vector<std::string>{"XDG_STATE_HOME=" + (dir_ / "state").string()});
    url_ = viewer_->ReadLine();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        url_, match, std::regex(R"(http://(127\.\d+\.\d+\.\d+):(\d+)/\?token=([0-9a-f]{64}))")))
        << url_;
    address_ = match[1];
    port_ = std::stoi(match[2]);
    token_ = match[3];
    host_ = address_ + ":" + std::to_string(port_);
    if (open_session) cookie_ = SessionCookie(UseToken());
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
  HttpResponse PostPassword(const std::string& target, const std::string& password) {
    return Exchange(address_, port_, Request("POST", target, "", "password=" + password));
  }

  std::unique_ptr<ViewerProcess> viewer_;
  std::string program_, url_, address_, token_, host_, cookie_;
  int port_ = 0;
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
    EXPECT_EQ(Get("/site/index.html").body, kIndex);
    EXPECT_NE(Get("/site/sub/Secret.html").body.find("qv-password-form"), std::string::npos);
    EXPECT_EQ(PostPassword("/site/sub/Secret.html", "open+sesame").status, 303);
    EXPECT_EQ(Get("/site/sub/Secret.html").body, kSecret);
    EXPECT_EQ(WEXITSTATUS(viewer_->Stop()), 0);
  }
}

TEST_F(ViewerProcessTest, NewDataFileUpdatesTheSite) {
  const std::filesystem::path program = dir_ / "app" / "site";
  BuildWithDataFile(Site(), program);
  Launch(program.string());
  EXPECT_EQ(Get("/site/index.html").body, kIndex);
  EXPECT_EQ(Get("/site/news.html").status, 404);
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
  EXPECT_EQ(Get("/site/index.html").body, "<html><body>Second edition</body></html>");
  EXPECT_EQ(Get("/site/news.html").body, "<html><body>News</body></html>");
  const HttpResponse old_password = PostPassword("/site/sub/Secret.html", "open+sesame");
  EXPECT_NE(old_password.status, 303);
  EXPECT_EQ(old_password.body.find("treasure"), std::string::npos);
  EXPECT_EQ(PostPassword("/site/sub/Secret.html", "new+password").status, 303);
  EXPECT_EQ(Get("/site/sub/Secret.html").body, kSecret);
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
  EXPECT_EQ(Get("/site/index.html").body, kIndex);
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
  ASSERT_EQ(PostPassword("/site/sub/Secret.html", "open+sesame").status, 303);
  // Another client that holds a copy of the cookie is the same session.
  HttpConnection copied(address_, port_);
  copied.Send(Request("GET", "/site/sub/Secret.html"));
  EXPECT_EQ(copied.Receive().body, kSecret);
  // One without it gets nothing, not even by the start URL.
  for (const std::string& cookie : {std::string(), "qv-" + std::to_string(port_) + "=" + token_}) {
    const HttpResponse response =
        Exchange(address_, port_,
                 "GET /site/sub/Secret.html HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie +
                     "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(response.status, 403) << cookie;
    EXPECT_EQ(response.body, "") << cookie;
  }
  const HttpResponse start = UseToken();
  EXPECT_EQ(start.status, 403);
  EXPECT_EQ(start.Header("set-cookie"), "");
}

TEST_F(ViewerProcessTest, RefusalsCloseTheConnection) {
  Start(Site());
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"no cookie", "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n"},
      {"form with two origins",
       "POST /site/sub/Secret.html HTTP/1.1\r\nHost: " + host_ + "\r\nCookie: " + cookie_ +
           "\r\nOrigin: http://" + host_ +
           "\r\nOrigin: http://attacker.example\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 20\r\n\r\n"
           "password=open+sesame"},
  };
  for (const auto& c : cases) {
    HttpConnection connection(address_, port_);
    // Keep-alive asked for, and a second request already sent behind it.
    connection.Send(c.request + Request("GET", "/site/about.html"));
    const HttpResponse refused = connection.Receive();
    EXPECT_EQ(refused.status, 403) << c.what;
    EXPECT_EQ(refused.Header("connection"), "close") << c.what;
    EXPECT_EQ(connection.Receive().status, 0) << c.what << ": the connection stays open";
  }
  // The form was not taken.
  EXPECT_NE(Get("/site/sub/Secret.html").body.find("qv-password-form"), std::string::npos);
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
  for (const char* target : targets) {
    const HttpResponse response = Get(target);
    EXPECT_TRUE(response.status == 404 || response.status == 400)
        << target << " " << response.status;
    EXPECT_EQ(response.body.find("root:"), std::string::npos) << target;
    EXPECT_EQ(response.body.find("OUTSIDE"), std::string::npos) << target;
    EXPECT_EQ(response.body.find("treasure"), std::string::npos) << target;
  }
}

TEST_F(ViewerProcessTest, ProtectedEntryUnderOtherSpellingsStaysLocked) {
  Start(Site());
  const char* spellings[] = {
      "/site/sub/Secret.html",       "/site/SUB/SECRET.HTML",   "/site/sub%2fSecret.html",
      "/site/sub%5CSecret.html",     "/site/sub\\Secret.html",  "/site/%73%75%62/%53ecret.html",
      "/site/sub/Secret.html?raw=1", "/site/./sub/Secret.html", "/site/sub//Secret.html",
  };
  for (const char* target : spellings) {
    for (const char* encoding : {"", "Accept-Encoding: gzip\r\n"}) {
      const HttpResponse response = Get(target, encoding);
      EXPECT_EQ(response.body.find("treasure"), std::string::npos) << target;
      EXPECT_EQ(response.Header("content-encoding"), "") << target;
      if (response.status == 200) {
        EXPECT_NE(response.body.find("qv-password-form"), std::string::npos) << target;
        EXPECT_EQ(response.Header("cache-control"), "no-store") << target;
      } else {
        EXPECT_EQ(response.status, 404) << target;
      }
    }
  }
}

TEST_F(ViewerProcessTest, FloodOfWrongPasswordsIsSlowedDownAndUnlocksNothing) {
  struct Case {
    const char* what;
    std::string site_password;
    std::string entry;  // the entry the password opens
    std::string target;
  };
  const Case cases[] = {
      {"protected page", "", "sub\\Secret.html", "/site/sub/Secret.html"},
      {"whole site", kSitePassword, "WebPrefs", "/"},
  };
  for (const Case& c : cases) {
    TestSite site = Site();
    site.site_password = c.site_password;
    Start(site);
    constexpr int kAttempts = 200;
    const std::vector<std::string> wrong = RefusedPasswords(program_, c.entry, kAttempts);
    int checked = 0;
    for (int i = 0; i < kAttempts; ++i) {
      const HttpResponse response = PostPassword(c.target, wrong[static_cast<size_t>(i)]);
      ASSERT_NE(response.body.find("qv-password-form"), std::string::npos) << c.what << i;
      ASSERT_EQ(response.body.find("treasure"), std::string::npos) << c.what << i;
      ASSERT_EQ(response.body.find("Welcome"), std::string::npos) << c.what << i;
      if (response.status == 200) {
        ASSERT_NE(response.body.find("That password is not right."), std::string::npos) << c.what;
        ++checked;
      } else {
        // Answered at once, without a check, while the wait lasts.
        ASSERT_EQ(response.status, 429) << c.what << i;
        ASSERT_GE(checked, 3) << c.what;
        const int wait = std::stoi(response.Header("retry-after"));
        ASSERT_TRUE(wait >= 1 && wait <= 30) << c.what << i;
      }
    }
    // The waits double: however slowly the attempts came, few were checked.
    EXPECT_GE(checked, 3) << c.what;
    EXPECT_LE(checked, 12) << c.what;
    EXPECT_NE(Get(c.target).body.find("qv-password-form"), std::string::npos) << c.what;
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
      {"/site/index.html", kIndex},
      {"/site/about.html", kAbout},
      {"/site/img/logo.png", ReadText(dir_ / "site" / "img" / "logo.png")},
      {"/site/notes.txt", ""},
  };
  for (const char* target : {"/", "/qv/animation.png", "/qv/toolbar.js"}) {
    const HttpResponse response = Get(target, "Accept-Encoding: gzip\r\n");
    EXPECT_NE(response.body.find("qv-password-form"), std::string::npos) << target;
  }
  for (const auto& f : files) {
    const HttpResponse response = Get(f.target, "Accept-Encoding: gzip\r\n");
    EXPECT_NE(response.body.find("qv-password-form"), std::string::npos) << f.target;
    EXPECT_EQ(response.body.find("Welcome"), std::string::npos) << f.target;
    EXPECT_EQ(response.Header("content-encoding"), "") << f.target;
  }
  const std::string wrong = RefusedPasswords(program_, "WebPrefs", 1)[0];
  EXPECT_NE(PostPassword("/", wrong).body.find("id=\"qv-error\""), std::string::npos);
  EXPECT_EQ(PostPassword("/", "whole+site").status, 303);
  for (const auto& f : files) {
    const HttpResponse gzip = Get(f.target, "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(gzip.status, 200) << f.target;
    EXPECT_EQ(gzip.Header("cache-control"), "no-store") << f.target;
    EXPECT_EQ(gzip.Header("content-encoding") == "gzip" ? Gunzip(gzip.body) : gzip.body, f.file)
        << f.target;
    const HttpResponse plain = Get(f.target);
    EXPECT_EQ(plain.body, f.file) << f.target;
    EXPECT_EQ(plain.Header("cache-control"), "no-store") << f.target;
  }
  // The protected page still needs its own password.
  EXPECT_NE(Get("/site/sub/Secret.html").body.find("qv-password-form"), std::string::npos);
  EXPECT_EQ(PostPassword("/site/sub/Secret.html", "open+sesame").status, 303);
  EXPECT_EQ(Get("/site/sub/Secret.html").body, kSecret);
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
  viewer_ = std::make_unique<ViewerProcess>(program_, std::vector<std::string>{"--no-browser"},
                                            std::vector<std::string>{});
  const std::string url = viewer_->ReadLine();
  const size_t colon = url.find(':', 5);
  address_ = url.substr(7, colon - 7);
  port_ = std::stoi(url.substr(colon + 1));
  host_ = address_ + ":" + std::to_string(port_);
  token_ = url.substr(url.find("token=") + 6);
  cookie_ = SessionCookie(UseToken());

  const HttpResponse response = PostPassword("/site/sub/Secret.html", "open+sesame");
  EXPECT_EQ(response.status, 500);
  EXPECT_NE(response.body.find("Damaged page"), std::string::npos) << response.body;
  EXPECT_EQ(response.body.find("id=\"qv-error\""), std::string::npos);
  EXPECT_EQ(response.body.find("treasure"), std::string::npos);
  EXPECT_EQ(Get("/site/index.html").body, kIndex);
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
  Start(Site());
  const HttpResponse gzip = Get("/site/index.html", "Accept-Encoding: gzip, deflate\r\n");
  EXPECT_EQ(gzip.Header("content-encoding"), "gzip");
  EXPECT_EQ(Gunzip(gzip.body), kIndex);
  const HttpResponse plain = Get("/site/index.html");
  EXPECT_EQ(plain.body, kIndex);

  HttpConnection connection(address_, port_);
  const std::string keep = "Host: " + host_ + "\r\nCookie: " + cookie_ + "\r\n\r\n";
  connection.Send("HEAD /site/about.html HTTP/1.1\r\n" + keep);
  const HttpResponse head = connection.Receive(/*head_only=*/true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), std::to_string(std::string(kAbout).size()));
  connection.Send("GET /site/about.html HTTP/1.1\r\n" + keep);
  const HttpResponse second = connection.Receive();
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, kAbout);  // the HEAD reply carried no body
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

}  // namespace
}  // namespace quorvex::testing
