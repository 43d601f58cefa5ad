#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// The stored form of every project list: each line followed by CR LF, the last
// line too. Lines are plain 8-bit bytes; nothing is converted.

// Cuts `bytes` into lines at CR LF, at a lone CR and at a lone LF. Two
// separators in a row give an empty line, and text after the last separator is
// one more line. A NUL byte ends the text. Never fails.
std::vector<std::string> ParseLines(std::string_view bytes);

// Every line followed by CR LF; no lines give no bytes.
std::string SerializeLines(const std::vector<std::string>& lines);

// `text` on one line, for a message on a terminal: each run of CR and LF
// becomes one blank.
std::string OnOneLine(std::string_view text);

}  // namespace quorvex
