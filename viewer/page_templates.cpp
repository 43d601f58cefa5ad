/*
 * Builds the viewer's own HTML pages as strings and holds the two scripts they load. A page
 * function escapes its texts into a main element, OwnPage adds the body and the script tags, and
 * ViewerDocument puts the head around it; EnterPage goes straight to ViewerDocument. The scripts
 * look for the action key in a meta tag that is not written here: the router's UiPage inserts it
 * into the finished page. No state is kept between calls, so the functions can be called in any
 * order.
 */
#include "viewer/page_templates.h"

#include <ctime>

namespace quorvex::viewer {
namespace {

// Goes into the style element as it stands, so its ids and classes must match those the page
// functions write. The dark rules come last because they override rules above with the same
// selectors.
constexpr std::string_view kPageStyle =
    ":root{color-scheme:light dark}"
    "body{font:14px sans-serif;margin:0;color:#222;background:#f4f4f4}"
    "main{max-width:26em;margin:4em auto;padding:1.5em 2em;background:#fff;"
    "border:1px solid #ccc;border-radius:6px}"
    "h1{font-size:1.3em;margin-top:0;overflow-wrap:anywhere}"
    "p{overflow-wrap:anywhere}"
    ".qv-page{font-weight:bold}"
    "#qv-error{color:#a00}"
    "#qv-contact{border-top:1px solid #ddd;padding-top:.8em}"
    "a{color:#0645ad}"
    "input{font:inherit;padding:.3em;width:14em}"
    "button{font:inherit;padding:.3em .8em}"
    "@media (prefers-color-scheme:dark){"
    "body{color:#e4e4e4;background:#1c1d20}"
    "main{background:#2a2c30;border-color:#45474d}"
    "#qv-error{color:#ff8a80}"
    "#qv-contact{border-top-color:#45474d}"
    "a{color:#8ab4f8}"
    "input,button{color:#e4e4e4;background:#3a3c42;border:1px solid #6a6c72;border-radius:3px}}";

// Loaded by address, not written inline: the router's policy for these pages allows scripts from
// their own origin only.
constexpr std::string_view kHeartbeatTag = "<script src=\"/qv/heartbeat.js\"></script>";

// A page of the viewer in its own style: `main` (the <main> element) and
// the scripts it needs after it.
std::string OwnPage(std::string_view title, std::string_view main, std::string_view scripts = "") {
  std::string body = "<body>";
  body += main;
  body += kHeartbeatTag;
  body += scripts;
  body += "</body>";
  return ViewerDocument(title, kPageStyle, body);
}

constexpr const char* kMonths[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};

}  // namespace

std::string_view OwnPageStyle() { return kPageStyle; }

std::string ViewerDocument(std::string_view title, std::string_view style, std::string_view body) {
  // The head tag must stay free of attributes: UiPage in the router looks for exactly that text to
  // insert the action key, and without the key the heartbeat script stops at once.
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  page += "<meta name=\"viewport\" content=\"width=device-width\">";
  page += "<link rel=\"icon\" href=\"/qv/icon\"><title>";
  // Only the title is escaped here; style and body arrive as finished markup, with texts from the
  // site already escaped by the caller.
  page += HtmlEscaped(title);
  page += "</title><style>";
  page += style;
  page += "</style></head>\n";
  page += body;
  page += "\n</html>\n";
  return page;
}

// Makes one pass over the source, so the ampersand that opens a reference is not itself escaped.
// Bytes of multi-byte UTF-8 characters match no case and pass unchanged. Escaping a text twice
// would show the references to the reader.
std::string HtmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string PasswordPage(std::string_view error) {
  std::string main =
      "<main id=\"qv-password-page\"><h1>Password</h1>"
      "<p>This site is protected by a password. Enter it to continue.</p>";
  if (!error.empty()) main += "<p id=\"qv-error\" role=\"alert\">" + HtmlEscaped(error) + "</p>";
  // With no action attribute the form posts to the address that showed it, and the router's
  // redirect leads back to that same target.
  main +=
      "<form id=\"qv-password-form\" method=\"post\" accept-charset=\"UTF-8\" "
      "autocomplete=\"off\">"
      "<label for=\"qv-password\">Password</label> "
      "<input id=\"qv-password\" type=\"password\" name=\"password\" autofocus "
      "autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\"> "
      "<button id=\"qv-unlock\" type=\"submit\">Unlock</button></form></main>";
  return OwnPage("Password", main, "<script src=\"/qv/password.js\"></script>");
}

std::string ExpiredPage(std::string_view title, std::string_view expired_on,
                        std::string_view contact) {
  std::string main = "<main id=\"qv-expired\"><h1>";
  main += title.empty() ? "This site" : HtmlEscaped(title);
  main += "</h1><p id=\"qv-expired-on\">";
  main += expired_on.empty() ? "This copy has expired."
                             : "This copy expired on " + HtmlEscaped(expired_on) + ".";
  main += " It can no longer be viewed.</p>";
  if (!contact.empty()) main += "<p id=\"qv-contact\">" + HtmlEscaped(contact) + "</p>";
  main += "</main>";
  return OwnPage("Expired", main);
}

std::string LongDate(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A time whose year does not fit gives "", which ExpiredPage takes as an unknown date.
  if (::localtime_r(&time, &local) == nullptr) return "";
  // tm_mon counts from 0 and tm_year from 1900: 86400 seconds in UTC is day 2, month 0, year 70,
  // written "2 January 1970".
  return std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon] + " " +
         std::to_string(local.tm_year + 1900);
}

