/*
 * Converts between stored bytes and lines, accepting three kinds of line end but writing only CR
 * LF, so a mixed text comes back uniform.
 */
#include "project/text_lines.h"

namespace quorvex {

std::vector<std::string> ParseLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  // A separator at the very end opens no further line: "a\r\n" gives one line, "a\r\n\r\nb" gives
  // "a", "" and "b".
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

std::string SerializeLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

std::string OnOneLine(std::string_view text) {
  std::string line;
  // Remembers an open run of breaks, so "a\r\n\nb" becomes "a b".
  bool in_break = false;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      if (!in_break) line += ' ';
      in_break = true;
      continue;
    }
    in_break = false;
    line += c;
  }
  return line;
}

}  // namespace quorvex
