#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/compile_report.h"  // FormatSize

// The texts of the compile's progress on a terminal: names shortened to fit
// the line, sizes in decimal units.
namespace quorvex {

// `text` (UTF-8) in at most `columns` characters, one column each: whole
// when it fits, else cut in its middle, the cut marked by "…". The file name
// after the last "/" is kept whole where it fits beside "…/" and the folders
// are cut after a "/" ("library/…/os.html"), else after "…" alone
// ("…os.html"); a name too long for that keeps its own beginning and end
// ("very-lo…name.html"). Never cuts inside a UTF-8 sequence.
std::string ShortenMiddle(std::string_view text, size_t columns);

// The number of characters of UTF-8 `text`: its bytes other than
// continuation bytes.
size_t CharacterCount(std::string_view text);

// What the progress line shows at one moment.
struct ProgressState {
  std::string step;  // "Adding files"
  int done = 0;      // files of the step added so far
  int total = 0;     // files of the step; 0 when the step counts none
  std::string file;  // the file being added, or empty
  int percent = 0;   // of the whole compile
};

// The line for `state` in fewer than `columns` characters (the last column
// stays free so that the terminal does not wrap):
// "[#####...............]  25% Adding files 512/1063 library/…/os.html".
// The bar goes on lines of 60 columns and more; the file name is shortened
// to what is left and left out when nothing is.
std::string ProgressLine(const ProgressState& state, size_t columns);

// The plain form of the line for output that is no terminal: the step, its
// count and the compile's percentage, "Adding files 512/1063 48%".
std::string PlainProgressLine(const ProgressState& state);

}  // namespace quorvex
