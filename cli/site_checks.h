#pragma once

#include <optional>
#include <string>

// The checks of a project's web directory and start page that the command
// line makes before it stores them or compiles: a site whose start page is
// missing or lies outside its web directory compiles into a program that
// opens on a page it cannot find.
namespace quorvex {

// Why `web_dir` cannot be the web directory (it does not exist, or is no
// directory), or none. The message is a sentence naming the path.
std::optional<std::string> WebDirectoryProblem(const std::string& web_dir);

// Why `page` cannot be the start page of `web_dir`, or none: it must be an
// existing file that, with links and ".." followed, lies inside the web
// directory, which must exist. The folders are compared by device and inode,
// never as text. An empty `web_dir` asks only for an existing file.
std::optional<std::string> StartPageProblem(const std::string& web_dir, const std::string& page);

// Why `path` cannot be the file a key names (it does not exist, or is no
// file), or none; `what` names the file in the message ("the licence text").
std::optional<std::string> ExistingFileProblem(const std::string& what, const std::string& path);

}  // namespace quorvex
