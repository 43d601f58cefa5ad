#include "viewer/page_templates.h"

namespace quorvex::viewer {
namespace {

constexpr std::string_view kPageStyle =
    "body{font:14px sans-serif;margin:0;color:#222;background:#f4f4f4}"
    "main{max-width:26em;margin:4em auto;padding:1.5em 2em;background:#fff;"
    "border:1px solid #ccc;border-radius:6px}"
    "h1{font-size:1.3em;margin-top:0}"
    "#qv-error{color:#a00}"
    "input{font:inherit;padding:.3em;width:14em}"
    "button{font:inherit;padding:.3em .8em}";

}  // namespace

std::string ViewerDocument(std::string_view title, std::string_view style, std::string_view body) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  page += "<meta name=\"viewport\" content=\"width=device-width\">";
  page += "<link rel=\"icon\" href=\"/qv/icon\"><title>";
  page += HtmlEscaped(title);
  page += "</title><style>";
  page += style;
  page += "</style></head>\n";
  page += body;
  page += "\n</html>\n";
  return page;
}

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

std::string PasswordPage(LockKind kind, std::string_view error) {
  std::string body = "<body><main id=\"qv-password-page\"><h1>Password</h1><p>";
  body += kind == LockKind::kWholeSite ? "This site is protected by a password."
                                       : "This page is protected by a password.";
  body += " Enter it to continue.</p>";
  if (!error.empty()) body += "<p id=\"qv-error\" role=\"alert\">" + HtmlEscaped(error) + "</p>";
  body +=
      "<form id=\"qv-password-form\" method=\"post\" accept-charset=\"UTF-8\">"
      "<label for=\"qv-password\">Password</label> "
      "<input id=\"qv-password\" type=\"password\" name=\"password\" autofocus "
      "autocomplete=\"current-password\"> "
      "<button id=\"qv-unlock\" type=\"submit\">Unlock</button></form></main></body>";
  return ViewerDocument("Password", kPageStyle, body);
}

std::string ExpiredPage(std::string_view title) {
  std::string body = "<body><main id=\"qv-expired\"><h1>";
  body += title.empty() ? "This site" : HtmlEscaped(title);
  body += "</h1><p>This site has expired and can no longer be viewed.</p></main></body>";
  return ViewerDocument("Expired", kPageStyle, body);
}

std::string MessagePage(std::string_view heading, std::string_view text) {
  const std::string body = "<body><main><h1>" + HtmlEscaped(heading) + "</h1><p>" +
                           HtmlEscaped(text) + "</p></main></body>";
  return ViewerDocument(heading, kPageStyle, body);
}

}  // namespace quorvex::viewer
