#include "viewer/toolbar_page.h"

#include "viewer/page_templates.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {
namespace {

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
  return ViewerDocument(title.empty() ? "Site" : title, kToolbarStyle, body);
}

}  // namespace quorvex::viewer
