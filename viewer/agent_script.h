#pragma once

#include <string>
#include <string_view>

namespace quorvex::viewer {

// The agent: the script the viewer puts into every page of the site shown in
// the toolbar's frame (kAgentTag). The page runs in the site's origin, the
// toolbar in the UI's, so the two talk by messages, each side taking them
// only from the other's window and origin:
//   to the toolbar  page {title, path, locked} when the page is shown or its
//                   title changes; key {action, shift} for the toolbar's
//                   keys (KeyRulesScript), which the page then does not get;
//                   outside {url} for a click on a link to another site;
//                   pointer on a click; found {count, current}; source {text}
//   from the toolbar  find {text, step}, find-clear, print, source.
// Keys, the context menu and printing that the site does not allow are
// blocked in the page as well. `ui_origin` is the UI's origin; `allowed`
// is AllowedActions.
std::string AgentScript(std::string_view ui_origin, std::string_view allowed);

}  // namespace quorvex::viewer
