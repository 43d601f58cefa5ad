#include "project/link_buttons.h"

#include <array>

namespace quorvex {
namespace {

struct Escape {
  char plain;
  std::string_view coded;
};

// The characters a line cannot hold as they are. Decoding reads each code
// once, left to right, so "%2509" is a "%" followed by "09", never a TAB.
constexpr std::array<Escape, 4> kEscapes = {{
    {'%', "%25"},
    {'\t', "%09"},
    {'\r', "%0D"},
    {'\n', "%0A"},
}};

std::string Encode(std::string_view text) {
  std::string coded;
  coded.reserve(text.size());
  for (const char c : text) {
    std::string_view piece(&c, 1);
    for (const Escape& escape : kEscapes) {
      if (escape.plain == c) piece = escape.coded;
    }
    coded += piece;
  }
  return coded;
}

std::string Decode(std::string_view coded) {
  std::string text;
  text.reserve(coded.size());
  for (size_t i = 0; i < coded.size();) {
    bool decoded = false;
    for (const Escape& escape : kEscapes) {
      if (coded.substr(i, escape.coded.size()) == escape.coded) {
        text += escape.plain;
        i += escape.coded.size();
        decoded = true;
        break;
      }
    }
    if (!decoded) text += coded[i++];
  }
  return text;
}

}  // namespace

std::string LinkLine(const LinkButton& button) {
  return Encode(button.caption) + '\t' + Encode(button.target);
}

LinkButton ParseLinkLine(std::string_view line) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return {Decode(line), ""};
  return {Decode(line.substr(0, tab)), Decode(line.substr(tab + 1))};
}

}  // namespace quorvex
