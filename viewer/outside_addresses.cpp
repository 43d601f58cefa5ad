#include "viewer/outside_addresses.h"

#include "archive/ascii.h"
#include "archive/site_keys.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {
namespace {

// The fields of a mail address that a new message may take from a page: its
// recipients and its text. Anything else ("attach=", "from=", …) could make
// the mail program send a file of the user's or speak for them.
constexpr std::string_view kMailFields[] = {"to", "cc", "bcc", "subject", "body"};

bool IsMailField(std::string_view field) {
  const size_t equals = field.find('=');
  const std::string_view name = field.substr(0, equals);
  for (const std::string_view allowed : kMailFields) {
    if (AsciiEqualIgnoreCase(name, allowed)) return true;
  }
  return false;
}

// The "mailto:" address `address` with only its recipients and the fields of
// kMailFields, in their order; a fragment is dropped.
std::string MailAddressFields(std::string_view address) {
  address = address.substr(0, address.find('#'));
  const size_t question = address.find('?');
  std::string kept(address.substr(0, question));
  if (question == std::string_view::npos) return kept;
  std::string_view query = address.substr(question + 1);
  char separator = '?';
  while (!query.empty()) {
    const size_t ampersand = query.find('&');
    const std::string_view field = query.substr(0, ampersand);
    if (IsMailField(field)) {
      kept += separator;
      kept += field;
      separator = '&';
    }
    if (ampersand == std::string_view::npos) break;
    query.remove_prefix(ampersand + 1);
  }
  return kept;
}

}  // namespace

std::optional<std::string> OutsideAddress(std::string_view address) {
  if (address.empty() || address.size() > kMostAddressBytes) return std::nullopt;
  for (const char c : address) {
    if (c <= ' ' || c >= 0x7F) return std::nullopt;
  }
  if (!OpensOutsideTheSite(address)) return std::nullopt;
  if (SchemeOf(address) == "mailto") return MailAddressFields(address);
  return std::string(address);
}

std::string WebSearchAddress(std::string_view words) {
  return "https://duckduckgo.com/?q=" + PercentEncoded(words);
}

}  // namespace quorvex::viewer
