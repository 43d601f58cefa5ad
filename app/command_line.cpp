#include "app/command_line.h"

#include <sys/stat.h>

#include <utility>

#include "archive/ascii.h"

namespace quorvex {
namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// True when a directory entry exists at `path` (a dangling link counts).
bool EntryExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size()) return words;
    std::string word;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsSeparator(line[i])); ++i) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        word += line[i];
      }
    }
    words.push_back(std::move(word));
  }
}

bool HasProjectExtension(std::string_view path) {
  const size_t name_start = path.rfind('/') + 1;  // 0 when there is no "/"
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < name_start) return false;
  return AsciiEqualIgnoreCase(path.substr(dot), ".qvx");
}

std::string LongPathForm(const std::string& path) {
  std::string rest = path;
  std::string result;
  for (size_t slash = rest.rfind('/'); slash != std::string::npos; slash = rest.rfind('/')) {
    const std::string name = EntryExists(rest) ? rest.substr(slash + 1) : std::string();
    result = "/" + name + result;
    rest.resize(slash);
  }
  return rest + result;
}

StartCommand ClassifyArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return StartCommand::kReopenLast;
  if (arguments.size() == 1) {
    return HasProjectExtension(arguments[0]) ? StartCommand::kOpenProject : StartCommand::kNothing;
  }
  const std::string& first = arguments[0];
  // "-COMPILE" is the switch in the form of this system's other programs.
  return AsciiEqualIgnoreCase(first, "/COMPILE") || AsciiEqualIgnoreCase(first, "-COMPILE") ||
                 AsciiEqualIgnoreCase(first, "-C")
             ? StartCommand::kBatch
             : StartCommand::kNothing;
}

}  // namespace quorvex
