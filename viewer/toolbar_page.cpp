/*
 * Builds the HTML of the viewer's own window as one string: a toolbar, hidden overlays and a frame
 * that holds the site. The flags in the settings decide which buttons and overlays are written,
 * and AllowedActions hands the same choice to the page's scripts. ToolbarPage joins the pieces in
 * order and passes the body with the style to ViewerDocument. Text from settings, links and
 * arguments is escaped before it enters the body, while the page's own labels and icons go in as
 * they are. ExpiryNotice separately words the warning that a site's time is running out.
 */
#include "viewer/toolbar_page.h"

#include <ctime>

#include "viewer/page_templates.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// The last days of a site's time in which the toolbar warns of its end.
constexpr int64_t kWarningDays = 7;

// The number of the calendar day, in the computer's time zone, at `time`
// (seconds since the Unix epoch).
int64_t LocalDay(int64_t time) {
  // localtime_r fills the local tm below, so that threads do not share one result as they would
  // with localtime.
  const auto moment = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&moment, &local);
  // tm_gmtoff is the offset from UTC in force at that moment, summer time included. With an offset
  // of 7200, time 82800 becomes 90000 and falls on day 1, though it is still day 0 in UTC.
  const int64_t shifted = time + local.tm_gmtoff;
  // Integer division rounds toward zero, which would put the last day before the epoch on day 0.
  // The shift rounds down instead: -1 becomes -86400 and gives day -1.
  return (shifted >= 0 ? shifted : shifted - kSecondsPerDay + 1) / kSecondsPerDay;
}

// Icons drawn in 16 x 16 with the button's text colour.
std::string Icon(std::string_view paths) {
  // The paths go in unescaped, so they must be markup of this page's own. The drawing is hidden
  // from screen readers, as the button around it carries the name.
  return "<svg viewBox=\"0 0 16 16\" aria-hidden=\"true\" focusable=\"false\" fill=\"none\" "
         "stroke=\"currentColor\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\">" +
         std::string(paths) + "</svg>";
}

// The icon constants hold only the inner shapes; Icon adds the svg element with its size, stroke
// and colour. A shape that set a colour of its own would not follow the light and dark schemes.
constexpr std::string_view kBackIcon = "<path d=\"M10 3 5 8l5 5\"/>";
constexpr std::string_view kForwardIcon = "<path d=\"m6 3 5 5-5 5\"/>";
constexpr std::string_view kHomeIcon =
    "<path d=\"M2.5 7.5 8 3l5.5 4.5M4 6.5V13h3V9.5h2V13h3V6.5\"/>";
constexpr std::string_view kFindIcon =
    "<circle cx=\"7\" cy=\"7\" r=\"4.2\"/><path d=\"m10.2 10.2 3.3 3.3\"/>";
constexpr std::string_view kPrintIcon =
    "<path d=\"M4.5 6V2.5h7V6M4.5 11.5h-2v-5h11v5h-2\"/><path d=\"M4.5 9.5h7v4h-7z\"/>";
constexpr std::string_view kSourceIcon =
    "<path d=\"M5.5 4.5 2 8l3.5 3.5M10.5 4.5 14 8l-3.5 3.5M9 3l-2 10\"/>";
constexpr std::string_view kMailIcon = "<path d=\"M2 4h12v8H2z\"/><path d=\"m2 4.5 6 4.5 6-4.5\"/>";
constexpr std::string_view kBookmarkIcon =
    "<path d=\"m8 2 1.8 3.8 4.2.5-3.1 2.8.8 4.1L8 11.2 4.3 13.2l.8-4.1L2 6.3l4.2-.5z\"/>";
constexpr std::string_view kSearchIcon =
    "<circle cx=\"8\" cy=\"8\" r=\"5.8\"/><path d=\"M2.5 8h11M8 2.2c-2.2 3.2-2.2 8.4 0 11.6M8 "
    "2.2c2.2 3.2 2.2 8.4 0 11.6\"/>";
