/*
 * Checks the wildcard matcher with tables of pattern, text and expected result, grouped by
 * feature. Every table runs through the one parameterized test, so a new case needs only a new
 * row. The syntax has "*", "?" and sets in angle brackets, and a pattern must cover the whole
 * text. A final test feeds generated pairs to the matcher and looks only for crashes and sanitizer
 * reports, not for right answers.
 */
#include "archive/wildcard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvex {
namespace {

// The views point at string literals, which live as long as the program, so the cases can be
// copied freely into the test parameters.
struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool expected;
};

// GoogleTest finds this function by its name and argument type, so it must stay in the namespace
// of MatchCase. It makes a failing case print its pattern and text in readable form.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << "pattern '" << c.pattern << "' text '" << c.text << "' expected "
      << (c.expected ? "match" : "no match");
}

class WildcardMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatchTest, GivesExpectedResult) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.expected);
}

// Square brackets are plain characters here, since sets use angle brackets, and "!", "^", "-" and
// ">" have no meaning outside a set. A match must use up both sides: "abc" fails on "ab" and "ab"
// fails on "abc".
INSTANTIATE_TEST_SUITE_P(
    Basics, WildcardMatchTest,
    testing::Values(MatchCase{"abc", "abc", true}, MatchCase{"abc", "abd", false},
                    MatchCase{"abc", "ab", false}, MatchCase{"ab", "abc", false},
                    MatchCase{"abc*", "abc", true}, MatchCase{"*", "", true},
                    MatchCase{"*", "anything at all", true}, MatchCase{"**", "", true},
                    MatchCase{"a**", "a", true}, MatchCase{"", "", true}, MatchCase{"", "a", false},
                    MatchCase{"a", "", false}, MatchCase{"[ab]", "[ab]", true},
                    MatchCase{"[ab]", "a", false}, MatchCase{"a]b[", "A]B[", true},
                    MatchCase{"a>b!^-", "a>b!^-", true}));

INSTANTIATE_TEST_SUITE_P(QuestionMark, WildcardMatchTest,
                         testing::Values(MatchCase{"?", "x", true}, MatchCase{"?", "", false},
                                         MatchCase{"?", "xy", false}, MatchCase{"ab?", "abc", true},
                                         MatchCase{"ab?", "ab", false}, MatchCase{"*?", "ab", true},
                                         MatchCase{"*?", "", false}, MatchCase{"*??", "a", false},
                                         MatchCase{"*??", "ab", true},
                                         MatchCase{"*?*?", "ab", true},
                                         MatchCase{"*?c", "abc", true},
                                         MatchCase{"*?c", "c", false}));

// These cases need the star to try again with more text. For "*ab" on "aab", the star first takes
// nothing and "b" fails against the second "a"; once it takes one character, the rest fits. "*.*"
// asks for a real dot, so "readme" does not match.
INSTANTIATE_TEST_SUITE_P(
    Stars, WildcardMatchTest,
    testing::Values(MatchCase{"*.htm", "index.htm", true}, MatchCase{"*.htm", ".htm", true},
                    MatchCase{"*.htm", "index.html", false}, MatchCase{"*.htm", "index.HTM", true},
                    MatchCase{"*.*", "a.b", true}, MatchCase{"*.*", ".", true},
                    MatchCase{"*.*", "readme", false}, MatchCase{"a*", "a", true},
                    MatchCase{"a*c", "ac", true}, MatchCase{"a*c", "abbbc", true},
                    MatchCase{"a*c", "abbbcd", false}, MatchCase{"*ab", "aab", true},
                    MatchCase{"*a*b", "xaxb", true}, MatchCase{"*a*b", "xaxbx", false},
                    MatchCase{"a*b*c", "abcbc", true}, MatchCase{"a*b*c", "abcb", false},
                    MatchCase{"*x*y*z", "zyxzxz", false}, MatchCase{"*x*y*z", "zyxzyxyz", true}));

