// quorvex-viewer: serves the site stored at the end of its own file, or in
// the data file beside it, to a browser window on this computer.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/site_data_file.h"
#include "viewer/access_gate.h"
#include "viewer/arguments.h"
#include "viewer/browser_launch.h"
#include "viewer/expiry_store.h"
#include "viewer/http_server.h"
#include "viewer/private_folder.h"
#include "viewer/router.h"
#include "viewer/secret_token.h"
#include "viewer/site_archive.h"
#include "viewer/start_page.h"
#include "viewer/state_files.h"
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

// The browser window for the site: its own profile and window class, its
// output in the state directory's browser.log. A site with passwords gets a
// profile in the run's private folder, gone with the run, in which the
// browser keeps nothing on disk: no title or page of it is left behind.
BrowserWindow WindowFor(const std::string& url, const Router& router, const SiteArchive& site,
                        const std::string& program, const PrivateFolder& run_folder,
                        const std::optional<std::string>& state_directory) {
  const SiteSettings* settings = router.Settings();
  BrowserWindow window;
  window.url = url;
  window.maximized = settings != nullptr && settings->Flag("Maximize");
  // A locked site's title cannot be read yet: the program's name stands for it.
  const std::string title = settings != nullptr ? settings->Value("Title") : "";
  window.window_class =
      WindowClassOf(title.empty() ? program.substr(program.rfind('/') + 1) : title);
  window.log_file = "/dev/null";
  if (state_directory && MakePrivateDirectories(*state_directory)) {
    window.log_file = *state_directory + "/browser.log";
  }
  if (settings == nullptr || site.HasProtectedPages()) {
    window.keep_nothing = true;
    window.profile_directory = run_folder.Path() + "/profile";
  } else if (state_directory) {
    window.profile_directory =
        *state_directory + "/profiles/" + ProfileNameOf(settings->Value("ID"), program);
  }
  if (!window.profile_directory.empty()) PrepareBrowserProfile(window.profile_directory);
  return window;
}

// Tells on one line, and in a small window where there is a desktop, that no
// browser window came and where to open the site by hand: the start page,
// whose address holds no secret (the message window's program gets it on
// its command line).
void TellNoWindow(const std::string& url, const BrowserWindow& window) {
  std::cerr << kProgram << ": no browser window could be opened; open " << url << " in a browser"
            << std::endl;
  const std::string text =
      "No browser window could be opened for this site.\n\nOpen this address in a browser:\n";
  ShowMessageWindow(kProgram, text + url, window.log_file);
}

int Serve(const Options& options, const std::string& name) {
  const std::string program = ProgramPath();
  const std::unique_ptr<SiteArchive> site = OpenSite(program);
  if (!site) return 1;

  HttpServer server(options.port);
  std::unique_ptr<WindowWatch> windows;
  if (!options.no_browser) windows = std::make_unique<WindowWatch>();
  const std::optional<std::string> state_directory = StateDirectory();
  ExpiryFacts expiry{
      state_directory, [] { return static_cast<int64_t>(std::time(nullptr)); },
      [](const std::string& problem) { std::cerr << kProgram << ": " << problem << '\n'; }};
  AccessGate gate(NewSecretToken(), server.Address(), server.Port());
  // The window's start page and, for a site with passwords, its profile:
  // the user's alone, and gone with the run.
  std::optional<PrivateFolder> run_folder;
  std::optional<StartPage> start_page;
  if (!options.no_browser) {
    run_folder.emplace("quorvex-viewer");
    start_page.emplace(run_folder->Path(), gate.Origin(), gate.Token());
    gate.OnTokenUsed([&start_page] { start_page->Remove(); });
  }
  // The site's pages are served from a port of their own: another origin
  // than the viewer's UI.
  Listeners listeners{server.Address(), server.Port(), server.AddListener(),
                      [&server] { return server.AddListener(); }};
  Router router(*site, std::move(gate), std::move(listeners), windows.get(), std::move(expiry));

  std::function<bool()> tick;
  if (options.no_browser) {
    std::cout << router.Gate().StartUrl() << std::endl;
    std::cerr << NoBrowserHint(name) << std::endl;
  } else {
    const std::string url = start_page->Url();
    // Set when the browser could not be started, or ended with a failure
    // before its window reported. A browser that hands its window to one
    // already running ends at once with success: its window reports later.
    auto failed = std::make_shared<std::atomic<bool>>(false);
    const BrowserWindow window =
        WindowFor(url, router, *site, program, *run_folder, state_directory);
    const bool started = OpenBrowserWindow(window, [failed](int status) {
                           if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) *failed = true;
                         }) != nullptr;
    if (!started) *failed = true;
    const auto deadline = WindowWatch::Clock::now() + std::chrono::seconds(options.window_wait);
    tick = [&windows, failed, deadline, url, window, told = false]() mutable {
      const auto now = WindowWatch::Clock::now();
      if (!told && !windows->SeenAny() && (*failed || now >= deadline)) {
        told = true;
        TellNoWindow(url, window);
      }
      return windows->AllGone(now);
    };
  }

  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  server.Run([&router](const Request& request) { return router.Handle(request); }, threads,
             std::move(tick));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string name = ProgramName(argc > 0 ? argv[0] : nullptr, kProgram);
  try {
    const Options options =
        ParseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (options.help) {
      std::cout << HelpText(name);
      return 0;
    }
    if (options.version) {
      std::cout << kProgram << ' ' << QUORVEX_VERSION << '\n';
      return 0;
    }
    return Serve(options, name);
  } catch (const UsageError& error) {
    std::cerr << kProgram << ": " << error.what() << " (see " << name << " --help)\n";
    return 2;
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
