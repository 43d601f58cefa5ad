#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// When a site with `Days` stops being served. The first run's time is kept
// per site `ID` in the file <state directory>/<ID>, as decimal seconds since
// the Unix epoch followed by "\n".
namespace quorvex::viewer {

// $XDG_STATE_HOME/quorvex-viewer when that is an absolute path, else
// $HOME/.local/state/quorvex-viewer; none when neither is set.
std::optional<std::string> StateDirectory();

// The file name for a site ID: the ID itself when it is 1 to 10 decimal
// digits (what the compile writes), else "x" and the hex digits of its bytes,
// so that no ID can name a path outside the state directory.
std::string StateFileName(const std::string& id);

// The most days a site may be served for.
inline constexpr int64_t kMostDays = 36500;

// The days a site is served for: `days` when it is a whole number from 1 to
// kMostDays in decimal digits; none for any other text.
std::optional<int64_t> DaysOf(std::string_view days);

struct FirstRun {
  // The recorded time; none when the file cannot be read or holds something
  // else, which counts as expired.
  std::optional<int64_t> time;
  // What went wrong, to tell the user: the record could not be read, or
  // could not be written (the site is then served from `now`).
  std::string problem;
};

// The recorded first run of `id` in `directory`; when there is no file yet,
// records `now` (creating the directory, replacing the file atomically) and
// returns it. An existing file is never replaced.
FirstRun RecordFirstRun(const std::string& directory, const std::string& id, int64_t now);

// True when at least days * 86400 seconds have passed since `first_run`.
bool IsExpired(const std::optional<int64_t>& first_run, int64_t days, int64_t now);

}  // namespace quorvex::viewer
