#pragma once

#include <string>
#include <vector>

namespace quorvex::viewer {

// Opens `url` in a window of its own: a Chromium-family browser in app mode
// (--app=URL, --start-maximized when `maximized`) when one is on the PATH,
// else the desktop's default browser through xdg-open. No shell is involved.
// Returns false when nothing could be started.
bool OpenBrowserWindow(const std::string& url, bool maximized);

// Starts the program `name`, found in a directory of $PATH given as a full
// path, with `arguments`, as OpenBrowserWindow starts a browser: no shell,
// standard input from /dev/null, no descriptor of the viewer's but standard
// output and error, not waited for. Returns false when there is no such
// program or it could not be started.
bool RunFromPath(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace quorvex::viewer
