#include "viewer/page_templates.h"

#include "viewer/percent_coding.h"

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

std::string Document(std::string_view title, std::string_view style, std::string_view body) {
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

// One toolbar button; `id` is also the key the script acts on.
std::string Button(std::string_view id, std::string_view label, std::string_view hint) {
  return "<button type=\"button\" id=\"" + std::string(id) + "\" title=\"" + std::string(hint) +
         "\">" + std::string(label) + "</button>";
}

// A link button: opens a file of the site in the frame, or asks the viewer
// to open an address outside.
std::string LinkButton(const SiteLink& link) {
  std::string target = link.target;
  std::string action;
  if (link.outside) {
    action = " data-outside=\"\"";
  } else {
    for (char& c : target) {
      if (c == '\\') c = '/';
    }
    action = " data-href=\"" + HtmlEscaped("/site/" + PercentEncodedPath(target)) + "\"";
  }
  const std::string number = std::to_string(link.number);
  return "<button type=\"button\" class=\"qv-link\" id=\"qv-link-" + number + "\" data-link=\"" +
         number + "\"" + action + " title=\"" + HtmlEscaped(target) + "\">" +
         HtmlEscaped(link.caption) + "</button>";
}

}  // namespace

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

std::string ToolbarPage(const SiteSettings& settings, std::string_view start_url,
                        bool has_animation, const std::vector<SiteLink>& links) {
  const std::string title = settings.Value("Title");
  std::string allowed;  // the actions the script may offer, space-separated
  std::string buttons = Button("qv-back", "&#9664; Back", "Back") +
                        Button("qv-forward", "Forward &#9654;", "Forward");
  struct Action {
    const char* key;
    const char* flag;
    const char* id;
    const char* label;
  };
  static constexpr Action kActions[] = {
      {"home", "AllowHome", "qv-home", "Home"},
      {"find", "AllowFind", "qv-find", "Find"},
      {"print", "AllowPrint", "qv-print", "Print"},
      {"source", "AllowSource", "qv-source", "Source"},
      {"mail", "AllowMail", "qv-mail", "Mail a link"},
      {"bookmark", "AllowFavorites", "qv-bookmark", "Bookmark"},
      {"search", "AllowSearch", "qv-search", "Search the web"},
  };
  for (const Action& action : kActions) {
    if (!settings.Flag(action.flag)) continue;
    allowed += std::string(allowed.empty() ? "" : " ") + action.key;
    buttons += Button(action.id, action.label, action.label);
  }
  if (settings.Flag("AllowMenu")) allowed += " menu";
  for (const SiteLink& link : links) buttons += LinkButton(link);

  std::string body = "<body data-allow=\"" + HtmlEscaped(allowed) + "\" data-start=\"" +
                     HtmlEscaped(start_url) + "\" data-title=\"" + HtmlEscaped(title) + "\">\n";
  body += "<div id=\"qv-toolbar\">" + buttons;
  if (settings.Flag("AllowFind")) {
    body +=
        "<span id=\"qv-find-bar\" hidden><input id=\"qv-find-text\" type=\"search\" "
        "placeholder=\"Find on this page\"></span>";
  }
  if (settings.Flag("AllowSearch")) {
    body += "<input id=\"qv-search-text\" type=\"search\" placeholder=\"Search the web\">";
  }
  body += "<span id=\"qv-title\">" + HtmlEscaped(title) + "</span>";
  body += "<span id=\"qv-status\" role=\"status\"></span>";
  if (has_animation) body += "<img id=\"qv-animation\" src=\"/qv/animation.png\" alt=\"\">";
  body += "</div>\n<iframe id=\"qv-site\" name=\"qv-site\" src=\"" + HtmlEscaped(start_url) +
          "\"></iframe>\n<script src=\"/qv/toolbar.js\"></script>\n</body>";

  static constexpr std::string_view kToolbarStyle =
      "html,body{height:100%;margin:0}"
      "body{display:flex;flex-direction:column;font:13px sans-serif}"
      "#qv-toolbar{display:flex;align-items:center;gap:4px;padding:3px 6px;"
      "background:#e8e8e8;border-bottom:1px solid #bbb;min-height:30px}"
      "#qv-toolbar button{font:inherit;padding:2px 8px}"
      ".qv-link{white-space:nowrap}"
      "#qv-title{flex:1;text-align:center;font-weight:bold;overflow:hidden;"
      "white-space:nowrap;text-overflow:ellipsis}"
      "#qv-status{color:#555}"
      "#qv-animation{height:28px;image-rendering:auto}"
      "#qv-site{flex:1;border:0;width:100%}"
      "@media print{#qv-toolbar{display:none}}";
  return Document(title.empty() ? "Site" : title, kToolbarStyle, body);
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
  return Document("Password", kPageStyle, body);
}

std::string ExpiredPage(std::string_view title) {
  std::string body = "<body><main id=\"qv-expired\"><h1>";
  body += title.empty() ? "This site" : HtmlEscaped(title);
  body += "</h1><p>This site has expired and can no longer be viewed.</p></main></body>";
  return Document("Expired", kPageStyle, body);
}

std::string MessagePage(std::string_view heading, std::string_view text) {
  const std::string body = "<body><main><h1>" + HtmlEscaped(heading) + "</h1><p>" +
                           HtmlEscaped(text) + "</p></main></body>";
  return Document(heading, kPageStyle, body);
}

}  // namespace quorvex::viewer
