/*
 * Finds the offset at which a tag can be put into an HTML file, by skipping what may stand before
 * the doctype and then the doctype itself.
 */
#include "viewer/agent_tag.h"

#include "archive/ascii.h"

namespace quorvex::viewer {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True when `text` at `at` starts with `word`, letter case aside.
bool StartsWithAt(std::string_view text, size_t at, std::string_view word) {
  return text.size() - at >= word.size() && AsciiEqualIgnoreCase(text.substr(at, word.size()), word);
}

}  // namespace

std::optional<size_t> AgentTagOffset(std::string_view head) {
  if (head.starts_with("\xfe\xff") || head.starts_with("\xff\xfe")) return std::nullopt;
  const size_t start = head.starts_with("\xef\xbb\xbf") ? 3 : 0;
  // Blanks, comments and an XML declaration may come before the doctype.
  size_t at = start;
  for (;;) {
    while (at < head.size() && IsBlank(head[at])) ++at;
    size_t end = std::string_view::npos;
    if (StartsWithAt(head, at, "<!--")) {
      end = head.find("-->", at + 4);
      if (end != std::string_view::npos) end += 3;
    } else if (StartsWithAt(head, at, "<?")) {
      end = head.find('>', at + 2);
      if (end != std::string_view::npos) end += 1;
    } else {
      break;
    }
    // A comment or declaration that does not end within the head gives the same place as a page
    // without a doctype: the start, after the mark if there is one.
    if (end == std::string_view::npos) return start;
    at = end;
  }
  if (!StartsWithAt(head, at, "<!doctype")) return start;
  const size_t close = head.find('>', at);
  // For a UTF-8 mark followed by "<!doctype html>", at is 3 and the '>' is at 17, so the tag goes
  // to 18.
  return close == std::string_view::npos ? start : close + 1;
}

}  // namespace quorvex::viewer
