/*
 * Builds a quoted JSON string byte by byte, without checking that the input is valid UTF-8.
 */
#include "cli/json.h"

#include <cstdio>

namespace quorvex {

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\f':
        json += "\\f";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        // Without the cast, bytes of UTF-8 sequences would be negative where char is signed and be
        // taken for controls.
        if (static_cast<unsigned char>(c) < 0x20) {
          // Six characters and the closing zero.
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          json += escape;
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

}  // namespace quorvex