// A set takes exactly one character. "<1-35-7>" holds the ranges 1 to 3 and 5 to 7, so 6 matches
// and 4 does not. A reversed range is empty, and its negation "<^c-a>" accepts "b". "!" and "^"
// negate only in first place. A "-" is literal at the start or right after a range, so "<a-c-e>"
// holds a to c, "-" and "e", but not "d".
INSTANTIATE_TEST_SUITE_P(
    Sets, WildcardMatchTest,
    testing::Values(MatchCase{"<abc>", "b", true}, MatchCase{"<abc>", "d", false},
                    MatchCase{"<abc>", "", false}, MatchCase{"<a-c>x", "BX", true},
                    MatchCase{"<a-c>x", "dx", false}, MatchCase{"<c-a>", "a", false},
                    MatchCase{"<c-a>", "b", false}, MatchCase{"<c-a>", "c", false},
                    MatchCase{"<a-a>", "a", true}, MatchCase{"<0-9><0-9>", "42", true},
                    MatchCase{"<0-9><0-9>", "4x", false}, MatchCase{"img<1-35-7>", "img6", true},
                    MatchCase{"img<1-35-7>", "img4", false}, MatchCase{"<!a>b", "cb", true},
                    MatchCase{"<!a>b", "ab", false}, MatchCase{"<^a>b", "cb", true},
                    MatchCase{"<^a>b", "ab", false}, MatchCase{"<!0-9>", "x", true},
                    MatchCase{"<!0-9>", "5", false}, MatchCase{"<^c-a>", "b", true},
                    MatchCase{"<a!>", "!", true}, MatchCase{"<a^>", "^", true},
                    MatchCase{"<-a>", "-", true}, MatchCase{"<-a>", "b", false},
                    MatchCase{"<!-a>", "-", false}, MatchCase{"<->", "-", true},
                    MatchCase{"<a-c-e>", "-", true}, MatchCase{"<a-c-e>", "d", false},
                    MatchCase{"<[]>", "]", true}, MatchCase{"<<>", "<", true},
                    MatchCase{"<*?>", "*", true}, MatchCase{"<*?>", "x", false}));

// A set right after a "*" limits the characters the "*" may take.
INSTANTIATE_TEST_SUITE_P(
    StarLimitedBySet, WildcardMatchTest,
    testing::Values(MatchCase{"*<ab>z", "abz", true}, MatchCase{"*<ab>z", "z", true},
                    MatchCase{"*<ab>z", "xabz", false}, MatchCase{"*<ab>z", "abx", false},
                    MatchCase{"*<ab>z", "ab", false}, MatchCase{"*<ab>", "ab", true},
                    MatchCase{"*<ab>", "a", true}, MatchCase{"*<ab>", "", false},
                    MatchCase{"*<ab>", "abc", false}, MatchCase{"*<!a>z", "bcz", true},
                    MatchCase{"*<!a>z", "baz", false}, MatchCase{"*<0-9>.txt", "2024.txt", true},
                    MatchCase{"*<0-9>.txt", "v2.txt", false}, MatchCase{"*?<ab>z", "xaz", true},
                    MatchCase{"*?<ab>z", "xyz", false}, MatchCase{"x*<ab>", "xba", true},
                    MatchCase{"x*<ab>", "x", false}));

// Path separators are ordinary characters, so "*" and "?" match them as well. A pattern such as
// "C:\Site*" therefore also takes in "C:\Site2\index.htm", while "C:\Site\*" requires the
// backslash and refuses the bare "C:\Site".
INSTANTIATE_TEST_SUITE_P(
    Paths, WildcardMatchTest,
    testing::Values(MatchCase{"C:\\Site*", "c:\\site\\img\\a.gif", true},
                    MatchCase{"C:\\Site\\*", "C:\\Site", false},
                    MatchCase{"C:\\Site*", "C:\\Site2\\index.htm", true},
                    MatchCase{"/home/u/Site*", "/home/u/SITE/a.htm", true},
                    MatchCase{"/home/u/Site*", "/home/u/Site2/index.htm", true},
                    MatchCase{"/home/u/Site*", "/home/u/Sit", false},
                    MatchCase{"/home/u/Site*", "/home/u/other/Site", false},
                    MatchCase{"a*b", "a\\x\\b", true}, MatchCase{"a*b", "a/x/b", true},
                    MatchCase{"a?b", "a\\b", true}, MatchCase{"a?b", "a/b", true},
                    MatchCase{"*.gif", "img/sub/logo.gif", true}));

