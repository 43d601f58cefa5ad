#pragma once

#include <string>
#include <string_view>

#include "project/line_list.h"

namespace quorvex {

// The project's settings: an ordered list of lines in which a line holding
// "=" is an entry, its name the text before the first "=" and its value the
// rest. Lines without "=" are kept but are no entry. Names match without regard
// to ASCII letter case, the first matching entry wins, and a missing entry
// reads as the empty value. SetValue never writes an empty value, so missing
// and empty are one state.
//
// Names passed in never hold "=" (callers use fixed keys); debug builds assert
// it.
class SettingsList {
 public:
  SettingsList() = default;

  // Index of the first line that is an entry named `name`, or -1.
  int IndexOfName(std::string_view name) const;

  // The value of the first entry named `name`, or "" when there is none.
  std::string Value(std::string_view name) const;
  // True only for the value "1".
  bool Flag(std::string_view name) const;

  // A non-empty value replaces the first entry named `name` in place with
  // `name` as passed, "=" and `value`, or is appended when there is no such
  // entry. The empty value deletes the first such entry, if any.
  void SetValue(std::string_view name, std::string_view value);

  const LineList& Lines() const { return lines_; }
  int Count() const { return lines_.Count(); }
  bool Empty() const { return lines_.Empty(); }
  void Clear() { lines_.Clear(); }

  // The stored form (see text_lines.h); SetText replaces the whole list.
  std::string Text() const { return lines_.Text(); }
  void SetText(std::string_view bytes) { lines_.SetText(bytes); }

  bool operator==(const SettingsList&) const = default;

 private:
  LineList lines_;
};

}  // namespace quorvex
