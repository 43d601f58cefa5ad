/*
 * Keeps the time of a site's first run in a small file per ID and decides from such a time whether
 * the site's days are over. RecordFirstRun reads the record or, when there is none, writes one.
 * IsExpired takes the time it returns and treats none as expired, so a missing record starts the
 * period while an unreadable one ends it.
 */
#include "viewer/expiry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "viewer/state_files.h"

namespace quorvex::viewer {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

bool AllDigits(const std::string& text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The whole content of an open file of at most kMostRecordBytes bytes; none
// when it cannot be read or is longer.
std::optional<std::string> ReadSmallFile(int fd) {
  constexpr size_t kMostRecordBytes = 64;
  std::string content;
  // One byte more than the limit, so that a longer file is noticed instead of passing as a cut-off
  // record.
  char buffer[kMostRecordBytes + 1];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return content;
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > kMostRecordBytes) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> StateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/quorvex-viewer";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/quorvex-viewer";
  return std::nullopt;
}

std::string StateFileName(const std::string& id) {
  if (AllDigits(id, 10)) return id;
  static constexpr char kHex[] = "0123456789abcdef";
  // The "x" keeps these names apart from plain digit IDs: "a/b" becomes "x612f62", while "12"
  // stays "12".
  std::string name = "x";
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    name += kHex[byte >> 4];
    name += kHex[byte & 0x0F];
  }
  return name;
}

std::optional<int64_t> DaysOf(std::string_view days) {
  if (days.empty() || days.front() < '0' || days.front() > '9') return std::nullopt;
  int64_t value = 0;
  const char* last = days.data() + days.size();
  const auto [end, error] = std::from_chars(days.data(), last, value);
  // The test of end refuses trailing text, as in "30d"; a number too large for int64_t comes back
  // as an error.
  if (error != std::errc() || end != last || value < 1 || value > kMostDays) {
    return std::nullopt;
  }
  return value;
}

FirstRun RecordFirstRun(const std::string& directory, const std::string& id, int64_t now) {
  const std::string path = directory + "/" + StateFileName(id);
  // A record that is there but cannot be read counts as expired: it is never
  // replaced by a fresh one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // ENOENT and ENOTDIR mean that there is no record yet and lead on to writing one; other
  // failures, such as EACCES, must not.
  if (fd < 0 && errno != ENOENT && errno != ENOTDIR) {
    return {std::nullopt, "cannot read the first run from " + path + ": " + std::strerror(errno)};
  }
  if (fd >= 0) {
    std::optional<std::string> content = ReadSmallFile(fd);
    ::close(fd);
    if (!content) return {std::nullopt, "cannot read the first run from " + path};
    // The record is written with a newline at its end, which from_chars would leave unread,
    // failing the test of end below.
    while (!content->empty() && std::isspace(static_cast<unsigned char>(content->back()))) {
      content->pop_back();
    }
    int64_t time = 0;
    const char* last = content->data() + content->size();
    const auto [end, error] = std::from_chars(content->data(), last, time);
    if (error == std::errc() && end == last && !content->empty()) return {time, ""};
    return {std::nullopt, ""};
  }
  if (!MakePrivateDirectories(directory) || !WriteAtomically(path, std::to_string(now) + "\n")) {
    return {now, "cannot record the first run in " + path + ": " + std::strerror(errno)};
  }
  return {now, ""};
}

bool IsExpired(const std::optional<int64_t>& first_run, int64_t days, int64_t now) {
  if (!first_run) return true;
  // With days = 1 and a first run at 1000, this turns true at now = 87400. For days up to
  // kMostDays the product stays far inside int64_t.
  return now - *first_run >= days * kSecondsPerDay;
}

}  // namespace quorvex::viewer
