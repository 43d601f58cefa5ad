#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/http_exchange.h"
#include "viewer/secret_token.h"

namespace quorvex::viewer {

// Who may talk to the viewer: only requests to the viewer's own address
// (Host exactly ADDRESS:PORT, against DNS rebinding) that belong to the
// browser session. The start token, handed to the browser in the start URL
// (where other local users may read it), works once: its first use opens the
// session, whose cookie carries a different, fresh secret; the token is then
// dead. The run has that one session. Thread-safe.
class AccessGate {
 public:
  enum class Verdict {
    kDenied,     // 403, no content
    kAdmitted,   // the session's cookie is right: serve the request
    kSetCookie,  // the token's first use: set the cookie, redirect without it
  };
  struct Admission {
    Verdict verdict = Verdict::kDenied;
    // kSetCookie: the Set-Cookie value that admits later requests,
    // HttpOnly, SameSite=Strict, named after the port so that two viewers at
    // once keep their own.
    std::string set_cookie;
  };
  // Makes the session's secret.
  using SecretMaker = std::function<std::string()>;

  // `address`: the server's, as text ("127.23.4.5").
  AccessGate(std::string token, const std::string& address, int port,
             SecretMaker new_secret = NewSecretToken);

  Admission Check(const Request& request);

  // The start URL: http://ADDRESS:PORT/?token=TOKEN
  std::string StartUrl() const;
  // Where a request carrying the token is sent: the same target without the
  // token parameter.
  static std::string TargetWithoutToken(std::string_view target);
  // The viewer's own origin, http://ADDRESS:PORT
  std::string Origin() const;

 private:
  struct Session {
    std::mutex mutex;
    bool token_used = false;
    std::string secret;  // "" until the token is used
  };

  std::string token_;
  std::string host_;
  std::string cookie_name_;
  SecretMaker new_secret_;
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
};

}  // namespace quorvex::viewer
