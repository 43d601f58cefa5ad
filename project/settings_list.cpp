/*
 * Settings are kept as plain "name=value" lines and searched anew on each call through
 * IndexOfName, so reading, replacing and deleting agree on which of several duplicates counts.
 */
#include "project/settings_list.h"

#include <cassert>
#include <utility>

#include "archive/ascii.h"

namespace quorvex {

int SettingsList::IndexOfName(std::string_view name) const {
  assert(name.find('=') == std::string_view::npos && "setting names never hold '='");
  for (int i = 0; i < lines_.Count(); ++i) {
    const std::string_view line = lines_[i];
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && AsciiEqualIgnoreCase(line.substr(0, equals), name))
      return i;
  }
  return -1;
}

std::string SettingsList::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  if (index < 0) return "";
  const std::string& line = lines_[index];
  // Cuts at the first "=", so "Title=a=b" reads as "a=b".
  return line.substr(line.find('=') + 1);
}

bool SettingsList::Flag(std::string_view name) const { return Value(name) == "1"; }

void SettingsList::SetValue(std::string_view name, std::string_view value) {
  const int index = IndexOfName(name);
  if (value.empty()) {
    // Only the first match goes; a later duplicate, if there is one, then becomes the entry that
    // Value reads.
    if (index >= 0) lines_.Delete(index);
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (index >= 0) {
    lines_.Set(index, std::move(line));
  } else {
    lines_.Add(std::move(line));
  }
}

}  // namespace quorvex
