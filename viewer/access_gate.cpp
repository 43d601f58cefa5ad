/*
 * Decides whether a request is denied, admitted or given the session cookie. Check compares the
 * Host, then follows either the token, which is spent in exchange for a new secret, or the cookie,
 * which must match that secret. Both ways use session_ under its mutex, so two requests carrying
 * the token at once cannot both open the session.
 */
#include "viewer/access_gate.h"

#include <optional>

#include "viewer/secret_token.h"

namespace quorvex::viewer {
namespace {

// The value of the query parameter `name` as sent (not decoded); none when
// the target has no such parameter.
std::optional<std::string_view> QueryValue(std::string_view target, std::string_view name) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view field = query.substr(0, end);
    // The last field has no '&' after it. Without the npos case, end + 1 would wrap to 0 and the
    // loop would read the same query for ever.
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // For "token", the field "token=abc" gives "abc"; "tokens=1" fails at the '=', and a bare
    // "token" fails the size test, which also keeps the index in range.
    if (field.substr(0, name.size()) == name && field.size() > name.size() &&
        field[name.size()] == '=') {
      return field.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// The value of cookie `name` in a Cookie header; "" when absent.
std::string_view CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
  }
  return {};
}

}  // namespace

AccessGate::AccessGate(std::string token, const std::string& address, int port,
                       SecretMaker new_secret)
    : token_(std::move(token)),
      host_(address + ":" + std::to_string(port)),
      cookie_name_("qv-" + std::to_string(port)),
      new_secret_(std::move(new_secret)) {}

AccessGate::Admission AccessGate::Check(const Request& request) {
  // Comes before the token is looked at, so a request with the wrong Host cannot spend it.
  if (request.host != host_) return {};
  const std::optional<std::string_view> token = QueryValue(request.target, "token");
  const std::string_view cookie = CookieValue(request.cookie, cookie_name_);
  const std::lock_guard lock(session_->mutex);
  // A token in the target decides alone: once it is spent, a request that repeats it is denied
  // even with the right cookie.
  if (token) {
    if (session_->token_used || !SameSecret(*token, token_)) return {};
    session_->token_used = true;
    session_->secret = new_secret_();
    return {Verdict::kSetCookie,
            cookie_name_ + "=" + session_->secret + "; Path=/; HttpOnly; SameSite=Strict"};
  }
  // Before the token is used the secret is empty, and so is the value of an absent cookie; the
  // first test keeps the two from matching.
  if (session_->secret.empty() || !SameSecret(cookie, session_->secret)) return {};
  return {Verdict::kAdmitted, ""};
}

std::string AccessGate::StartUrl() const { return "http://" + host_ + "/?token=" + token_; }

std::string AccessGate::Origin() const { return "http://" + host_; }

std::string AccessGate::TargetWithoutToken(std::string_view target) {
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  std::string result(target.substr(0, question));
  std::string_view query = target.substr(question + 1);
  std::string kept;
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view field = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    // "/a?x=1&token=T&y=2" becomes "/a?x=1&y=2"; when the token was the only field, the '?' goes
    // too.
    if (field == "token" || field.substr(0, 6) == "token=") continue;
    if (!kept.empty()) kept += '&';
    kept += field;
  }
  if (!kept.empty()) result += "?" + kept;
  return result;
}

}  // namespace quorvex::viewer