constexpr std::string_view kPageIcon = "<path d=\"M4 2h5l3 3v9H4z\"/><path d=\"M9 2v3h3\"/>";
constexpr std::string_view kOutsideIcon =
    "<path d=\"M9 2.5h4.5V7M13.5 2.5 7.5 8.5\"/><path d=\"M11.5 9.5v4h-9v-9h4\"/>";
constexpr std::string_view kMoreIcon =
    "<circle cx=\"3.5\" cy=\"8\" r=\".9\"/><circle cx=\"8\" cy=\"8\" r=\".9\"/><circle cx=\"12.5\" "
    "cy=\"8\" r=\".9\"/>";
constexpr std::string_view kUpIcon = "<path d=\"m3.5 10 4.5-4.5 4.5 4.5\"/>";
constexpr std::string_view kDownIcon = "<path d=\"m3.5 6 4.5 4.5 4.5-4.5\"/>";
constexpr std::string_view kCloseIcon = "<path d=\"m4 4 8 8M12 4l-8 8\"/>";

// One toolbar button with its icon and label; the tooltip names the key
// that does the same.
std::string Button(std::string_view id, std::string_view label, std::string_view icon,
                   std::string_view keys = "") {
  // Label and keys are not escaped here, so they must be fixed text and never come from the site.
  // "Find" with "Ctrl+F" gives the tooltip "Find (Ctrl+F)"; without keys it is the label alone.
  const std::string hint =
      keys.empty() ? std::string(label) : std::string(label) + " (" + std::string(keys) + ")";
  // The label has a span of its own because the style hides it in narrow windows; title and
  // aria-label still name the button then. The type keeps a click from submitting a form.
  return "<button type=\"button\" class=\"qv-button qv-item\" id=\"" + std::string(id) +
         "\" title=\"" + hint + "\" aria-label=\"" + std::string(label) + "\">" + Icon(icon) +
         "<span class=\"qv-label\">" + std::string(label) + "</span></button>";
}

// A small button of an overlay: its icon only, its name for tooltips and
// screen readers.
std::string IconButton(std::string_view id, std::string_view label, std::string_view icon) {
  return "<button type=\"button\" class=\"qv-button qv-icon-button\" id=\"" + std::string(id) +
         "\" title=\"" + std::string(label) + "\" aria-label=\"" + std::string(label) + "\">" +
         Icon(icon) + "</button>";
}

// A link button: opens a file of the site in the frame, or asks the viewer
// to open an address outside.
std::string LinkButton(const SiteLink& link) {
  // A copy, as the separators are changed below for a file of the site. The tooltip shows this
  // changed form.
  std::string target = link.target;
  std::string action;
  if (link.outside) {
    // The mark is empty on purpose: an outside link is opened by its number in data-link, and its
    // address appears only in the tooltip.
    action = " data-outside=\"\"";
  } else {
    // The archive separates folders by "\" and a URL by "/", so "docs\guide.htm" must become
    // "docs/guide.htm" before it is percent-encoded as a path.
    for (char& c : target) {
      if (c == '\\') c = '/';
    }
    // Two layers in this order: percent-encoding makes the name fit a URL, then HtmlEscaped makes
    // the URL fit the attribute. Reversed, the HTML escapes themselves would be percent-encoded.
    action = " data-href=\"" + HtmlEscaped("/site/" + PercentEncodedPath(target)) + "\"";
  }
  // This is the number of the settings key, not the button's position: when Link2 is absent, the
  // button of Link3 is still qv-link-3.
  const std::string number = std::to_string(link.number);
  // Link text comes from the site, so it is escaped once here for both the attribute and the
  // label.
  const std::string caption = HtmlEscaped(link.caption);
  return "<button type=\"button\" class=\"qv-button qv-item qv-link\" id=\"qv-link-" + number +
         "\" data-link=\"" + number + "\"" + action + " title=\"" + HtmlEscaped(target) +
         "\" aria-label=\"" + caption + "\">" + Icon(link.outside ? kOutsideIcon : kPageIcon) +
         "<span class=\"qv-label\">" + caption + "</span></button>";
}

