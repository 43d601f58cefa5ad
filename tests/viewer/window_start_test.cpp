// How the real quorvex-viewer hands its window the secret that opens the
// session: never on a command line or in an environment, which every local
// user can read, and only to the window it started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/stand_in_browser.h"
#include "tests/viewer/viewer_process.h"
#include "tests/viewer/viewer_test_site.h"

namespace quorvex::testing {
namespace {

const std::string kViewer = QUORVEX_VIEWER_PATH;

std::string Request(const std::string& method, const std::string& target, const std::string& host,
                    const std::string& cookie, const std::string& body = "",
                    const std::string& origin = "") {
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
  if (!origin.empty()) request += "Origin: " + origin + "\r\n";
  if (method == "POST") {
    request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n";
  }
  return request + "Connection: close\r\n\r\n" + body;
}

class WindowStartTest : public ViewerSiteTest {};

TEST_F(WindowStartTest, SecretReachesOnlyTheWindowAndNoCommandLine) {
  struct Case {
    const char* what;
    bool site_password;  // a site with a password keeps nothing on disk
  };
  for (const Case c : {Case{"an open site", false}, Case{"a locked site", true}}) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path bin = dir_ / "bin";
    const std::filesystem::path runtime = dir_ / "runtime";
    const std::filesystem::path report = dir_ / "report";
    std::filesystem::remove(report);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    InstallStandInBrowser(bin);
    TestSite site = Site();
    site.viewer = kViewer;
    // Without a password of any kind, the site keeps its profile.
    if (c.site_password) {
      site.site_password = kSitePassword;
    } else {
      site.protect.clear();
    }
    ViewerProcess viewer(Build(site), {},
                         {"PATH=" + bin.string() + ":/usr/bin:/bin",
                          "XDG_RUNTIME_DIR=" + runtime.string(),
                          "XDG_STATE_HOME=" + (dir_ / "state").string(),
                          "QUORVEX_STAND_IN_REPORT=" + report.string()});
    const StandInReport started = WaitForStandInReport(report);
    ASSERT_FALSE(started["token"].empty()) << "the stand-in browser did not report";

    // The window was started on a page of a private folder of the runtime
    // folder, which is gone once the token has been used.
    std::smatch match;
    ASSERT_FALSE(started.arguments.empty());
    const std::string app = started.arguments.front();
    ASSERT_TRUE(std::regex_match(app, match,
                                 std::regex("--app=file://(" + runtime.string() +
                                            "/quorvex-viewer-[^/]+)/start\\.html")))
        << app;
    const std::string folder = match[1];
    EXPECT_EQ(started["folder_mode"], "700");
    EXPECT_EQ(started["page_mode"], "600");
    EXPECT_EQ(started["page_left"], "no");

    // No process shows the token or the session's secret: not the viewer,
    // not the browser, not anything else running now.
    const std::string cookie = started["cookie"];
    const std::string secret = cookie.substr(cookie.find('=') + 1);
    ASSERT_EQ(secret.size(), 64u) << cookie;
    EXPECT_EQ(ProcessesShowing(started["token"]), std::vector<std::string>());
    EXPECT_EQ(ProcessesShowing(secret), std::vector<std::string>());
    for (const std::string& argument : started.arguments) {
      EXPECT_EQ(argument.find(started["token"]), std::string::npos) << argument;
    }

    // The window the program started has the session; its post was answered
    // with the cookie and the way on.
    EXPECT_EQ(started["status"], "200");
    const std::string origin = started["origin"];
    ASSERT_TRUE(std::regex_match(origin, match, std::regex(R"(http://(127\.[0-9.]+):(\d+))")))
        << origin;
    const std::string address = match[1];
    const int port = std::stoi(match[2]);
    const std::string host = address + ":" + std::to_string(port);
    EXPECT_EQ(Exchange(address, port, Request("GET", "/", host, cookie)).status, 200);
    // Anything else that comes with the token, by post or in the address,
    // is refused, and so is a request without the cookie.
    const HttpResponse again = Exchange(
        address, port, Request("POST", "/qv/start", host, "", "token=" + started["token"], "null"));
    EXPECT_EQ(again.status, 403);
    EXPECT_TRUE(again.Header("set-cookie").empty());
    EXPECT_EQ(Exchange(address, port, Request("GET", "/?token=" + started["token"], host, ""))
                  .status,
              403);
    EXPECT_EQ(Exchange(address, port, Request("GET", "/", host, "")).status, 403);

    // A site with a password gets a profile that keeps nothing, in the
    // private folder: it goes with the run.
    const std::vector<std::string>& given = started.arguments;
    const bool keeps_nothing =
        std::find(given.begin(), given.end(), "--incognito") != given.end();
    EXPECT_EQ(keeps_nothing, c.site_password);
    if (c.site_password) {
      EXPECT_NE(std::find(given.begin(), given.end(), "--user-data-dir=" + folder + "/profile"),
                given.end());
    }
    EXPECT_EQ(viewer.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    started.Kill();
  }
}

}  // namespace
}  // namespace quorvex::testing
