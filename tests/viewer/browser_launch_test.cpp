// The arguments the viewer and the installer start a browser with.
#include "viewer/browser_launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex::viewer {
namespace {

bool Has(const std::vector<std::string>& arguments, const std::string& argument) {
  return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

// Chromium will not start as root with its sandbox: only root's browser goes
// without it.
TEST(BrowserArguments, NoSandboxOnlyForRoot) {
  BrowserWindow window;
  window.url = "file:///run/user/1000/quorvex-viewer-x/start.html";
  const struct {
    uid_t user;
    bool without_sandbox;
  } cases[] = {{0, true}, {1, false}, {1000, false}, {65534, false}};
  for (const auto& c : cases) {
    const std::vector<std::string> arguments = BrowserArguments(window, c.user);
    EXPECT_EQ(Has(arguments, "--no-sandbox"), c.without_sandbox) << "uid " << c.user;
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.front(), "--app=" + window.url) << "uid " << c.user;
  }
}

TEST(BrowserArguments, WindowAsAsked) {
  BrowserWindow window;
  window.url = "http://127.1.2.3:4000/";
  window.width = 560;
  window.height = 640;
  window.profile_directory = "/tmp/p";
  window.keep_nothing = true;
  window.window_class = "Tide-Tables";
  EXPECT_EQ(
      BrowserArguments(window, 1000),
      (std::vector<std::string>{"--app=http://127.1.2.3:4000/", "--window-size=560,640",
                                "--user-data-dir=/tmp/p", "--incognito", "--class=Tide-Tables",
                                "--no-first-run", "--no-default-browser-check"}));
  BrowserWindow maximized;
  maximized.url = "http://127.1.2.3:4000/";
  maximized.maximized = true;
  EXPECT_EQ(BrowserArguments(maximized, 1000),
            (std::vector<std::string>{"--app=http://127.1.2.3:4000/", "--start-maximized",
                                      "--no-first-run", "--no-default-browser-check"}));
}

}  // namespace
}  // namespace quorvex::viewer