// Colours are custom properties, set for the light scheme and overridden for the dark one; one
// that is not overridden, such as --mark, keeps its light value. The rule for [hidden] needs its
// !important: several overlays set display:flex by id, which would otherwise beat the browser's
// own rule and show them from the start. The overlays' top offsets follow from the toolbar's
// height of 46px, so a change of one calls for the others. The dash after the page title is drawn
// by the style, and only when that title is not empty.
constexpr std::string_view kToolbarStyle =
    ":root{color-scheme:light dark;--bar:#f4f5f7;--line:#d4d8de;--text:#1f2328;--muted:#5b6570;"
    "--hover:#e2e5e9;--press:#d3d8de;--accent:#0a62c9;--panel:#fff;--field:#fff;"
    "--field-line:#b9c0c8;--mark:#fde68a;--mark-now:#f59e0b;--toast:#1f2328;--toast-text:#fff;"
    "--shadow:0 8px 28px rgba(0,0,0,.18)}"
    "@media (prefers-color-scheme:dark){:root{--bar:#24272c;--line:#3b4048;--text:#e7e9ec;"
    "--muted:#a7afb9;--hover:#343940;--press:#40464f;--accent:#79b8ff;--panel:#2c3036;"
    "--field:#1c1f23;--field-line:#4b525c;--toast:#e7e9ec;--toast-text:#1f2328;"
    "--shadow:0 8px 28px rgba(0,0,0,.55)}}"
    "[hidden]{display:none!important}"
    "html,body{height:100%;margin:0;overflow:hidden}"
    "body{display:flex;flex-direction:column;font:13px system-ui,sans-serif;color:var(--text);"
    "background:var(--bar)}"
    "#qv-toolbar{display:flex;flex:none;flex-wrap:nowrap;align-items:center;gap:8px;height:46px;"
    "box-sizing:border-box;padding:0 6px 0 8px;background:var(--bar);"
    "border-bottom:1px solid var(--line);white-space:nowrap;overflow:hidden}"
    "#qv-items{display:flex;flex:none;align-items:center;gap:2px}"
    ".qv-button{display:inline-flex;flex:none;align-items:center;gap:6px;height:32px;"
    "box-sizing:border-box;padding:0 9px;border:1px solid transparent;border-radius:6px;"
    "background:transparent;color:inherit;font:inherit;white-space:nowrap;cursor:pointer}"
    ".qv-button:hover{background:var(--hover)}.qv-button:active{background:var(--press)}"
    ".qv-button:focus-visible,#qv-toolbar input:focus-visible,.qv-overlay input:focus-visible{"
    "outline:2px solid var(--accent);outline-offset:1px}"
    ".qv-button svg{width:16px;height:16px;flex:none}"
    ".qv-icon-button{width:30px;height:30px;padding:0;justify-content:center}"
    ".qv-link .qv-label{max-width:14em;overflow:hidden;text-overflow:ellipsis}"
    "#qv-search-group{display:inline-flex;flex:none;align-items:center;gap:2px;margin-left:4px}"
    // The field names the search; its button shows its picture only.
    "#qv-search-group .qv-label{display:none}#qv-search{padding:0 8px}"
    "input[type=search]{height:30px;box-sizing:border-box;width:170px;padding:0 8px;font:inherit;"
    "color:inherit;background:var(--field);border:1px solid var(--field-line);border-radius:6px}"
    "#qv-heading{flex:1 1 0;min-width:0;overflow:hidden;text-overflow:ellipsis;text-align:center;"
    "font-weight:600}"
    "#qv-page-title:not(:empty)::after{content:\" \\2013\\00a0\";font-weight:400}"
    "#qv-animation{flex:none;width:60px;height:39px}"
    "#qv-site{flex:1;min-height:0;width:100%;border:0;background:#fff}"
    ".qv-overlay{position:absolute;z-index:10;box-sizing:border-box;color:var(--text);"
    "background:var(--panel);border:1px solid var(--line);border-radius:8px;"
    "box-shadow:var(--shadow)}"
    "#qv-find-bar{top:52px;right:16px;display:flex;align-items:center;gap:4px;padding:6px}"
    "#qv-find-count{min-width:84px;text-align:center;color:var(--muted);"
    "font-variant-numeric:tabular-nums}"
    "#qv-status{position:absolute;z-index:20;bottom:24px;left:50%;transform:translateX(-50%);"
    "max-width:70%;padding:8px 16px;border-radius:8px;background:var(--toast);"
    "color:var(--toast-text);box-shadow:var(--shadow);white-space:nowrap;overflow:hidden;"
    "text-overflow:ellipsis;opacity:0;transition:opacity .25s;pointer-events:none}"
    "#qv-status.qv-shown{opacity:1}"
    "#qv-more-menu,#qv-favourites{top:48px;display:flex;flex-direction:column;gap:2px;padding:6px;"
    "min-width:220px;max-height:calc(100% - 64px);overflow:auto}"
    "#qv-more-menu{right:76px}"
    "#qv-more-menu .qv-button{width:100%;justify-content:flex-start}"
    "#qv-more-menu #qv-search-group{margin:2px 0}"
    "#qv-favourites{width:340px}"
    "#qv-favourites h2,#qv-source-head h2{margin:2px 6px 4px;font-size:13px;font-weight:600;"
    "overflow:hidden;text-overflow:ellipsis;white-space:nowrap}"
    "#qv-favourite-list{list-style:none;margin:0;padding:0}"
    "#qv-favourite-list li{display:flex;align-items:center;gap:2px}"
    ".qv-favourite-open{flex:1;min-width:0;justify-content:flex-start}"
    ".qv-favourite-open span{overflow:hidden;text-overflow:ellipsis}"
    "#qv-favourites-empty{margin:4px 8px;color:var(--muted)}"
    "#qv-source-panel{top:54px;left:16px;right:16px;bottom:16px;display:flex;"
    "flex-direction:column;overflow:hidden}"
    "#qv-source-head{display:flex;align-items:center;gap:8px;padding:6px 6px 6px 8px;"
    "border-bottom:1px solid var(--line)}"
    "#qv-source-head h2{flex:1;margin:0;font-size:14px}"
    "#qv-source-text{flex:1;margin:0;overflow:auto;padding:10px 14px;"
    "font:12px/1.5 ui-monospace,'DejaVu Sans Mono',monospace;white-space:pre-wrap;"
    "overflow-wrap:anywhere;background:var(--field);color:var(--text);tab-size:4}"
    "@media (max-width:1100px){#qv-items>.qv-button:not(.qv-link) .qv-label{display:none}"
    "#qv-items>.qv-button:not(.qv-link){padding:0 8px}input[type=search]{width:130px}}"
    "@media (prefers-reduced-motion:reduce){#qv-animation{visibility:hidden}"
    "#qv-status{transition:none}}"
    "#qv-password-dialog{top:100px;left:50%;transform:translateX(-50%);width:min(440px,90%);"
    "box-sizing:border-box;padding:16px 20px}"
    "#qv-password-dialog h2{margin:0 0 8px;font-size:15px}"
    "#qv-password-dialog p{margin:6px 0;overflow-wrap:anywhere}"
    "#qv-password-dialog .qv-page{font-weight:600}"
    "#qv-unlock-error{color:#b3261e}"
    "@media (prefers-color-scheme:dark){#qv-unlock-error{color:#ff8a80}}"
    "#qv-page-password{height:30px;box-sizing:border-box;width:14em;padding:0 8px;font:inherit;"
    "color:inherit;background:var(--field);border:1px solid var(--field-line);border-radius:6px}"
    "#qv-page-unlock{border-color:var(--field-line)}"
    "@media print{#qv-toolbar,.qv-overlay,#qv-status{display:none}}";

