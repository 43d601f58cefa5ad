#pragma once

#include <string_view>

namespace quorvex::viewer {

// The toolbar page's script (/qv/toolbar.js): the buttons (link buttons
// included), the find bar, the keyboard and context-menu blocks for actions
// the site does not allow (a deterrent only: the browser has other ways), and
// the heartbeat that tells the viewer a window is still open.
std::string_view ToolbarScript();

}  // namespace quorvex::viewer
