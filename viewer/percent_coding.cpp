/*
 * Translates between raw bytes and their percent-encoded form, and picks single fields out of form
 * bodies. FormField splits at the raw separators first and decodes afterwards, so a "%26" inside a
 * password stays part of its value instead of ending the field.
 */
#include "viewer/percent_coding.h"

namespace quorvex::viewer {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::optional<std::string> PercentDecoded(std::string_view text, bool plus_is_space) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      decoded += ' ';
    } else if (c != '%') {
      decoded += c;
    } else {
      // Both digits must lie inside the text: "%41" passes at i = 0 (2 < 3), "%4" is refused (2 >=
      // 2).
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      // Skips the digits, so decoded output is not decoded again: "%2541" gives "%41".
      i += 2;
    }
  }
  return decoded;
}

std::string PercentEncoded(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Unsigned, so that the shift gives an index from 0 to 15: byte 0xC3 gives 12 and 3, "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte) || kept.find(c) != std::string_view::npos) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string PercentEncodedPath(std::string_view text) { return PercentEncoded(text, "/"); }

std::optional<std::string> FormField(std::string_view body, std::string_view name) {
  while (!body.empty()) {
    const size_t end = body.find('&');
    const std::string_view field = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    const size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::optional<std::string> key = PercentDecoded(field.substr(0, equals), true);
    // The first match decides, even when its value is badly encoded; a field with an undecodable
    // name is passed over.
    if (key && *key == name) return PercentDecoded(field.substr(equals + 1), true);
  }
  return std::nullopt;
}

}  // namespace quorvex::viewer
