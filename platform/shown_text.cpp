#include "platform/shown_text.h"

#include <cstdio>

namespace quorvex {
namespace {

// One character of UTF-8 text: its code point and its length in bytes; a
// length of 0 when the bytes begin no valid UTF-8 sequence.
struct Character {
  char32_t code = 0;
  size_t length = 0;
};

Character NextCharacter(std::string_view text) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return {first, 1};
  Character c;
  char32_t least = 0;  // below it, the sequence is an overlong form
  if (first >= 0xC2 && first <= 0xDF) {
    c = {static_cast<char32_t>(first & 0x1F), 2};
    least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    c = {static_cast<char32_t>(first & 0x0F), 3};
    least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    c = {static_cast<char32_t>(first & 0x07), 4};
    least = 0x10000;
  } else {
    return {};  // a continuation byte, or a first byte that no code point has
  }
  if (text.size() < c.length) return {};
  for (size_t i = 1; i < c.length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    c.code = (c.code << 6) | (byte(i) & 0x3Fu);
  }
  // UTF-16's surrogates and code points past U+10FFFF are no characters.
  if (c.code < least || (c.code >= 0xD800 && c.code <= 0xDFFF) || c.code > 0x10FFFF) return {};
  return c;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// The escape of a control character.
std::string ControlEscape(char32_t code) {
  switch (code) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      break;
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, code < 0x80 ? "\\x%02x" : "\\u%04x",
                static_cast<unsigned>(code));
  return escape;
}

std::string ByteEscape(unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
  return escape;
}

// Whether a backslash before `rest` would read as the start of an escape.
bool ReadsAsEscape(std::string_view rest) {
  if (rest.empty()) return false;
  switch (rest.front()) {
    case '\\':
    case 'x':
    case 'u':
    case 'r':
    case 'n':
    case 't':
      return true;
    default:
      break;
  }
  const Character next = NextCharacter(rest);
  return next.length == 0 || IsControl(next.code);
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const Character c = NextCharacter(text.substr(i));
    if (c.length == 0) {
      shown += ByteEscape(static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    if (IsControl(c.code)) {
      shown += ControlEscape(c.code);
    } else {
      if (c.code == '\\' && ReadsAsEscape(text.substr(i + 1))) shown += '\\';
      shown.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return shown;
}

std::string ShownMessage(std::string_view message) {
  std::string shown;
  size_t line_start = 0;
  for (size_t i = 0; i + 1 < message.size(); ++i) {
    const std::string_view pair = message.substr(i, 2);
    if (pair != "\r\n" && pair != "\n\r") continue;
    shown += ShownText(message.substr(line_start, i - line_start));
    shown += '\n';
    line_start = i + 2;
    ++i;
  }
  shown += ShownText(message.substr(line_start));
  return shown;
}

}  // namespace quorvex
