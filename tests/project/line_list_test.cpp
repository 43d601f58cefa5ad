/*
 * Checks an ordered list of text lines and its stored form, a single text in which each line ends
 * with CR LF. Lists are built with Make, changed by index or replaced through SetText, and
 * compared as plain vectors through Contents. Duplicates, empty lines and letter case all count,
 * both in the stored text and in comparisons.
 */
#include "project/line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {
namespace {

using Lines = std::vector<std::string>;

LineList Make(const Lines& lines) {
  LineList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

Lines Contents(const LineList& list) { return Lines(list.begin(), list.end()); }

TEST(LineListTest, StartsEmpty) {
  const LineList list;
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

TEST(LineListTest, KeepsOrderDuplicatesAndEmptyLinesThroughStoredForm) {
  const LineList list = Make({"b", "a", "", "b", "A", ""});
  // The last line gets its CR LF as well, which is how a closing empty line survives: without it,
  // {"A", ""} and {"A"} would be stored alike.
  EXPECT_EQ(list.Text(), "b\r\na\r\n\r\nb\r\nA\r\n\r\n");

  LineList restored;
  restored.SetText(list.Text());
  EXPECT_EQ(restored, list);
  EXPECT_EQ(Contents(restored), (Lines{"b", "a", "", "b", "A", ""}));
}

TEST(LineListTest, SetTextReplacesWholeList) {
  LineList list = Make({"old", "older"});
  // A bare LF also parts lines, and a last line without a line end still counts, so this gives two
  // lines. Empty text gives no lines, not one empty line.
  list.SetText("new\nnewer");
  EXPECT_EQ(Contents(list), (Lines{"new", "newer"}));
  list.SetText("");
  EXPECT_TRUE(list.Empty());
}

TEST(LineListTest, InsertPutsLineAtIndex) {
  // An index equal to the count, here 2, is allowed and appends.
  const struct {
    int index;
    Lines after;
  } cases[] = {
      {0, {"x", "a", "b"}},
      {1, {"a", "x", "b"}},
      {2, {"a", "b", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    LineList list = Make({"a", "b"});
    list.Insert(c.index, "x");
    EXPECT_EQ(Contents(list), c.after);
  }
}

TEST(LineListTest, InsertIntoEmptyList) {
  LineList list;
  list.Insert(0, "x");
  EXPECT_EQ(Contents(list), (Lines{"x"}));
}

TEST(LineListTest, DeleteRemovesOnlyThatLine) {
  // "a" stands at both 0 and 2, so deleting by value instead of by index would give a wrong result
  // for index 2.
  const struct {
    int index;
    Lines after;
  } cases[] = {
      {0, {"b", "a"}},
      {1, {"a", "a"}},
      {2, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    LineList list = Make({"a", "b", "a"});
    list.Delete(c.index);
    EXPECT_EQ(Contents(list), c.after);
  }
}

TEST(LineListTest, SetReplacesInPlace) {
  LineList list = Make({"a", "b", "c"});
  list.Set(1, "x");
  EXPECT_EQ(Contents(list), (Lines{"a", "x", "c"}));
  EXPECT_EQ(list[1], "x");
}

TEST(LineListTest, IndexOfFindsFirstExactMatch) {
  const LineList list = Make({"/site/a.htm", "", "/site/b.htm", "/site/a.htm"});
  // The misses differ from a stored line by case, by a missing ending or by a trailing blank:
  // matching is exact. The duplicate at index 3 is not reported, as the first match wins.
  const struct {
    std::string_view line;
    int index;
  } cases[] = {
      {"/site/a.htm", 0},  {"", 1},         {"/site/b.htm", 2},
      {"/SITE/A.HTM", -1}, {"/site/a", -1}, {"/site/a.htm ", -1},
      {"/site/c.htm", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(list.IndexOf(c.line), c.index);
  }
  // An empty list holds no empty line, unlike the list above, where "" is found at 1.
  EXPECT_EQ(LineList().IndexOf(""), -1);
}

TEST(LineListTest, ClearEmptiesList) {
  LineList list = Make({"a", ""});
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list, LineList());
}

TEST(LineListTest, EqualityFollowsOrder) {
  EXPECT_EQ(Make({"a", "b"}), Make({"a", "b"}));
  EXPECT_NE(Make({"a", "b"}), Make({"b", "a"}));
  EXPECT_NE(Make({"a"}), Make({"a", ""}));
}

}  // namespace
}  // namespace quorvex
