#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::viewer {

// A browser window to open for a site.
struct BrowserWindow {
  std::string url;
  bool maximized = false;
  // The browser profile of the site's own (--user-data-dir); "" for the
  // browser's default profile.
  std::string profile_directory;
  // The browser keeps no history, session, cache or cookies on disk
  // (--incognito): for sites with passwords, whose titles and pages must not
  // reach the disk.
  bool keep_nothing = false;
  // The window's application class (--class), so that the desktop groups the
  // site as an application of its own; "" for the browser's.
  std::string window_class;
  // The file that receives the browser's standard output and error,
  // truncated; "" leaves them the viewer's own.
  std::string log_file;
  // The window's size in CSS pixels (--window-size=W,H); 0 leaves it the
  // browser's.
  int width = 0;
  int height = 0;
};

// The arguments a Chromium-family browser gets for `window`: --app=URL
// first, then --start-maximized when `maximized`, the window's size, the
// profile, --incognito when `keep_nothing`, the class, --no-first-run and
// --no-default-browser-check; and --no-sandbox when `effective_uid` is 0,
// since the browser refuses to start as root with its sandbox.
std::vector<std::string> BrowserArguments(const BrowserWindow& window, uid_t effective_uid);

// Called once, on a thread of its own, with the wait status of a started
// program when it has ended.
using ProgramEnded = std::function<void(int wait_status)>;

// A program this process started, which it may ask to end. Its process id is
// never signalled once the program has ended, so no other process that
// gets the same id later can be. Thread-safe.
class StartedProgram {
 public:
  explicit StartedProgram(pid_t pid) : pid_(pid) {}
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Asks the program to end (SIGTERM), unless it has ended already.
  void Stop();
  // Called by the thread that waits for the program, once it has ended and
  // before it is reaped.
  void Ended();

 private:
  std::mutex mutex_;
  const pid_t pid_;
  bool ended_ = false;
};

// Opens `window.url` in a window of its own: a Chromium-family browser in app
// mode (BrowserArguments for this process's effective user; as root the log
// says that the browser runs without its sandbox) when one is on the PATH,
// else the desktop's default browser through xdg-open. No shell is
// involved; the started program is waited for on a thread of its own, which
// calls `ended` (when set). Returns the program started; null when nothing
// could be started.
std::shared_ptr<StartedProgram> OpenBrowserWindow(const BrowserWindow& window,
                                                  const ProgramEnded& ended = nullptr);
bool OpenBrowserWindow(const std::string& url, bool maximized);

// Starts the program `name`, found in a directory of $PATH given as a full
// path, with `arguments`, as OpenBrowserWindow starts a browser: no shell,
// standard input from /dev/null, no descriptor of the viewer's but standard
// output and error, waited for on a thread of its own. Returns false when
// there is no such program or it could not be started.
bool RunFromPath(const std::string& name, const std::vector<std::string>& arguments);

// Starts the program at the absolute `path` with no arguments as
// RunFromPath starts one, in a session of its own, so that it goes on when
// this process and its terminal are gone. False when it could not be
// started.
bool StartDetached(const std::string& path);

// Shows `text` under `title` in a small window of the desktop with the first
// of zenity, kdialog and xmessage on the PATH, its output added to
// `log_file` ("" leaves it the viewer's). False when there is no desktop ($DISPLAY and
// $WAYLAND_DISPLAY unset or empty) or none of these programs.
bool ShowMessageWindow(const std::string& title, const std::string& text,
                       const std::string& log_file);

// The window class for a site with `title`: its ASCII letters and digits,
// every other run of characters written as one "-"; "quorvex-site" when
// that leaves nothing.
std::string WindowClassOf(std::string_view title);

// The name of a site's browser profile directory: from the site's `id` when
// known (as StateFileName names it), else "path-" and a stable hash of the
// `program` path (a locked site's ID cannot be read before its password).
std::string ProfileNameOf(const std::string& id, const std::string& program);

// Makes the profile `directory` (mode 0700) and, when it has none, its
// "Default/Preferences" with password saving turned off. False when that
// could not be done (the browser then makes the profile as it likes).
bool PrepareBrowserProfile(const std::string& directory);

}  // namespace quorvex::viewer
