#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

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

// The days a site is served for: `days` when it is a decimal number below
// 100000, else 30 (the compile's default).
int64_t DaysOf(const std::string& days);

struct FirstRun {
  // The recorded time; none when the file holds something unreadable, which
  // counts as expired.
  std::optional<int64_t> time;
  // Why the time could not be recorded (the site is then served from `now`).
  std::string problem;
};

// The recorded first run of `id` in `directory`; when there is none yet,
// records `now` (creating the directory, replacing the file atomically) and
// returns it.
FirstRun RecordFirstRun(const std::string& directory, const std::string& id, int64_t now);

// True when at least days * 86400 seconds have passed since `first_run`.
bool IsExpired(const std::optional<int64_t>& first_run, int64_t days, int64_t now);

}  // namespace quorvex::viewer
