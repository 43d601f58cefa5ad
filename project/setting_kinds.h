#pragma once

#include <optional>
#include <span>
#include <string_view>

// Every key a project file holds, with the kind of value it takes: the table
// that the command line checks assignments against and that the user's
// documentation lists.
namespace quorvex {

enum class SettingKind {
  kFlag,         // "1" on, "0" off
  kDays,         // a whole number of days
  kText,         // any one line
  kDirectory,    // an existing folder
  kPage,         // an existing file inside the web directory
  kFile,         // an existing file
  kOutputPath,   // a file the compile writes; need not exist
  kDestination,  // one of kDestinations
  kPassword,     // never given on the command line
  kRecorded,     // written by the program itself (LastCompiled)
};

struct SettingKey {
  std::string_view name;  // as the program writes it
  SettingKind kind;
};

// The folders an installation package may install into by default (DestDir).
inline constexpr std::string_view kDestinations[] = {"Program Files", "Desktop", "Windows",
                                                     "Setup Directory"};

// Every key of the project, fields first, in a fixed order.
std::span<const SettingKey> KnownSettingKeys();

// The key named `name`, ASCII letter case ignored; none for an unknown name.
std::optional<SettingKey> FindSettingKey(std::string_view name);

// The known key nearest to `name` by edit distance (letter case ignored),
// when it is near enough to be a slip of the keyboard: at most a third of the
// longer name's letters apart (one at least), a swap of two neighbours
// counting as one. None when nothing is that near.
std::optional<std::string_view> NearestSettingKey(std::string_view name);

}  // namespace quorvex
