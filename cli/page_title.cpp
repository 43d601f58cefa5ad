#include "cli/page_title.h"

#include <gumbo.h>

#include <fstream>
#include <memory>
#include <vector>

#include "archive/ascii.h"

namespace quorvex {
namespace {

// Only a title whose end tag ends within this many bytes from the page's
// start is looked for. A title belongs in the head, at the start; and the
// time a parser takes over hostile nesting (200 000 <div> tags) grows faster
// than the bytes it reads, so what comes before the title is kept short.
constexpr size_t kMostBytesToTitleEnd = 32 << 10;

// The start of `html` up to the end of its first "</title ...>" tag (letter
// case ignored), which is where the first title of a well-formed page ends;
// "" when there is none within kMostBytesToTitleEnd bytes. The parser is
// given this alone: nothing after it can change the first title's text.
std::string_view UpToFirstTitleEnd(std::string_view html) {
  constexpr std::string_view kEndTag = "</title";
  html = html.substr(0, kMostBytesToTitleEnd);
  for (size_t at = html.find("</"); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (!AsciiEqualIgnoreCase(html.substr(at, kEndTag.size()), kEndTag)) continue;
    const size_t close = html.find('>', at + kEndTag.size());
    return close == std::string_view::npos ? "" : html.substr(0, close + 1);
  }
  return "";
}

// A parsed document, destroyed with it.
struct GumboDocument {
  explicit GumboDocument(std::string_view html)
      : output(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
               [](GumboOutput* parsed) { gumbo_destroy_output(&kGumboDefaultOptions, parsed); }) {}
  std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output;
};

// The first HTML <title> element from `root` on in document order (an SVG
// picture's <title> names the picture), or null. Depth first without
// recursion: a page may nest elements deeply.
const GumboNode* FindTitle(const GumboNode* root) {
  std::vector<const GumboNode*> pending{root};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    if (node->v.element.tag == GUMBO_TAG_TITLE &&
        node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
      return node;
    }
    const GumboVector& children = node->v.element.children;
    for (unsigned i = children.length; i-- > 0;) {
      pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
  }
  return nullptr;
}

// The text of `title`'s children: a title holds only text.
std::string TextOf(const GumboNode* title) {
  std::string text;
  const GumboVector& children = title->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
      text += child->v.text.text;
    }
  }
  return text;
}

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The length of the character starting at `text[at]` when a title leaves
// it out, else 0: the controls C0, DEL and C1 (U+0080 to U+009F, bytes C2 80
// to C2 9F), and U+FFFD, which the parser puts in place of a control
// character and of bytes that are no UTF-8.
size_t LeftOutLength(std::string_view text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7f) return 1;
  if (c == 0xc2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9f) return 2;
  }
  if (text.substr(at, 3) == "\xef\xbf\xbd") return 3;
  return 0;
}

// `text` with each run of blanks one space, none at the ends, and the
// characters of LeftOutLength left out.
std::string Tidied(std::string_view text) {
  std::string tidy;
  bool blank = false;
  for (size_t at = 0; at < text.size();) {
    if (IsBlank(static_cast<unsigned char>(text[at]))) {
      blank = !tidy.empty();
      ++at;
      continue;
    }
    if (const size_t left_out = LeftOutLength(text, at)) {
      at += left_out;
      continue;
    }
    if (blank) tidy += ' ';
    blank = false;
    tidy += text[at++];
  }
  return tidy;
}

// `text` cut to at most `most` bytes, at the start of a UTF-8 character.
std::string CutAtCharacter(std::string text, size_t most) {
  if (text.size() <= most) return text;
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  text.resize(cut);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string HtmlTitle(std::string_view html) {
  html = UpToFirstTitleEnd(html);
  if (html.empty()) return "";
  const GumboDocument document(html);
  const GumboNode* title = FindTitle(document.output->root);
  if (title == nullptr) return "";
  return CutAtCharacter(Tidied(TextOf(title)), kMostPageTitleBytes);
}

std::string PageFileTitle(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::string html(kMostBytesToTitleEnd, '\0');
  in.read(html.data(), static_cast<std::streamsize>(html.size()));
  if (in.bad()) return "";
  html.resize(static_cast<size_t>(in.gcount()));
  return HtmlTitle(html);
}

}  // namespace quorvex
