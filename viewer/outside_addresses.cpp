#include "viewer/outside_addresses.h"

#include "archive/site_keys.h"
#include "viewer/percent_coding.h"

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
  return "https://duckduckgo.com/?q=" + PercentEncoded(words);
}

}  // namespace quorvex::viewer
