#pragma once

#include <string>

namespace quorvex::viewer {

// The toolbar page's script (/qv/toolbar.js): the buttons (link buttons
// included) and their keyboard shortcuts, the row's overflow into the More
// menu, the find overlay with its match count, the source panel, the
// favourites, the status messages, the page's title, the prompt for a
// protected page's password, links of the site's pages that lead outside
// (handed to the viewer's /qv/open after a click of the user's), and the
// keyboard and context-menu blocks for actions the site does not allow (a
// deterrent only: the browser has other ways). What concerns the page, it
// learns from and asks of the page's agent (AgentScript).
std::string ToolbarScript();

}  // namespace quorvex::viewer
