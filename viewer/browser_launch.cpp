#include "viewer/browser_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

extern char** environ;

namespace quorvex::viewer {
namespace {

// Chromium-family browsers that know --app, most common first.
constexpr const char* kAppBrowsers[] = {
    "chromium",      "chromium-browser", "google-chrome", "google-chrome-stable",
    "brave-browser", "microsoft-edge",   "vivaldi",
};

// The first executable file `name` in a directory of $PATH.
std::optional<std::string> FindOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!directories.empty()) {
    const size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    directories = colon == std::string_view::npos ? "" : directories.substr(colon + 1);
    if (directory.empty() || directory.front() != '/') continue;  // never the working directory
    const std::string candidate = std::string(directory) + "/" + std::string(name);
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// Starts `program` with `arguments`, detached from the viewer's terminal input
// and holding no descriptor but standard output and error.
bool Spawn(const std::string& program, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The viewer's own descriptors are all close-on-exec; this also covers any
  // a library opened without it, so the browser holds none of the viewer's
  // sockets or files once the viewer is gone.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0;
}

}  // namespace

bool OpenBrowserWindow(const std::string& url, bool maximized) {
  for (const char* name : kAppBrowsers) {
    const std::optional<std::string> browser = FindOnPath(name);
    if (!browser) continue;
    std::vector<std::string> arguments = {"--app=" + url};
    if (maximized) arguments.push_back("--start-maximized");
    if (Spawn(*browser, arguments)) return true;
  }
  return RunFromPath("xdg-open", {url});
}

bool RunFromPath(const std::string& name, const std::vector<std::string>& arguments) {
  const std::optional<std::string> program = FindOnPath(name);
  return program && Spawn(*program, arguments);
}

}  // namespace quorvex::viewer
