/*
 * Builds the text of a progress line from a ProgressState, counting UTF-8 characters rather than
 * bytes so that it fits a given width. CharacterStarts is the base: Head, Tail and CharacterCount
 * work from its offsets, and so never split a character. ProgressLine puts bar, percentage and
 * step together first, then gives the room left to the file name through ShortenMiddle. No state
 * is kept between calls.
 */
#include "cli/progress_format.h"

#include <algorithm>
#include <vector>

namespace quorvex {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr size_t kBarWidth = 20;
constexpr size_t kColumnsForBar = 60;

// The top two bits 10 mark a continuation byte. "…" is E2 80 A6, so it counts as one character,
// not three.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset of each character of `text`, and the text's size at the end.
std::vector<size_t> CharacterStarts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsContinuation(text[i])) starts.push_back(i);
  }
  // The closing offset makes size() - 1 the character count, 0 for empty text, and lets Head take
  // the whole text without a special case.
  starts.push_back(text.size());
  return starts;
}

// The first `count` characters of `text`.
std::string_view Head(std::string_view text, size_t count) {
  const std::vector<size_t> starts = CharacterStarts(text);
  return text.substr(0, starts[std::min(count, starts.size() - 1)]);
}

// The last `count` characters of `text`.
std::string_view Tail(std::string_view text, size_t count) {
  const std::vector<size_t> starts = CharacterStarts(text);
  const size_t characters = starts.size() - 1;
  return text.substr(starts[characters - std::min(count, characters)]);
}

// The step and its count: "Adding files 512/1063".
std::string StepText(const ProgressState& state) {
  std::string line = state.step;
  if (state.total > 0) {
    line += " " + std::to_string(state.done) + "/" + std::to_string(state.total);
  }
  return line;
}

}  // namespace

size_t CharacterCount(std::string_view text) { return CharacterStarts(text).size() - 1; }

std::string ShortenMiddle(std::string_view text, size_t columns) {
  if (CharacterCount(text) <= columns) return std::string(text);
  if (columns == 0) return "";
  const size_t slash = text.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < text.size()) {
    const std::string_view name = text.substr(slash + 1);
    const size_t name_length = CharacterCount(name);
    // Room for the folders' beginning besides "…/" and the name.
    if (name_length + 2 <= columns) {
      // For "library/asyncio/os.html" in 20 columns, 11 characters remain for the folders:
      // "library/asy" is cut back to "library/", giving "library/…/os.html".
      std::string_view folders = Head(text.substr(0, slash + 1), columns - name_length - 2);
      if (const size_t cut = folders.rfind('/'); cut != std::string_view::npos) {
        folders = folders.substr(0, cut + 1);
      }
      return std::string(folders) + std::string(kEllipsis) + "/" + std::string(name);
    }
    if (name_length + 1 <= columns) return std::string(kEllipsis) + std::string(name);
    text = name;
  }
  // Of 10 columns one goes to "…", 4 to the beginning and 5 to the end.
  const size_t head = (columns - 1) / 2;
  return std::string(Head(text, head)) + std::string(kEllipsis) +
         std::string(Tail(text, columns - 1 - head));
}

std::string PlainProgressLine(const ProgressState& state) {
  return StepText(state) + " " + std::to_string(state.percent) + "%";
}

std::string ProgressLine(const ProgressState& state, size_t columns) {
  std::string line;
  if (columns >= kColumnsForBar) {
    // 25 percent fills 5 of 20 cells. Percent must lie within 0 to 100, or the subtraction below
    // wraps.
    const size_t filled = static_cast<size_t>(state.percent) * kBarWidth / 100;
    line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  }
  const std::string percent = std::to_string(state.percent);
  line += std::string(3 - std::min<size_t>(3, percent.size()), ' ') + percent + "% ";
  line += StepText(state);
  const size_t width = columns > 0 ? columns - 1 : 0;
  const size_t used = CharacterCount(line);
  if (used >= width) return std::string(Head(line, width));
  // The name needs a space and at least one column. With 80 columns and 49 used, it gets 79 - 49 -
  // 1 = 29.
  if (!state.file.empty() && used + 1 < width) {
    line += " " + ShortenMiddle(state.file, width - used - 1);
  }
  return line;
}

}  // namespace quorvex
