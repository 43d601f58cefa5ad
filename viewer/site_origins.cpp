/*
 * Keeps what each port serves. The UI and site ports are fixed and answered without the lock; a
 * page's port is made by PortOf on first use and entered in both maps, where PlaceOf then finds
 * it.
 */
#include "viewer/site_origins.h"

namespace quorvex::viewer {

SiteOrigins::SiteOrigins(std::string address, int ui_port, int site_port, ListenerMaker more)
    : address_(std::move(address)), ui_port_(ui_port), site_port_(site_port), more_(std::move(more)) {}

SiteOrigins::Place SiteOrigins::PlaceOf(int port) const {
  if (port == ui_port_) return {Kind::kUi, nullptr};
  if (port == site_port_) return {Kind::kSite, nullptr};
  const std::lock_guard lock(mutex_);
  const auto found = pages_by_port_.find(port);
  if (found == pages_by_port_.end()) return {};
  return {Kind::kPage, found->second};
}

int SiteOrigins::PortOf(const SiteEntry& page) {
  const std::lock_guard lock(mutex_);
  if (const auto found = ports_by_page_.find(&page); found != ports_by_page_.end()) {
    return found->second;
  }
  // Called under the lock, so two first requests cannot make two ports; if it throws, both maps
  // are unchanged.
  const int port = more_();
  pages_by_port_[port] = &page;
  ports_by_page_[&page] = port;
  return port;
}

std::string SiteOrigins::Origin(int port) const {
  return "http://" + address_ + ":" + std::to_string(port);
}

}  // namespace quorvex::viewer
