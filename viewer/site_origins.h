#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "viewer/site_entry.h"

namespace quorvex::viewer {

// The origins the viewer serves from, one port of its address each: its own
// UI (the toolbar, the password prompts and the viewer's actions), the site's
// pages, and each protected page once its password has been given. The
// browser keeps origins apart, so a page of the site can neither script the
// UI nor read a protected page it was not given the password of.
// Thread-safe.
class SiteOrigins {
 public:
  // Listens on one more port of the viewer's address; returns it. Throws
  // std::runtime_error when it cannot.
  using ListenerMaker = std::function<int()>;

  enum class Kind { kUnknown, kUi, kSite, kPage };
  struct Place {
    Kind kind = Kind::kUnknown;
    const SiteEntry* page = nullptr;  // kPage: the protected page served there
  };

  SiteOrigins(std::string address, int ui_port, int site_port, ListenerMaker more);

  // What is served on `port`.
  Place PlaceOf(int port) const;
  // The port of `page`, a protected page; made on first use.
  int PortOf(const SiteEntry& page);

  // "http://ADDRESS:PORT"
  std::string Origin(int port) const;
  std::string UiOrigin() const { return Origin(ui_port_); }
  std::string SiteOrigin() const { return Origin(site_port_); }
  int SitePort() const { return site_port_; }
  // Every port of the viewer's address, as a source of a
  // Content-Security-Policy: "http://ADDRESS:*".
  std::string AnyPort() const { return "http://" + address_ + ":*"; }

 private:
  const std::string address_;
  const int ui_port_;
  const int site_port_;
  ListenerMaker more_;
  mutable std::mutex mutex_;
  std::map<int, const SiteEntry*> pages_by_port_;
  std::map<const SiteEntry*, int> ports_by_page_;
};

}  // namespace quorvex::viewer
