/*
 * Checks how names and messages are made fit to show on a terminal: control characters and bytes
 * that are not valid UTF-8 become visible escapes, and other text stays readable. One table of
 * names drives the direct comparison and a second test that turns each shown form back into its
 * source with Read. A further test generates short strings from awkward bytes and requires that
 * HoldsControl finds nothing and that Read restores the text. ShownMessage is tested apart,
 * because a message has line breaks of its own that must survive.
 */
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/case_name.h"

namespace quorvex {
namespace {

using namespace std::string_literals;
using testing::CaseName;

struct ShownCase {
  std::string name;
  std::string text;
  std::string shown;
};

const std::vector<ShownCase>& ShownCases() {
  // A backslash is doubled only where it could be misread, such as before "n", "x1b", another
  // backslash or an escape that follows; "C:\\site" and a trailing one stay single. Two
  // backslashes before "b" therefore show as three: the first is doubled because a backslash
  // follows, the second is not. Being local and static, the table is built on first use, so it is
  // ready when the test parameters are collected.
  static const std::vector<ShownCase> cases = {
      {"Empty", "", ""},
      {"PlainAscii", "site/index.html", "site/index.html"},
      {"Spaces", "my site/home page.html", "my site/home page.html"},
      {"AccentedLetters", "café/résumé-Ünïcödé.html", "café/résumé-Ünïcödé.html"},
      {"Cjk", "中文/页面.html", "中文/页面.html"},
      {"Emoji", "party 🎉.html", "party 🎉.html"},
      {"NoBreakSpaceAfterTheC1Controls", "a\u00a0b", "a\u00a0b"},
      {"HighestCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"ClearScreen", "a\x1b[2Jb.html", "a\\x1b[2Jb.html"},
      {"WindowTitle", "\x1b]0;pwned\x07.html", "\\x1b]0;pwned\\x07.html"},
      {"CarriageReturn", "a\rb", "a\\rb"},
      {"LineFeed", "a\nb", "a\\nb"},
      {"Tab", "a\tb", "a\\tb"},
      {"Bell", "a\ab", "a\\x07b"},
      {"Backspace", "a\bb", "a\\x08b"},
      {"Nul", "a\0b"s, "a\\x00b"},
      {"Delete", "a\x7f", "a\\x7f"},
      {"FirstC1Control", "a\xc2\x80", "a\\u0080"},
      {"C1ControlSequenceIntroducer",
       "\xc2\x9b"
       "2J",
       "\\u009b2J"},
      {"LastC1Control", "\xc2\x9f", "\\u009f"},
      {"Latin1Byte", "caf\xe9.html", "caf\\xe9.html"},
      {"LoneContinuationByte", "a\x80", "a\\x80"},
      {"ByteNoCodePointBegins", "\xff\xfe", "\\xff\\xfe"},
      {"CutShortSequence", "\xe2\x82", "\\xe2\\x82"},
      {"SequenceBrokenByAscii", "\xe2\x82x", "\\xe2\\x82x"},
      {"OverlongSlash", "\xc0\xaf", "\\xc0\\xaf"},
      {"OverlongThreeBytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"BackslashesOfAWindowsPath", "C:\\site\\index.html", "C:\\site\\index.html"},
      {"BackslashBeforeALetter", "a\\b", "a\\b"},
      {"TrailingBackslash", "dir\\", "dir\\"},
      {"BackslashThatReadsAsLineFeed", "sub\\new.html", "sub\\\\new.html"},
      {"EscapeTypedOut", "\\x1b", "\\\\x1b"},
      {"C1EscapeTypedOut", "\\u009b", "\\\\u009b"},
      {"TwoBackslashes", "a\\\\b", "a\\\\\\b"},
      {"BackslashBeforeAControl", "a\\\x1b", "a\\\\\\x1b"},
      {"BackslashBeforeABadByte", "a\\\xff", "a\\\\\\xff"},
  };
  return cases;
}

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, ShowsControlsAndBadBytesEscapedAndAllElseAsItIs) {
  EXPECT_EQ(ShownText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, ShownTextTest, ::testing::ValuesIn(ShownCases()), CaseName());

// The text back from its shown form, as a person reads it: "\\" is a
// backslash, \xNN the byte NN, \uNNNN the code point, \r \n \t those
// controls, and any other backslash itself.
std::string Read(std::string_view shown) {
  std::string text;
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string_view rest = shown.substr(i);
    // Tested before the other escapes, so that a doubled backslash followed by "x1b" reads as a
    // backslash and three plain characters, not as the byte 1B.
    if (rest.starts_with("\\\\")) {
      text += '\\';
      ++i;
    } else if (rest.starts_with("\\x") && rest.size() >= 4) {
      text += static_cast<char>(std::stoi(std::string(rest.substr(2, 2)), nullptr, 16));
      // Together with the loop's own step this passes the four characters of \xNN; the other
      // branches likewise advance by one less than their length.
      i += 3;
    } else if (rest.starts_with("\\u") && rest.size() >= 6) {
      const int code = std::stoi(std::string(rest.substr(2, 4)), nullptr, 16);
      // Encodes the code point as two UTF-8 bytes, which is enough for the C1 range: 0x9B gives
      // 0xC2 and 0x9B.
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
      i += 5;
    } else if (rest.starts_with("\\r") || rest.starts_with("\\n") || rest.starts_with("\\t")) {
      text += rest[1] == 'r' ? '\r' : rest[1] == 'n' ? '\n' : '\t';
      ++i;
    } else {
      text += rest.front();
    }
  }
  return text;
}

// Whether `shown` holds a byte that would act on a terminal: a C0 control,
// DEL, or a C1 control in either of its forms (a byte, or UTF-8).
bool HoldsControl(std::string_view shown) {
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F. The no-break space, 0xC2 0xA0, lies just
    // above and is not a control.
    if (byte == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) <= 0x9F) {
      return true;
    }
    // Such a byte counts as a bare C1 control only at the start or after ASCII. After another high
    // byte it may be part of a longer character, like the 0x9F in an emoji's F0 9F 8E 89.
    if (byte >= 0x80 && byte <= 0x9F &&
        (i == 0 || static_cast<unsigned char>(shown[i - 1]) < 0x80)) {
      return true;
    }
  }
  return false;
}

TEST(ShownTextReadingTest, EveryTextOfTheTableReadsBackAsItself) {
  std::set<std::string> shown_forms;
  for (const ShownCase& c : ShownCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(ShownText(c.text)), c.text);
    // Two different names must not share a shown form, or a reader could take one file for the
    // other.
    EXPECT_TRUE(shown_forms.insert(ShownText(c.text)).second) << "two names look alike";
  }
}

// Every string of up to three bytes from an alphabet of the bytes that
// matter: the escapes' letters and digits, backslash, controls, a C1 control
// in UTF-8, bytes that are no UTF-8, and a plain letter.
TEST(ShownTextReadingTest, ShortTextsNeverShowAControlAndAlwaysReadBackAsThemselves) {
  // The literal is split before "a" because a hex escape takes as many hex digits as follow, and
  // "a" would be read as part of \x7f.
  const std::string alphabet =
      "\\xun1b\x1b\r\n\xc2\x9b\xff\xe2\x7f"
      "a";
  // Holds the strings of the previous length, starting with the empty one. Each round appends each
  // of the 15 bytes, giving 15, 225 and then 3375 texts to check.
  std::vector<std::string> texts = {""};
  for (size_t length = 0; length < 3; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      for (const char c : alphabet) longer.push_back(text + c);
    }
    for (const std::string& text : longer) {
      const std::string shown = ShownText(text);
      ASSERT_FALSE(HoldsControl(shown)) << shown;
      ASSERT_EQ(Read(shown), text) << shown;
    }
    texts = std::move(longer);
  }
}

struct MessageCase {
  std::string name;
  std::string message;
  std::string shown;
};

class ShownMessageTest : public ::testing::TestWithParam<MessageCase> {};

// A CR LF or LF CR pair is a break of the message and becomes one line feed, while a lone CR or LF
// is taken as part of a name and escaped. Pairs are matched from the left, so "\r\n\r\n" gives two
// line feeds. A backslash before such a break stays single, since no escape follows it.
TEST_P(ShownMessageTest, KeepsTheMessagesOwnLineBreaksAsLineFeeds) {
  EXPECT_EQ(ShownMessage(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ShownMessageTest,
    ::testing::Values(
        MessageCase{"OneLine", "Cannot open a\x1b[2Jb.html", "Cannot open a\\x1b[2Jb.html"},
        MessageCase{"CarriageReturnLineFeed", "/out/a\x1b]0;x\x07\r\nalready exists, Overwrite ?",
                    "/out/a\\x1b]0;x\\x07\nalready exists, Overwrite ?"},
        MessageCase{"LineFeedCarriageReturn", "which holds\n\rthe local website",
                    "which holds\nthe local website"},
        MessageCase{"EmptyLine", "Warned.\r\n\r\nNot added:\r\n/site/x",
                    "Warned.\n\nNot added:\n/site/x"},
        MessageCase{"LoneLineFeedOfAName", "/out/a\nb\r\nalready exists",
                    "/out/a\\nb\nalready exists"},
        MessageCase{"LoneCarriageReturnOfAName", "/site/a\rb: unreadable",
                    "/site/a\\rb: unreadable"},
        MessageCase{"BackslashBeforeALineBreak", "C:\\dir\\\r\nnext", "C:\\dir\\\nnext"}),
    CaseName());

}  // namespace
}  // namespace quorvex