// Only the letters A to Z fold; every other byte compares by its code.
INSTANTIATE_TEST_SUITE_P(
    LetterCase, WildcardMatchTest,
    testing::Values(MatchCase{"ABC", "abc", true}, MatchCase{"abc", "ABC", true},
                    MatchCase{"<A-C>", "b", true}, MatchCase{"<a-c>", "B", true},
                    MatchCase{"@", "`", false}, MatchCase{"[", "{", false},
                    MatchCase{"\xC4", "\xE4", false}, MatchCase{"\xE4", "\xC4", false},
                    MatchCase{"\xC4", "\xC4", true}, MatchCase{"<a-\xFF>", "\xC4", true},
                    MatchCase{"<\xC0-\xDF>", "\xE4", false},
                    // The pattern is lowercased too, so "<Z-a>" reads
                    // "<z-a>", an empty range.
                    MatchCase{"<Z-a>", "_", false}));

// An invalid set spoils the whole pattern, whatever the text.
INSTANTIATE_TEST_SUITE_P(
    InvalidSets, WildcardMatchTest,
    testing::Values(MatchCase{"<>", "", false}, MatchCase{"<>", "<>", false},
                    MatchCase{"<!>", "x", false}, MatchCase{"<^>", "x", false},
                    MatchCase{"a<b", "a<b", false}, MatchCase{"a<b", "ab", false},
                    MatchCase{"<a-", "a", false}, MatchCase{"<a-", "<a-", false},
                    MatchCase{"<a->", "a", false}, MatchCase{"<a->", "-", false},
                    MatchCase{"<", "<", false}, MatchCase{"*<a", "xyz", false},
                    MatchCase{"x*<a>y<", "xay", false}, MatchCase{"abc*<", "abc", false}));

// Feeds the matcher many short pattern/text pairs built from the characters
// that carry meaning, so the sanitizers can catch any stray read or overflow.
TEST(WildcardMatchRobustnessTest, SurvivesGeneratedInputs) {
  // With so few characters, most of them special inside or outside a set, short random patterns
  // often form sets, ranges and unfinished sets.
  constexpr std::string_view kPatternAlphabet = "ab*?<>!^-";
  // The byte 0xFF is negative where plain char is signed, which exercises the handling of bytes
  // above 127.
  constexpr std::string_view kTextAlphabet = "ab-<>!\xFF";
  constexpr int kPairs = 20000;
  // The fixed start value gives the same pairs on each run, so a failure can be repeated.
  std::uint32_t state = 12345;
  // The state is captured by reference, so successive calls continue one sequence. The bound must
  // not be zero, as it is the divisor.
  auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;  // Deterministic linear congruential step.
    // The low bits of such a generator repeat after short periods, so the upper 16 are used. The
    // result lies from 0 to bound - 1.
    return (state >> 16) % bound;
  };
  for (int n = 0; n < kPairs; ++n) {
    // Lengths run from 0 to 9 here and from 0 to 7 for the text, so empty strings on either side
    // are among the pairs.
    std::string pattern(next(10), ' ');
    for (char& c : pattern) c = kPatternAlphabet[next(kPatternAlphabet.size())];
    std::string text(next(8), ' ');
    for (char& c : text) c = kTextAlphabet[next(kTextAlphabet.size())];
    // The result is dropped on purpose, as no expected answer is known for a generated pair.
    WildcardMatch(pattern, text);
  }
}

}  // namespace
}  // namespace quorvex
