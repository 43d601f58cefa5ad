#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvex::viewer {

// The tag that loads the viewer's agent into a page of the site: the script
// through which the toolbar, in an origin of its own, finds, prints, shows
// the source of and follows the page.
inline constexpr std::string_view kAgentTag = "<script src=\"/qv/agent.js\"></script>";

// Where the tag goes in an HTML file that starts with `head` (its first
// bytes, a few kilobytes are enough): after a UTF-8 byte order mark, and
// after the doctype with the blanks, comments and XML declaration before it,
// so that the page keeps its encoding and its standards mode. None for a
// file in UTF-16 (byte order mark FE FF or FF FE), which the tag's bytes
// would garble.
std::optional<size_t> AgentTagOffset(std::string_view head);

}  // namespace quorvex::viewer
