#include "viewer/site_links.h"

#include <optional>

#include "archive/site_keys.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {

std::vector<SiteLink> SiteLinks(const SiteSettings& settings) {
  std::vector<SiteLink> links;
  for (size_t number = 1; number <= kMostLinkButtons; ++number) {
    const std::string line = settings.Value(LinkKey(number));
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // The compile writes every "%" of a link line as the start of a code, so
    // percent-decoding reads the line as it was written.
    const std::optional<std::string> caption = PercentDecoded(line.substr(0, tab));
    const std::optional<std::string> target = PercentDecoded(line.substr(tab + 1));
    if (!caption || !target || caption->empty() || target->empty()) continue;
    links.push_back({static_cast<int>(number), *caption, *target, OpensOutsideTheSite(*target)});
  }
  return links;
}

}  // namespace quorvex::viewer