// The prompt for a protected page's password, over the site's frame: typed
// into the viewer's own page, which no page of the site can script or read.
std::string PasswordDialog() {
  // The page name and the error start empty and are filled in later. Being a form, it also submits
  // on Enter. The password field has no name attribute, so a submission by the browser itself
  // would leave the password out of the request.
  return "<div id=\"qv-password-dialog\" class=\"qv-overlay\" role=\"dialog\" "
         "aria-modal=\"true\" aria-labelledby=\"qv-password-heading\" hidden>"
         "<form id=\"qv-unlock-form\" autocomplete=\"off\">"
         "<h2 id=\"qv-password-heading\">Password</h2>"
         "<p>Page <span id=\"qv-locked-page\" class=\"qv-page\"></span></p>"
         "<p>This page is protected by a password. Enter it to continue.</p>"
         "<p id=\"qv-unlock-error\" role=\"alert\" hidden></p>"
         "<label for=\"qv-page-password\">Password</label> "
         "<input id=\"qv-page-password\" type=\"password\" autocomplete=\"off\" "
         "autocapitalize=\"off\" spellcheck=\"false\"> "
         "<button id=\"qv-page-unlock\" class=\"qv-button\" type=\"submit\">Unlock</button>"
         "</form></div>\n";
}

// The toolbar's actions that a flag allows, in the order of their buttons.
struct Action {
  // The word for the action in the list that AllowedActions returns. It must contain no space,
  // since spaces separate the words.
  const char* key;
  // The settings key that allows the action; any value other than exactly "1" leaves it out.
  const char* flag;
  const char* id;
  const char* label;
  std::string_view icon;
  // Text for the tooltip only; "" when there is no key. Changing it here does not change which key
  // works.
  const char* keys;
};
// AllowedActions and ToolbarPage both walk this table, so a new row adds the word and the button
// together, in this order. The overlays for find, bookmark and source are written separately in
// ToolbarPage, which tests the same flag names again; a renamed flag must be changed in both
// places.
constexpr Action kActions[] = {
    {"home", "AllowHome", "qv-home", "Home", kHomeIcon, "Alt+Home"},
    {"find", "AllowFind", "qv-find", "Find", kFindIcon, "Ctrl+F"},
    {"print", "AllowPrint", "qv-print", "Print", kPrintIcon, "Ctrl+P"},
    {"source", "AllowSource", "qv-source", "Source", kSourceIcon, "Ctrl+U"},
    {"mail", "AllowMail", "qv-mail", "Mail a link", kMailIcon, ""},
    {"bookmark", "AllowFavorites", "qv-bookmark", "Bookmark", kBookmarkIcon, "Ctrl+D"},
};

}  // namespace

