#pragma once

#include <string>

// Files of the viewer's state directory (first runs, favourites, browser
// profiles): private to the user, and never left half-written.
namespace quorvex::viewer {

// Creates the directory `path` and its missing parents with mode 0700; true
// when `path` is a directory afterwards.
bool MakePrivateDirectories(const std::string& path);

// Writes `text` to `path` (mode 0600) through a temporary file beside it,
// synced and renamed over it; false, with nothing left behind, when that
// could not be done.
bool WriteAtomically(const std::string& path, const std::string& text);

}  // namespace quorvex::viewer
