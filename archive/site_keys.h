#pragma once

#include <string>
#include <string_view>

// The control entries of a compiled site's archive and the keys of its
// settings ("WebPrefs") that the compile writes and the viewer reads, beside
// the project's own keys of the same names.
namespace quorvex {

// The viewer's settings, and the list of protected pages. Every other entry
// but the animation ("def.avi") is a file of the site.
inline constexpr const char* kWebPrefsEntry = "WebPrefs";
inline constexpr const char* kPagesEntry = "Pages";

// The link buttons: "Link1" to "Link5", in the order the toolbar shows them.
// Each holds a link line (see project/link_buttons.h): the caption, a TAB and
// the target, with "%", TAB, CR and LF written "%25", "%09", "%0D" and
// "%0A", so that a "%" in the value always starts one of these codes. The
// target is an "http:", "https:" or "mailto:" address, or a file of the site
// named as StartPage is (relative to the site, "\" separators).
inline constexpr size_t kMostLinkButtons = 5;
inline std::string LinkKey(size_t number) { return "Link" + std::to_string(number); }

// The site's own icon: the bytes of an icon file (.ico) in base64. Absent
// when the site shows the viewer's default icon.
inline constexpr std::string_view kIconKey = "Icon";

}  // namespace quorvex

namespace quorvex {

// The scheme of `target` ("https" of "https://example.org"), ASCII letters
// lowered: the letter and the letters, digits, "+", "-" and "." after it up
// to the first ":". "" when `target` does not begin so.
std::string SchemeOf(std::string_view target);

// True for a target that opens outside the site, in the user's browser or
// mail program: an "http:", "https:" or "mailto:" address.
bool OpensOutsideTheSite(std::string_view target);

}  // namespace quorvex