std::string LockedPage(std::string_view site_title, std::string_view page) {
  std::string main = "<main id=\"qv-locked\"><h1>";
  main += site_title.empty() ? "Password" : HtmlEscaped(site_title);
  main += "</h1><p>Page <span class=\"qv-page\">" + HtmlEscaped(page) +
          "</span></p><p>This page is protected by a password. Enter it in the window's "
          "password prompt to continue.</p></main>";
  return OwnPage("Password", main);
}

std::string NotFoundPage(std::string_view page, std::string_view start) {
  std::string main = "<main id=\"qv-not-found\"><h1>Page not found</h1><p>";
  main += page.empty() ? std::string("This site has no such page.")
                       : "There is no page <span class=\"qv-page\">&#39;" + HtmlEscaped(page) +
                             "&#39;</span> in this site.";
  main += "</p>";
  if (!start.empty()) {
    // The caller must have percent-encoded the address already, as StartUrl does; escaping here
    // only keeps it inside the quoted attribute.
    main +=
        "<p><a id=\"qv-start\" href=\"" + HtmlEscaped(start) + "\">Go to the start page</a></p>";
  }
  main += "</main>";
  return OwnPage("Not found", main);
}

std::string MessagePage(std::string_view heading, std::string_view text) {
  // The heading is passed on raw as the title, since ViewerDocument escapes it; the copy in the
  // body has to be escaped here.
  return OwnPage(heading, "<main><h1>" + HtmlEscaped(heading) + "</h1><p>" + HtmlEscaped(text) +
                              "</p></main>");
}

// Leaves out the heartbeat script, as the window moves on after 0 seconds. The link serves a
// browser that does not follow the refresh.
std::string EnterPage(std::string_view first) {
  const std::string address = HtmlEscaped(first);
  return ViewerDocument("Opening\u2026", kPageStyle,
                        "<body><meta http-equiv=\"refresh\" content=\"0;url=" + address +
                            "\"><main><p><a href=\"" + address + "\">Open</a></p></main></body>");
}

// The window id is 8 random bytes as 16 lower-case hex digits, each byte padded to two (5 becomes
// "05"), a form that the router's WindowId accepts. A failed beat is swallowed and the next one
// still comes. The closing report uses sendBeacon because an ordinary request may be cancelled
// when the page goes.
std::string_view HeartbeatScript() {
  static constexpr std::string_view kScript = R"JS('use strict';
(function () {
  if (window.top !== window) return;
  const windowId = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
  const key = document.querySelector('meta[name="qv-key"]');
  if (!key) return;
  const form = () => new URLSearchParams({'qv-key': key.content});
  const beat = () => fetch('/qv/heartbeat?w=' + windowId, { method: 'POST', credentials: 'same-origin', body: form() }).catch(() => {});
  beat();
  setInterval(beat, 5000);
  window.addEventListener('pagehide', () => navigator.sendBeacon('/qv/closed?w=' + windowId, form()));
})();
)JS";
  return kScript;
}

// The key field is added before the submit listener reads the form, so FormData holds both key and
// password. The fetch must not follow the redirect: that would load the password page unseen and
// use up the stored refusal, which the router shows once, so the reload would show no error. The
// reload runs after a failed request too.
std::string_view PasswordScript() {
  static constexpr std::string_view kScript = R"JS('use strict';
(function () {
  const form = document.getElementById('qv-password-form');
  const key = document.querySelector('meta[name="qv-key"]');
  if (form && key) {
    const field = document.createElement('input');
    field.type = 'hidden';
    field.name = 'qv-key';
    field.value = key.content;
    form.append(field);
  }
  const field = document.getElementById('qv-password');
  if (field) field.focus();
  // The password goes by a request of the page's own, and the page it leads
  // to takes the password page's place in the window's history: Back then
  // leads to the page before, and no form is ever sent again. (Without
  // scripts the form posts as forms do; every answer is a redirect.)
  if (form && key) {
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const again = () => location.replace(location.href);
      fetch(location.href, {
        method: 'POST',
        body: new URLSearchParams(new FormData(form)),
        credentials: 'same-origin',
        redirect: 'manual',
      }).then(again, again);
    });
  }
})();
)JS";
  return kScript;
}

}  // namespace quorvex::viewer
