#pragma once

#include <string>

namespace quorvex::viewer {

// Opens `url` in a window of its own: a Chromium-family browser in app mode
// (--app=URL, --start-maximized when `maximized`) when one is on the PATH,
// else the desktop's default browser through xdg-open. No shell is involved.
// Returns false when nothing could be started.
bool OpenBrowserWindow(const std::string& url, bool maximized);

}  // namespace quorvex::viewer
