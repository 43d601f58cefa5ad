#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Splits a command line into words. Characters up to and including the
// space (every byte from 0x00 to 0x20) separate words; a double quote
// switches grouping on and off, so that separators between quotes belong to
// the word; the quotes themselves are dropped ("" alone is an empty word).
std::vector<std::string> SplitCommandLine(std::string_view line);

// True when the extension of the path's last component (from its last "."
// on) is ".qvx" in any letter case.
bool HasProjectExtension(std::string_view path);

// The long form of a path: each component that exists stays as it is, and
// one that does not exist becomes empty, so that a missing file yields a path
// ending in "/". A path without "/" stays unchanged.
std::string LongPathForm(const std::string& path);

// What the start of a run does with its arguments (the words after the
// program's own path).
enum class StartCommand {
  kReopenLast,   // no arguments: reopen the last project or start a new one
  kOpenProject,  // one argument with the project extension: open it
  kBatch,        // "/COMPILE", "-COMPILE" or "-C" in any letter case, then more: compile each
  kNothing,      // anything else: keep the empty state of creation
};
StartCommand ClassifyArguments(const std::vector<std::string>& arguments);

}  // namespace quorvex
