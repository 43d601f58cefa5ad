#pragma once

#include <string>
#include <string_view>

#include "viewer/http_exchange.h"

namespace quorvex::viewer {

// Who may talk to the viewer: only requests to the viewer's own address
// (Host exactly 127.0.0.1:PORT, against DNS rebinding) that carry the run's
// secret, either in the run's cookie or once as ?token= in the start URL.
class AccessGate {
 public:
  enum class Verdict {
    kDenied,     // 403, no content
    kAdmitted,   // the cookie is right: serve the request
    kSetCookie,  // the token is right: set the cookie, redirect without it
  };

  AccessGate(std::string token, int port);

  Verdict Check(const Request& request) const;

  // The start URL: http://127.0.0.1:PORT/?token=TOKEN
  std::string StartUrl() const;
  // The Set-Cookie value that admits later requests: HttpOnly, SameSite=Strict,
  // named after the port so that two viewers at once keep their own.
  std::string CookieHeader() const;
  // Where a request carrying the token is sent: the same target without the
  // token parameter.
  static std::string TargetWithoutToken(std::string_view target);
  // The viewer's own origin, http://127.0.0.1:PORT
  std::string Origin() const;

 private:
  std::string token_;
  std::string host_;
  std::string cookie_name_;
};

}  // namespace quorvex::viewer
