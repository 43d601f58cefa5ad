// quorvex-viewer: serves the site stored at the end of its own file, or in
// the data file beside it, to a browser window on this computer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "archive/site_data_file.h"
#include "viewer/access_gate.h"
#include "viewer/arguments.h"
#include "viewer/browser_launch.h"
#include "viewer/expiry_store.h"
#include "viewer/http_server.h"
#include "viewer/router.h"
#include "viewer/secret_token.h"
#include "viewer/site_archive.h"
#include "viewer/window_watch.h"

namespace {

using namespace quorvex::viewer;

constexpr const char* kProgram = "quorvex-viewer";
constexpr const char* kSelf = "/proc/self/exe";

// The program file's path, links resolved: for messages, and the place of its
// data file.
std::string ProgramPath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink(kSelf, path.data(), path.size());
  if (length <= 0) return kSelf;
  path.resize(static_cast<size_t>(length));
  return path;
}

int Fail(const std::string& message) {
  std::cerr << kProgram << ": " << message << '\n';
  return 1;
}

// The site in the program's own file; else the one in its data file, which
// a program compiled with a separate data file has beside it. Null after the
// reason why there is none was told on one line.
std::unique_ptr<SiteArchive> OpenSite(const std::string& program) {
  try {
    return std::make_unique<SiteArchive>(kSelf);
  } catch (const NoSiteError&) {
    // No site behind the program: it is served from its data file.
  } catch (const DamagedSiteError& error) {
    Fail("the site in " + program + " is damaged: " + error.what());
    return nullptr;
  } catch (const std::exception& error) {
    Fail(error.what());
    return nullptr;
  }

  const std::string data_file = quorvex::SiteDataFileFor(program);
  struct stat status {};
  if (::stat(data_file.c_str(), &status) != 0) {
    if (errno == ENOENT) {
      Fail(program + " holds no site to show, and its data file " + data_file + " is missing");
      return nullptr;
    }
    // Any other reason is told by the mapping below.
  } else if (!S_ISREG(status.st_mode)) {
    Fail("the data file " + data_file + " is not a file");
    return nullptr;
  }
  try {
    return std::make_unique<SiteArchive>(data_file);
  } catch (const NoSiteError& error) {
    Fail("the data file " + data_file + " holds no site (" + error.what() + ")");
  } catch (const DamagedSiteError& error) {
    Fail("the site in the data file " + data_file + " is damaged: " + error.what());
  } catch (const std::exception& error) {
    Fail(error.what());
  }
  return nullptr;
}

int Serve(const Options& options) {
  const std::unique_ptr<SiteArchive> site = OpenSite(ProgramPath());
  if (!site) return 1;

  HttpServer server(options.port);
  std::unique_ptr<WindowWatch> windows;
  if (!options.no_browser) windows = std::make_unique<WindowWatch>(WindowWatch::Clock::now());
  ExpiryFacts expiry{
      StateDirectory(), [] { return static_cast<int64_t>(std::time(nullptr)); },
      [](const std::string& problem) { std::cerr << kProgram << ": " << problem << '\n'; }};
  Router router(*site, AccessGate(NewSecretToken(), server.Port()), windows.get(),
                std::move(expiry));

  const std::string url = router.Gate().StartUrl();
  if (options.no_browser) {
    std::cout << url << std::endl;
  } else {
    const bool maximized = router.Settings() != nullptr && router.Settings()->Flag("Maximize");
    if (!OpenBrowserWindow(url, maximized)) {
      std::cerr << kProgram << ": cannot start a browser; open " << url << " in one\n";
    }
  }

  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  std::function<bool()> tick;
  if (windows) tick = [&windows] { return windows->AllGone(WindowWatch::Clock::now()); };
  server.Run([&router](const Request& request) { return router.Handle(request); }, threads,
             std::move(tick));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGCHLD, SIG_IGN);  // browsers started for the site are not waited for
  try {
    const Options options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << HelpText();
      return 0;
    }
    if (options.version) {
      std::cout << kProgram << ' ' << QUORVEX_VERSION << '\n';
      return 0;
    }
    return Serve(options);
  } catch (const UsageError& error) {
    std::cerr << kProgram << ": " << error.what() << " (see " << kProgram << " --help)\n";
    return 2;
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
