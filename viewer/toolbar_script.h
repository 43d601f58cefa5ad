#pragma once

#include <string_view>

namespace quorvex::viewer {

// The toolbar page's script (/qv/toolbar.js): the buttons (link buttons
// included) and their keyboard shortcuts, the row's overflow into the More
// menu, the find overlay with its match count, the source panel, the
// favourites, the status messages, the page's title, links of the site's
// pages that lead outside (handed to the viewer's /qv/open), the keyboard and
// context-menu blocks for actions the site does not allow (a deterrent only:
// the browser has other ways), and the heartbeat that tells the viewer a
// window is still open.
std::string_view ToolbarScript();

}  // namespace quorvex::viewer
