#pragma once

#include <ostream>
#include <string>
#include <string_view>

// What quorvexc writes for a person: names from outside the program shown
// escaped (platform/shown_text.h), so that none acts on the terminal.
namespace quorvex {

// `text` as one line of a message on standard error or output: as
// ShownMessage shows it, each run of the message's own line breaks one blank.
std::string MessageLine(std::string_view text);

// Whether `stream` is the program's standard output or standard error, and
// that is a terminal.
bool IsTerminal(const std::ostream& stream);

// A name in an output that scripts read (a listing, a field): as it is, but
// shown escaped when the output is a terminal.
std::string ListedName(std::string_view name, bool terminal);

}  // namespace quorvex