// With AllowHome and AllowSearch set to "1" this gives "home search"; with no flag set it gives an
// empty string.
std::string AllowedActions(const SiteSettings& settings) {
  std::string allowed;
  const auto add = [&allowed](std::string_view key) {
    if (!allowed.empty()) allowed += ' ';
    allowed += key;
  };
  for (const Action& action : kActions) {
    if (settings.Flag(action.flag)) add(action.key);
  }
  // Search and menu are not in the table because neither has a plain button there: search brings a
  // text field with it, and menu adds only its word to the list.
  if (settings.Flag("AllowSearch")) add("search");
  if (settings.Flag("AllowMenu")) add("menu");
  return allowed;
}

// The frame's address is start_url put directly behind site_origin, so the origin must have no "/"
// at its end and the start address must begin with one. The order of the steps is the order of the
// elements in the page.
std::string ToolbarPage(const SiteSettings& settings, std::string_view site_origin,
                        std::string_view start_url, bool has_animation,
                        const std::vector<SiteLink>& links, std::string_view notice) {
  // Empty when the settings have no title; the heading and the frame's title then stay empty,
  // while the document itself is called "Site".
  const std::string title = settings.Value("Title");
  const std::string allowed = AllowedActions(settings);
  // Back and Forward are written whatever the flags say, and so have no row in the table.
  std::string buttons = Button("qv-back", "Back", kBackIcon, "Alt+Left") +
                        Button("qv-forward", "Forward", kForwardIcon, "Alt+Right");
  for (const Action& action : kActions) {
    if (settings.Flag(action.flag)) {
      buttons += Button(action.id, action.label, action.icon, action.keys);
    }
  }
  // Links come after the site's allowed actions and before the search field, in the order given.
  for (const SiteLink& link : links) buttons += LinkButton(link);
  // Field and button share one span with the class qv-item, so that they count as a single item of
  // the toolbar.
  if (settings.Flag("AllowSearch")) {
    buttons +=
        "<span id=\"qv-search-group\" class=\"qv-item\" role=\"search\">"
        "<input id=\"qv-search-text\" type=\"search\" placeholder=\"Search the web\" "
        "aria-label=\"Words to search the web for\">" +
        Button("qv-search", "Search the web", kSearchIcon, "Enter") + "</span>";
  }

  // The scripts get their values through data attributes rather than as script text, so HTML
  // escaping is enough for each of them. A value written into a script would need another kind of
  // escaping.
  std::string body = "<body data-allow=\"" + HtmlEscaped(allowed) + "\" data-site=\"" +
                     HtmlEscaped(site_origin) + "\" data-start=\"" + HtmlEscaped(start_url) +
                     "\" data-title=\"" + HtmlEscaped(title) +
                     "\" data-notice=\"" + HtmlEscaped(notice) + "\">\n";
  // Only the inner div is closed here. The toolbar's own div stays open for the More button, the
  // heading and the animation.
  body +=
      "<div id=\"qv-toolbar\" role=\"toolbar\" aria-label=\"Site toolbar\"><div id=\"qv-items\">" +
      buttons + "</div>";
  // Starts hidden and stands outside qv-items, so it is not one of the items itself.
  body +=
      "<button type=\"button\" class=\"qv-button\" id=\"qv-more\" title=\"More\" "
      "aria-label=\"More\" aria-haspopup=\"menu\" aria-expanded=\"false\" "
      "aria-controls=\"qv-more-menu\" hidden>" +
      Icon(kMoreIcon) + "<span class=\"qv-label\">More</span></button>";
  // The page title is left empty here and kept apart from the site's title, so that it can change
  // without touching the latter.
  body += "<span id=\"qv-heading\"><span id=\"qv-page-title\"></span><span id=\"qv-title\">" +
          HtmlEscaped(title) + "</span></span>";
  // Without an animation no image is written, so the browser does not ask for one. The empty alt
  // marks it as decoration.
  if (has_animation) body += "<img id=\"qv-animation\" src=\"/qv/animation.png\" alt=\"\">";
  body += "</div>\n";
  // In the page from the start, though empty: screen readers announce text put into a live region
  // that already exists, and may miss one added together with its text.
  body += "<div id=\"qv-status\" role=\"status\" aria-live=\"polite\"></div>\n";
  // Written empty; the style has rules for buttons and the search group inside it.
  body +=
      "<div id=\"qv-more-menu\" class=\"qv-overlay\" role=\"menu\" aria-label=\"More\" "
      "hidden></div>\n";
  // The same flag as the Find button's, so the button and its bar are either both in the page or
  // both absent.
  if (settings.Flag("AllowFind")) {
    body +=
        "<div id=\"qv-find-bar\" class=\"qv-overlay\" role=\"search\" hidden>"
        "<input id=\"qv-find-text\" type=\"search\" placeholder=\"Find on this page\" "
        "aria-label=\"Find on this page\" aria-describedby=\"qv-find-count\">"
        "<span id=\"qv-find-count\" aria-live=\"polite\"></span>" +
        IconButton("qv-find-previous", "Previous match (Shift+Enter)", kUpIcon) +
        IconButton("qv-find-next", "Next match (Enter)", kDownIcon) +
        IconButton("qv-find-close", "Close (Esc)", kCloseIcon) + "</div>\n";
  }
  // The list starts empty with the note below it visible, which suits a user without favourites.
  if (settings.Flag("AllowFavorites")) {
    body +=
        "<div id=\"qv-favourites\" class=\"qv-overlay\" role=\"dialog\" "
        "aria-labelledby=\"qv-favourites-heading\" hidden>"
        "<h2 id=\"qv-favourites-heading\">Favourites</h2>" +
        Button("qv-favourite-add", "Add this page", kBookmarkIcon) +
        "<ul id=\"qv-favourite-list\"></ul>"
        "<p id=\"qv-favourites-empty\">No favourites yet.</p></div>\n";
  }
  // The tabindex lets the keyboard reach the text, so that a long source can be scrolled without a
  // mouse.
  if (settings.Flag("AllowSource")) {
    body +=
        "<div id=\"qv-source-panel\" class=\"qv-overlay\" role=\"dialog\" "
        "aria-labelledby=\"qv-source-title\" hidden><div id=\"qv-source-head\">"
        "<h2 id=\"qv-source-title\"></h2>" +
        IconButton("qv-source-close", "Close (Esc)", kCloseIcon) +
        "</div><pre id=\"qv-source-text\" tabindex=\"0\"></pre></div>\n";
  }
  // Written whatever the flags are, as a protected page can be reached in any site. In the frame
  // below, allow-same-origin lets the site keep its own origin instead of an opaque one. The
  // scripts come last, so the elements exist when they run.
  body += PasswordDialog();
  // The site runs in an origin of its own, and may neither lead the window
  // away nor open others.
  body += "<iframe id=\"qv-site\" name=\"qv-site\" title=\"" + HtmlEscaped(title) + "\" src=\"" +
          HtmlEscaped(std::string(site_origin) + std::string(start_url)) +
          "\" sandbox=\"allow-scripts allow-same-origin allow-forms allow-modals "
          "allow-downloads\"></iframe>\n<script src=\"/qv/toolbar.js\"></script>\n"
          // The heartbeat that keeps the viewer running while this window is open.
          "<script src=\"/qv/heartbeat.js\"></script>\n</body>";
  return ViewerDocument(title.empty() ? "Site" : title, kToolbarStyle, body);
}

// Gives the warning text, or "" when the first run is unknown, the time is over or the end is more
// than kWarningDays calendar days off. With a first run at noon on 1 June and 30 days, the end is
// noon on 1 July: 23 June gives nothing, 24 June gives "This site expires in 7 days".
std::string ExpiryNotice(const std::optional<int64_t>& first_run, int64_t days, int64_t now) {
  if (!first_run) return "";
  // The end is an exact moment, counted in spans of 24 hours from the first run. It needs 64 bits:
  // 36500 days are 3153600000 seconds, more than a signed 32-bit number holds.
  const int64_t end = *first_run + days * kSecondsPerDay;
  // The moment of the end itself already counts as over.
  if (end <= now) return "";
  // Calendar days are compared, not hours: at 23:00 with the end at 01:00 the result is 1, so the
  // text says tomorrow although two hours are left.
  const int64_t left = LocalDay(end) - LocalDay(now);
  if (left > kWarningDays) return "";
  if (left == 0) return "This site expires today";
  if (left == 1) return "This site expires tomorrow";
  // 0 and 1 are handled above, so the plural fits.
  return "This site expires in " + std::to_string(left) + " days";
}

}  // namespace quorvex::viewer
