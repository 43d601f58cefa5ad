/*
 * Converts link buttons, each a caption and a target, to single lines and back. The two texts are
 * joined by a TAB, and percent codes stand for the characters that would break the line or the
 * pair apart. The last test sends the lines through a LineList's stored text as well, where a raw
 * line break would split an entry.
 */
#include "project/link_buttons.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "project/line_list.h"

namespace quorvex {

// Failures show the two texts, not the struct's bytes.
void PrintTo(const LinkButton& button, std::ostream* out) {
  *out << "{\"" << button.caption << "\", \"" << button.target << "\"}";
}

namespace {

TEST(LinkButtonsTest, LinesOfButtons) {
  // Each case is checked in both directions. Percent signs, TAB, CR and LF become %25, %09, %0D
  // and %0A; coding the percent sign itself keeps a typed "%41" as "%2541", so it reads back
  // unchanged. The TAB is written even when either text is empty.
  const struct {
    LinkButton button;
    std::string line;
  } cases[] = {
      {{"Home", "http://example.com/a?b=1&c=%41"}, "Home\thttp://example.com/a?b=1&c=%2541"},
      {{"Index", "docs/index.html"}, "Index\tdocs/index.html"},
      {{"", ""}, "\t"},
      {{"Caption only", ""}, "Caption only\t"},
      {{"", "only/a/target.html"}, "\tonly/a/target.html"},
      {{"a\tb", "c\td"}, "a%09b\tc%09d"},
      {{"two\r\nlines", "x\ry\nz"}, "two%0D%0Alines\tx%0Dy%0Az"},
      {{"100%", "%09"}, "100%25\t%2509"},
      {{"Key=Value | more", "=|"}, "Key=Value | more\t=|"},
      {{"Café — 東京", "файл.html"}, "Café — 東京\tфайл.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(LinkLine(c.button), c.line);
    EXPECT_EQ(ParseLinkLine(c.line), c.button);
  }
}

TEST(LinkButtonsTest, ReadsLinesItDidNotWrite) {
  // These are read only, since LinkLine would write them differently: "50% off" would become
  // "50%25 off". A line without a TAB is all caption.
  const struct {
    std::string line;
    LinkButton button;
  } cases[] = {
      {"", {"", ""}},
      {"No tab here", {"No tab here", ""}},
      {"50% off\t100%", {"50% off", "100%"}},
      {"%0d%0a%zz%%", {"%0d%0a%zz%%", ""}},  // lower-case and unknown codes stay
      {"%2\t%", {"%2", "%"}},
      {"a\tb\tc", {"a", "b\tc"}},  // the caption ends at the first TAB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseLinkLine(c.line), c.button);
  }
}

TEST(LinkButtonsTest, AnyTypedTextSurvivesTheStoredList) {
  const std::vector<LinkButton> buttons = {
      {"Tabs\tand\tmore", "file:///home/a/site/x y.html"},
      {"Lines\r\nCR\rLF\n", "\r\n"},
      {"%25%09%0D%0A", "%"},
      {"", ""},
      {"=", "|"},
      {"Ünïcødé ✓", "http://例え.テスト/"},
  };
  LineList list;
  for (const LinkButton& button : buttons) list.Add(LinkLine(button));

  LineList restored;
  restored.SetText(list.Text());
  // An uncoded line break would split a button into more lines. Stopping on a wrong count keeps
  // the loop from indexing past the end of buttons.
  ASSERT_EQ(restored.Count(), static_cast<int>(buttons.size()));
  for (int i = 0; i < restored.Count(); ++i) {
    EXPECT_EQ(ParseLinkLine(restored[i]), buttons[i]) << i;
  }
}

}  // namespace
}  // namespace quorvex
