// Wildcard patterns, as the archive engine uses them to pick entries and to
// test paths. Pattern and text are both lowercased first (bytes A to Z only,
// no locale), then the pattern is read from the left:
//
//   ?       any one character.
//   <...>   one character from a set; "!" or "^" right after "<" inverts it.
//           Inside, "x-y" is the inclusive range of byte codes x to y (empty
//           when x > y); a "-" with no character before it, and any other
//           character, stands for itself. An empty set, a set without its
//           ">" or a range without its last character make the pattern
//           invalid: it then matches nothing.
//   *       any run of characters, the empty run included. The "*" and "?"
//           right after it go with it, each "?" taking one character. A set
//           right after a "*" limits the run to characters the set accepts.
//   other   that very character ("[", "]", "\" and "/" included).
//
// So "*" matches every text and the empty pattern only the empty text. When
// the text runs out, it matches only if nothing but "*" is left of the
// pattern; when the pattern runs out, no text may be left.

#include "archive/wildcard.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "archive/ascii.h"

namespace quorvex {
namespace {

enum class TokenKind { kLiteral, kAnyChar, kStar, kSet };

struct Token {
  TokenKind kind = TokenKind::kLiteral;
  unsigned char literal = 0;  // kLiteral only.
  std::bitset<256> accepts;   // kSet only; inversion already applied.
};

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Reads the set whose "<" is at pattern[*pos] and moves *pos past its ">".
// Returns nullopt when the set is invalid.
std::optional<std::bitset<256>> ParseSet(std::string_view pattern, size_t* pos) {
  size_t i = *pos + 1;
  bool inverted = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    inverted = true;
    ++i;
  }
  std::bitset<256> accepts;
  const size_t items_begin = i;
  while (i < pattern.size() && pattern[i] != '>') {
    const unsigned char first = Byte(pattern[i]);
    if (i + 1 < pattern.size() && pattern[i + 1] == '-') {
      // A range needs its last character before the closing ">".
      if (i + 2 >= pattern.size() || pattern[i + 2] == '>') return std::nullopt;
      const unsigned char last = Byte(pattern[i + 2]);
      for (unsigned code = first; code <= last; ++code) accepts.set(code);
      i += 3;
    } else {
      accepts.set(first);
      ++i;
    }
  }
  if (i >= pattern.size()) return std::nullopt;  // No closing ">".
  if (i == items_begin) return std::nullopt;     // An empty set.
  *pos = i + 1;
  if (inverted) accepts.flip();
  return accepts;
}

// Splits a lowercased pattern into tokens; nullopt when it holds an invalid set.
std::optional<std::vector<Token>> Compile(std::string_view pattern) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < pattern.size()) {
    Token token;
    if (pattern[i] == '*') {
      token.kind = TokenKind::kStar;
      ++i;
    } else if (pattern[i] == '?') {
      token.kind = TokenKind::kAnyChar;
      ++i;
    } else if (pattern[i] == '<') {
      std::optional<std::bitset<256>> accepts = ParseSet(pattern, &i);
      if (!accepts) return std::nullopt;
      token.kind = TokenKind::kSet;
      token.accepts = *accepts;
    } else {
      token.literal = Byte(pattern[i]);
      ++i;
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Matches a compiled pattern against a lowercased text by backtracking. Each
// recursion starts at a later "*" of the pattern, so the depth is bounded by
// the number of "*" runs in it.
class Matcher {
 public:
  Matcher(const std::vector<Token>& tokens, std::string_view text) : tokens_(tokens), text_(text) {}

  // True when tokens_[k...] match text_[i...].
  bool MatchFrom(size_t k, size_t i) const {
    for (; k < tokens_.size(); ++k, ++i) {
      if (i == text_.size()) return OnlyStarsFrom(k);
      const Token& token = tokens_[k];
      const unsigned char c = Byte(text_[i]);
      switch (token.kind) {
        case TokenKind::kStar:
          return MatchStar(k, i);
        case TokenKind::kAnyChar:
          break;
        case TokenKind::kLiteral:
          if (c != token.literal) return false;
          break;
        case TokenKind::kSet:
          if (!token.accepts[c]) return false;
          break;
      }
    }
    return i == text_.size();
  }

 private:
  bool OnlyStarsFrom(size_t k) const {
    return std::all_of(tokens_.begin() + static_cast<std::ptrdiff_t>(k), tokens_.end(),
                       [](const Token& token) { return token.kind == TokenKind::kStar; });
  }

  // tokens_[k] is a "*" and text_[i] the first character it may take.
  bool MatchStar(size_t k, size_t i) const {
    // The "*" and "?" right after the "*" go with it; each "?" needs a character.
    for (++k; k < tokens_.size(); ++k) {
      if (tokens_[k].kind == TokenKind::kAnyChar) {
        if (i == text_.size()) return false;
        ++i;
      } else if (tokens_[k].kind != TokenKind::kStar) {
        break;
      }
    }
    if (k == tokens_.size()) return true;  // The run takes whatever is left.
    if (tokens_[k].kind == TokenKind::kSet && tokens_[k - 1].kind == TokenKind::kStar) {
      return MatchLimitedStar(k, i);
    }
    for (size_t j = i; j < text_.size(); ++j) {
      if (TryRestAt(k, j)) return true;
    }
    return false;
  }

  // A "*" directly followed by the set tokens_[k]: the run holds only
  // characters the set accepts.
  bool MatchLimitedStar(size_t k, size_t i) const {
    const std::bitset<256>& accepts = tokens_[k].accepts;
    const size_t rest = k + 1;
    if (rest == tokens_.size()) {
      // The run is all the remaining text, and at least one character.
      if (i == text_.size()) return false;
      for (; i < text_.size(); ++i) {
        if (!accepts[Byte(text_[i])]) return false;
      }
      return true;
    }
    for (;; ++i) {
      if (TryRestAt(rest, i)) return true;
      if (i == text_.size() || !accepts[Byte(text_[i])]) return false;
    }
  }

  // Tries tokens_[k...] at text_[i...], skipping positions that cannot hold
  // the first character when that is a literal.
  bool TryRestAt(size_t k, size_t i) const {
    const Token& first = tokens_[k];
    if (first.kind == TokenKind::kLiteral &&
        (i == text_.size() || Byte(text_[i]) != first.literal)) {
      return false;
    }
    return MatchFrom(k, i);
  }

  const std::vector<Token>& tokens_;
  std::string_view text_;
};

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text) {
  const std::optional<std::vector<Token>> tokens = Compile(AsciiLowered(pattern));
  if (!tokens) return false;
  const std::string lower_text = AsciiLowered(text);
  return Matcher(*tokens, lower_text).MatchFrom(0, 0);
}

}  // namespace quorvex
