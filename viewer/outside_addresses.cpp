#include "viewer/outside_addresses.h"

#include "archive/site_keys.h"

namespace quorvex::viewer {

std::optional<std::string> OutsideAddress(std::string_view address) {
  if (address.empty() || address.size() > kMostAddressBytes) return std::nullopt;
  for (const char c : address) {
    if (c <= ' ' || c >= 0x7F) return std::nullopt;
  }
  if (!OpensOutsideTheSite(address)) return std::nullopt;
  return std::string(address);
}

std::string WebSearchAddress(std::string_view words) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address = "https://duckduckgo.com/?q=";
  for (const char c : words) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      address += c;
    } else {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0x0F];
    }
  }
  return address;
}

}  // namespace quorvex::viewer
