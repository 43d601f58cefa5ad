/*
 * Prepares text for people to read and finds out whether a stream reaches a terminal.
 */
#include "cli/terminal_text.h"

#include <unistd.h>

#include <iostream>

#include "platform/shown_text.h"
#include "project/text_lines.h"

namespace quorvex {

std::string MessageLine(std::string_view text) { return OnOneLine(ShownMessage(text)); }

// The streams are told apart by address, so a string stream passed as output counts as no
// terminal.
bool IsTerminal(const std::ostream& stream) {
  if (&stream == &std::cout) return isatty(STDOUT_FILENO) == 1;
  if (&stream == &std::cerr) return isatty(STDERR_FILENO) == 1;
  return false;
}

std::string ListedName(std::string_view name, bool terminal) {
  return terminal ? ShownText(name) : std::string(name);
}

}  // namespace quorvex
