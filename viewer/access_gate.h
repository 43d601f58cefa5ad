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

// Where the start page posts the token.
inline constexpr std::string_view kStartPath = "/qv/start";

// Who may talk to the viewer: only requests to the viewer's own address
// (Host exactly ADDRESS:PORT for the port they came in on, against DNS
// rebinding) that belong to the browser session. The start token works once: its first use opens the
// session, whose cookie carries a different, fresh secret; the token is then
// dead. The run has that one session. The window the program starts gets the
// token from a private start page that posts it to /qv/start (StartPage);
// with --no-browser it comes in the printed start URL's query; either way
// only on the UI's port. The session also has an action key, which the
// viewer's own pages carry and send with every form: the cookie goes with
// any request the window makes, the key only with the viewer's own.
// Thread-safe.
class AccessGate {
 public:
  enum class Verdict {
    kDenied,     // 403, no content
    kAdmitted,   // the session's cookie is right: serve the request
    kSetCookie,  // the token's first use in a URL: set the cookie, redirect without it
    kStarted,    // the token's first use in a post to /qv/start: set the cookie,
                 // then lead the window to the viewer's first page
  };
  struct Admission {
    Verdict verdict = Verdict::kDenied;
    // kAdmitted: what names the browser session (the limits on password
    // guesses are its own).
    std::string session;
    // kSetCookie, kStarted: the Set-Cookie value that admits later requests,
    // HttpOnly, SameSite=Strict, named after the port so that two viewers at
    // once keep their own.
    std::string set_cookie;
  };
  // Makes the session's secret.
  using SecretMaker = std::function<std::string()>;

  // Called once, when the token has been used.
  using TokenUsed = std::function<void()>;

  // `ui_port`: the port of the viewer's own pages.
  AccessGate(std::string token, std::string address, int ui_port,
             SecretMaker new_secret = NewSecretToken);

  // Sets what is done once the token has been used (before any Check).
  void OnTokenUsed(TokenUsed used) { token_used_ = std::move(used); }

  Admission Check(const Request& request);

  // True when `form` (a POST body) carries the session's action key, as
  // the field "qv-key".
  bool HasActionKey(std::string_view form) const;
  // The session's action key; "" before the session is open.
  std::string ActionKey() const;

  // The token, for the start page.
  const std::string& Token() const { return token_; }
  // The start URL: http://ADDRESS:PORT/?token=TOKEN
  std::string StartUrl() const;
  // Where a request carrying the token is sent: the same target without the
  // token parameter.
  static std::string TargetWithoutToken(std::string_view target);
  // The origin of the viewer's own pages, http://ADDRESS:UI_PORT
  std::string Origin() const;

 private:
  struct Session {
    std::mutex mutex;
    bool token_used = false;
    std::string secret;      // "" until the token is used
    std::string action_key;  // likewise
  };

  std::string token_;
  std::string address_;
  int ui_port_;
  std::string host_;  // of the UI
  std::string cookie_name_;
  SecretMaker new_secret_;
  TokenUsed token_used_;
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
};

}  // namespace quorvex::viewer
