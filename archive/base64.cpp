/*
 * Converts between bytes and base64 text, three bytes against four characters. Both directions
 * collect a group in 24 bits, first item highest, and take it apart by shifting.
 */
#include "archive/base64.h"

#include <algorithm>
#include <cstdint>

namespace quorvex {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits `c` stands for; -1 for a character outside the alphabet.
int SixBits(char c) {
  const size_t at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string Base64Encoded(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < count ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      // A group of count bytes needs count + 1 characters. The single byte "M" (0x4D) gives the
      // group 0x4D0000, whose top sixes are 19 and 16, so the text is "TQ==".
      text += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
    }
  }
  return text;
}

std::optional<std::string> Base64Decoded(std::string_view text) {
  // Empty text passes and decodes to an empty string, not to none.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding only at the very end: "xx==" or "xxx=".
    size_t padding = 0;
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Only counted padding is skipped; a "=" anywhere else reaches SixBits, which returns -1,
      // and the whole text is refused.
      const int bits = k < 4 - padding ? SixBits(text[i + k]) : 0;
      if (bits < 0) return std::nullopt;
      group = group << 6 | static_cast<uint32_t>(bits);
    }
    for (size_t k = 0; k < 3 - padding; ++k) {
      bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xff);
    }
  }
  return bytes;
}

}  // namespace quorvex
