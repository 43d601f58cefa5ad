#include "viewer/browser_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app_browsers.h"
#include "viewer/expiry_store.h"
#include "viewer/state_files.h"

extern char** environ;

namespace quorvex::viewer {
namespace {

// Password saving off: the site's passwords are typed into the viewer's own
// page and are not to be kept by the browser.
constexpr std::string_view kProfilePreferences =
    "{\"credentials_enable_service\": false, \"profile\": {\"password_manager_enabled\": false}}\n";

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

// A descriptor of `log_file` for a started program's output, truncated (the
// browser's, once a run) or appended to; -1 for none (the viewer's own
// output). A file that cannot be opened gives /dev/null: the browser's
// messages are not the user's.
class OutputFile {
 public:
  enum class Start { kEmpty, kAtTheEnd };
  OutputFile(const std::string& log_file, Start start) {
    if (log_file.empty()) return;
    const int mode = start == Start::kEmpty ? O_TRUNC : O_APPEND;
    fd_ = ::open(log_file.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC, 0600);
    if (fd_ < 0) fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Starts `program` with `arguments`, detached from the viewer's terminal input
// and holding no descriptor but standard output and error (`output` when it
// is one), in a session of its own when `own_session`, and waits for it on
// a thread of its own. Null when it could not be started.
std::shared_ptr<StartedProgram> Spawn(const std::string& program,
                                      std::vector<std::string> arguments, const OutputFile& output,
                                      const ProgramEnded& ended, bool own_session = false) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output.Fd() >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output.Fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.Fd(), STDERR_FILENO);
  }
  // The viewer's own descriptors are all close-on-exec; this also covers any
  // a library opened without it, so the browser holds none of the viewer's
  // sockets or files once the viewer is gone.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error =
      posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return nullptr;
  auto started = std::make_shared<StartedProgram>(child);
  // Reaps the child, which may well outlive the viewer (a browser that goes
  // on with other windows): the thread is left to the end of the process.
  std::thread([child, ended, started] {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    started->Ended();
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited == child && ended) ended(status);
  }).detach();
  return started;
}

bool HasDesktop() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

void StartedProgram::Stop() {
  const std::lock_guard lock(mutex_);
  if (!ended_) ::kill(pid_, SIGTERM);
}

void StartedProgram::Ended() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
}

std::vector<std::string> BrowserArguments(const BrowserWindow& window, uid_t effective_uid) {
  std::vector<std::string> arguments = {"--app=" + window.url};
  if (window.maximized) arguments.push_back("--start-maximized");
  if (window.width > 0 && window.height > 0) {
    arguments.push_back("--window-size=" + std::to_string(window.width) + "," +
                        std::to_string(window.height));
  }
  if (!window.profile_directory.empty()) {
    arguments.push_back("--user-data-dir=" + window.profile_directory);
  }
  if (window.keep_nothing) arguments.push_back("--incognito");
  if (!window.window_class.empty()) arguments.push_back("--class=" + window.window_class);
  arguments.push_back("--no-first-run");
  arguments.push_back("--no-default-browser-check");
  if (effective_uid == 0) arguments.push_back(kRootBrowserSwitch);
  return arguments;
}

std::shared_ptr<StartedProgram> OpenBrowserWindow(const BrowserWindow& window,
                                                  const ProgramEnded& ended) {
  const OutputFile output(window.log_file, OutputFile::Start::kEmpty);
  const uid_t user = ::geteuid();
  bool told = false;
  for (const char* name : kAppBrowsers) {
    const std::optional<std::string> browser = FindOnPath(name);
    if (!browser) continue;
    if (user == 0 && !told) {
      told = true;
      // First in the log, so that whoever reads it knows why the browser
      // warns about its sandbox.
      constexpr std::string_view kAsRoot =
          "Running as root: the browser is started with --no-sandbox, without which it does "
          "not start for root. Pages then run without the browser's sandbox; run the program "
          "as an ordinary user instead.\n";
      const int fd = output.Fd() >= 0 ? output.Fd() : STDERR_FILENO;
      if (::write(fd, kAsRoot.data(), kAsRoot.size()) < 0) {
        // The log is the browser's; a line that cannot be written is lost.
      }
    }
    if (auto started = Spawn(*browser, BrowserArguments(window, user), output, ended)) {
      return started;
    }
  }
  const std::optional<std::string> opener = FindOnPath("xdg-open");
  if (!opener) return nullptr;
  return Spawn(*opener, {window.url}, output, ended);
}

bool OpenBrowserWindow(const std::string& url, bool maximized) {
  BrowserWindow window;
  window.url = url;
  window.maximized = maximized;
  return OpenBrowserWindow(window) != nullptr;
}

bool RunFromPath(const std::string& name, const std::vector<std::string>& arguments) {
  const std::optional<std::string> program = FindOnPath(name);
  return program &&
         Spawn(*program, arguments, OutputFile("", OutputFile::Start::kEmpty), nullptr) != nullptr;
}

bool StartDetached(const std::string& path) {
  return Spawn(path, {}, OutputFile("", OutputFile::Start::kEmpty), nullptr, true) != nullptr;
}

bool ShowMessageWindow(const std::string& title, const std::string& text,
                       const std::string& log_file) {
  if (!HasDesktop()) return false;
  const std::vector<std::pair<const char*, std::vector<std::string>>> tools = {
      {"zenity", {"--info", "--no-markup", "--title=" + title, "--text=" + text}},
      {"kdialog", {"--title", title, "--msgbox", text}},
      {"xmessage", {"-center", "-title", title, text}},
  };
  // After what the browser said, which tells why it opened no window.
  const OutputFile output(log_file, OutputFile::Start::kAtTheEnd);
  for (const auto& [name, arguments] : tools) {
    const std::optional<std::string> tool = FindOnPath(name);
    if (tool && Spawn(*tool, arguments, output, nullptr) != nullptr) return true;
  }
  return false;
}

std::string WindowClassOf(std::string_view title) {
  std::string name;
  bool gap = false;
  for (const char c : title) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '-';
    gap = false;
    name += c;
  }
  return name.empty() ? "quorvex-site" : name;
}

std::string ProfileNameOf(const std::string& id, const std::string& program) {
  if (!id.empty()) return StateFileName(id);
  // FNV-1a: the same path gives the same name in every run.
  uint64_t hash = 14695981039346656037ull;
  for (const char c : program) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("path-") + hex;
}

bool PrepareBrowserProfile(const std::string& directory) {
  if (!MakePrivateDirectories(directory + "/Default")) return false;
  const std::string preferences = directory + "/Default/Preferences";
  const int fd = ::open(preferences.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST;  // the browser's own, kept as it is
  const bool written = ::write(fd, kProfilePreferences.data(), kProfilePreferences.size()) ==
                       static_cast<ssize_t>(kProfilePreferences.size());
  ::close(fd);
  if (!written) ::unlink(preferences.c_str());
  return written;
}

}  // namespace quorvex::viewer
