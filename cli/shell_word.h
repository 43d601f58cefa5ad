#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/shown_text.h"

namespace quorvex {

// `word` as one word of a shell command to copy: as it is when it holds only
// letters, digits and "/._-+,:@=", else in single quotes (a quote within
// written '\''). A word that ShownText would not show as it is (it holds a
// control character or a byte that is no UTF-8) is written in the shell's
// $'...' form instead, every byte outside printable ASCII as \xNN, so that
// the line shows nothing that acts on a terminal and still names the file.
inline std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@=";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  if (ShownText(word) == word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string quoted = "$'";
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace quorvex
