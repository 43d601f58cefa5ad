// quorvex-setup: the installer program of an installation package. The
// package's archive lies behind this program or in "Setup.dat" beside it.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "archive/setup_package.h"
#include "installer/install_arguments.h"
#include "installer/install_error.h"
#include "installer/install_questions.h"
#include "installer/installation.h"
#include "installer/package_reader.h"
#include "installer/setup_wizard.h"
#include "viewer/access_gate.h"
#include "viewer/browser_launch.h"
#include "viewer/http_server.h"
#include "viewer/private_folder.h"
#include "viewer/secret_token.h"
#include "viewer/start_page.h"

namespace {

using namespace quorvex::setup;

constexpr const char* kProgram = "quorvex-setup";
// The wizard's window, in CSS pixels.
constexpr int kWindowWidth = 660;
constexpr int kWindowHeight = 640;

// The program file's path, links resolved.
std::string ProgramPath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "/proc/self/exe";
  path.resize(static_cast<size_t>(length));
  return path;
}

// The first line of `path`, without its line end.
std::string PasswordFrom(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InstallError("cannot read the password file " + path);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Run(const InstallArguments& arguments) {
  const InstallEnvironment env = InstallEnvironment::Current();
  InstallRequest request{.package_path = ProgramPath(),
                         .dest = arguments.dest,
                         .folder = std::nullopt,
                         .accept_licence = arguments.accept_licence,
                         .password = std::nullopt};
  if (arguments.password_file) request.password = PasswordFrom(*arguments.password_file);
  PackageReader package(request.package_path);
  TerminalQuestions questions;
  // The terminal's answers take the place of what the options leave open.
  if (!arguments.yes) AskInstallRequest(package, questions, env, request);
  const Installed installed = Install(package, request, env);
  std::cout << "Installed " << installed.program << "\n"
            << "To remove it, choose Uninstall in its launcher's menu, or run "
            << installed.uninstaller << "\n";
  if (!arguments.yes) AskUserDetails(package.Settings(), questions);
  return 0;
}

// The wizard in the browser, until the person finishes or cancels (or leaves
// it alone for an hour, the browser's window closed, say).
int RunWizard(const InstallArguments& arguments) {
  using Clock = std::chrono::steady_clock;
  const std::string program = ProgramPath();
  PackageReader package(program);
  quorvex::viewer::HttpServer server(0);
  quorvex::viewer::AccessGate gate(quorvex::viewer::NewSecretToken(), server.Address(),
                                   server.Port());
  // The window's start page and its browser profile, which keeps nothing on
  // disk: the user's alone, and gone with the run.
  std::optional<quorvex::viewer::PrivateFolder> run_folder;
  std::optional<quorvex::viewer::StartPage> start_page;
  if (!arguments.no_browser) {
    run_folder.emplace("quorvex-setup");
    start_page.emplace(run_folder->Path(), gate.Origin(), gate.Token());
    gate.OnTokenUsed([&start_page] { start_page->Remove(); });
  }
  SetupWizard wizard(package, InstallEnvironment::Current(), program, std::move(gate));
  std::shared_ptr<quorvex::viewer::StartedProgram> browser;
  if (arguments.no_browser) {
    std::cout << wizard.Gate().StartUrl() << std::endl;
  } else {
    quorvex::viewer::BrowserWindow window;
    window.url = start_page->Url();
    window.profile_directory = run_folder->Path() + "/profile";
    window.keep_nothing = true;
    window.window_class = quorvex::viewer::WindowClassOf(package.Settings().Value(kTitleKey));
    // Room for the wizard's longest page, the licence with the password and
    // the folder under it, and no more.
    window.width = kWindowWidth;
    window.height = kWindowHeight;
    quorvex::viewer::PrepareBrowserProfile(window.profile_directory);
    browser = quorvex::viewer::OpenBrowserWindow(window);
    if (!browser) {
      std::cerr << kProgram << ": cannot start a browser; open " << window.url << " in one\n";
    }
  }
  std::atomic<Clock::rep> last_request{Clock::now().time_since_epoch().count()};
  server.Run(
      [&](const quorvex::viewer::Request& request) {
        last_request = Clock::now().time_since_epoch().count();
        return wizard.Handle(request);
      },
      1,
      [&] {
        const Clock::duration idle =
            Clock::now().time_since_epoch() - Clock::duration(last_request.load());
        return wizard.Finished() || idle > std::chrono::hours(1);
      });
  // The window goes with the wizard: its browser, started with a profile of
  // its own that no other window shares, is ended.
  if (browser) browser->Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = ParseInstallArguments(arguments);
  if (const std::string* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << kProgram << ": " << *problem << "\n" << InstallUsage(kProgram);
    return 2;
  }
  const InstallArguments& options = std::get<InstallArguments>(parsed);
  if (options.help) {
    std::cout << InstallUsage(kProgram);
    return 0;
  }
  if (options.version) {
    std::cout << kProgram << " " << QUORVEX_VERSION << "\n";
    return 0;
  }
  if (options.install && !options.yes &&
      (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0)) {
    std::cerr << kProgram << ": --install without --yes asks its questions on a terminal\n"
              << InstallUsage(kProgram);
    return 2;
  }
  try {
    if (!options.install) return RunWizard(options);
    return Run(options);
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << "\n";
    return 1;
  }
}
