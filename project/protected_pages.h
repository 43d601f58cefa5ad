#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "project/line_list.h"

// The rules for the list of protected pages: `pages` holds their full paths
// in the order they were added, and line i of `passwords` is the password of
// page i. REQUIRES (of every function with both lists): they have the same
// length.
namespace quorvex {

// The rule of every page chooser: `page` (a full path) as the project lists
// it when it lies within the web directory `web_dir`, none when it does not.
// Both are resolved (symbolic links, "." and "..") and compared as the file
// system names them, letter case included: the page must resolve to a path
// strictly inside the resolved web directory that is no directory (it need
// not exist yet). It is listed as the text of `web_dir`, "/" and its path
// relative to the resolved web directory, the way the compile finds it. An
// empty web directory takes every page as it is given.
std::optional<std::string> PageInWebDirectory(std::string_view web_dir, std::string_view page);

// The one-line reason for refusing a page outside the web directory.
std::string NotWithinWebDirectoryMessage(std::string_view page, std::string_view web_dir);

// Adds `page` with `password` at the end; a page listed already, in any letter
// case, keeps its place and first spelling and takes the new password.
void ProtectPage(LineList& pages, LineList& passwords, std::string_view page,
                 std::string_view password);

// Removes every entry for `page`, letter case ignored, with its password;
// returns how many there were.
int UnprotectPage(LineList& pages, LineList& passwords, std::string_view page);

}  // namespace quorvex
