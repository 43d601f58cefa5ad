#pragma once

#include <string>
#include <string_view>

// Letter case as the engine compares names: ASCII letters only, every other
// byte stands for itself.
namespace quorvex {

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string AsciiLowered(std::string_view text);

// Negative, zero or positive as `a` orders before, with or after `b` when
// letter case is ignored; other bytes compare as unsigned values.
int AsciiCompareIgnoreCase(std::string_view a, std::string_view b);

inline bool AsciiEqualIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiCompareIgnoreCase(a, b) == 0;
}

// `text` without the blanks (spaces) around it.
std::string_view TrimmedBlanks(std::string_view text);

}  // namespace quorvex
