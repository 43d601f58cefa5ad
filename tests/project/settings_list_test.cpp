/*
 * Checks how text is cut into lines and joined again, and how SettingsList finds, sets and deletes
 * name=value entries among such lines. Tests load raw text through FromText and read the outcome
 * back through Value, IndexOfName, Flag or Text, so a change in how lines are cut can fail tests
 * in every section. Cutting and setting run as parameterised suites fed by tables; other tables
 * are looped over in place, with SCOPED_TRACE naming the failing case.
 */
#include "project/settings_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "project/text_lines.h"

namespace quorvex {
namespace {

using std::string_view_literals::operator""sv;
using Lines = std::vector<std::string>;

SettingsList FromText(std::string_view bytes) {
  SettingsList list;
  list.SetText(bytes);
  return list;
}

// Names each case of a parameterised table after its label.
template <typename Case>
std::string LabelOf(const testing::TestParamInfo<Case>& param_info) {
  return param_info.param.label;
}

// --- Stored form -----------------------------------------------------------

struct ParseCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* label;
  // A view with its own length, filled from ""sv literals: a plain const char* would end at the
  // first NUL and hide the bytes after it from the NUL cases.
  std::string_view bytes;
  Lines lines;
};

class ParseLinesTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseLinesTest, CutsIntoLines) { EXPECT_EQ(ParseLines(GetParam().bytes), GetParam().lines); }

// CR LF counts as one separator, but LF CR as two. In "A\r\r\nB" the first CR ends "A" and the CR
// LF after it ends an empty line, giving "A", "", "B". A separator at the very end opens no
// further line. A NUL ends the text: "\0002" is a NUL followed by the digit 2, so "B=" is kept
// while the 2 and the whole C=3 line are dropped.
const ParseCase kParseCases[] = {
    {"Empty", ""sv, {}},
    {"NoSeparator", "A=1"sv, {"A=1"}},
    {"CrLf", "A=1\r\nB=2\r\n"sv, {"A=1", "B=2"}},
    {"LoneCr", "A=1\rB=2\r"sv, {"A=1", "B=2"}},
    {"LoneLf", "A=1\nB=2\n"sv, {"A=1", "B=2"}},
    {"MixedSeparators", "A=1\rB=2\nC=3"sv, {"A=1", "B=2", "C=3"}},
    {"TextAfterLastSeparator", "A=1\r\nB=2"sv, {"A=1", "B=2"}},
    {"CrLfAlone", "\r\n"sv, {""}},
    {"TwoCr", "\r\r"sv, {"", ""}},
    {"TwoLf", "\n\n"sv, {"", ""}},
    {"TwoCrLf", "\r\n\r\n"sv, {"", ""}},
    {"LfThenCr", "\n\r"sv, {"", ""}},
    {"CrCrLf", "A\r\r\nB"sv, {"A", "", "B"}},
    {"LeadingSeparator", "\nA"sv, {"", "A"}},
    {"NulInMiddle", "A=1\r\nB=\0002\r\nC=3\r\n"sv, {"A=1", "B="}},
    {"NulAfterSeparator", "A=1\r\n\0B=2"sv, {"A=1"}},
    {"NulFirst", "\0A=1\r\n"sv, {}},
    {"HighBytesKept", "\xC4\xFF=\x80\r\n"sv, {"\xC4\xFF=\x80"}},
};

INSTANTIATE_TEST_SUITE_P(Separators, ParseLinesTest, testing::ValuesIn(kParseCases),
                         LabelOf<ParseCase>);

TEST(SerializeLinesTest, EndsEveryLineWithCrLf) {
  EXPECT_EQ(SerializeLines({"A=1", "B=2"}), "A=1\r\nB=2\r\n");
  // One empty line and no lines at all must stay distinct, or the round trip below would lose the
  // difference.
  EXPECT_EQ(SerializeLines({""}), "\r\n");
  EXPECT_EQ(SerializeLines({}), "");
}

TEST(SerializeLinesTest, RoundTripKeepsLinesWithoutSeparatorsOrNul) {
  const std::vector<Lines> lists = {
      {},
      {""},
      {"", ""},
      {"A=1", "", "A=1", "no entry", "="},
      {"trailing empty", ""},
      {"\xC4pfel=\xFF\x01\t", " spaced = value "},
  };
  for (const Lines& lines : lists) {
    SCOPED_TRACE(SerializeLines(lines));
    EXPECT_EQ(ParseLines(SerializeLines(lines)), lines);
  }
}

// --- Lookup ------------------------------------------------------------------

TEST(SettingsListTest, NameMatchesInAnyLetterCase) {
  const SettingsList list = FromText("Title=t\r\nAllowFind=1\r\n");
  for (std::string_view name : {"AllowFind", "allowfind", "ALLOWFIND", "aLlOwFiNd"}) {
    SCOPED_TRACE(name);
    // Positions count from zero, and Title holds 0.
    EXPECT_EQ(list.IndexOfName(name), 1);
    EXPECT_EQ(list.Value(name), "1");
  }
  EXPECT_EQ(FromText("aLLOWfIND=1").Value("AllowFind"), "1");
}

TEST(SettingsListTest, FirstMatchingEntryWins) {
  const SettingsList list = FromText("allowfind=0\r\nAllowFind=1\r\n");
  EXPECT_EQ(list.IndexOfName("AllowFind"), 0);
  EXPECT_EQ(list.Value("AllowFind"), "0");
}

TEST(SettingsListTest, ValueIsEverythingAfterTheFirstEquals) {
  const SettingsList list = FromText("Title=a=b\r\nEmpty=\r\nSpaced= x \r\n");
  EXPECT_EQ(list.Value("Title"), "a=b");
  EXPECT_EQ(list.Value("Empty"), "");
  EXPECT_EQ(list.Value("Spaced"), " x ");
}

TEST(SettingsListTest, MissingNameReadsEmpty) {
  const SettingsList list = FromText("Title=t\r\n");
  // Value gives "" both for a missing name and for an entry with an empty value; only IndexOfName
  // tells them apart, with -1 for the missing one.
  EXPECT_EQ(list.IndexOfName("WebDir"), -1);
  EXPECT_EQ(list.Value("WebDir"), "");
  EXPECT_EQ(SettingsList().Value("Title"), "");
}

TEST(SettingsListTest, NameMustMatchWhole) {
  // A longer name, a shorter one, and one with a leading space, which counts as part of the name.
  const SettingsList list = FromText("Titles=x\r\nTit=y\r\n Title=z\r\n");
  EXPECT_EQ(list.IndexOfName("Title"), -1);
  EXPECT_EQ(list.Value("Title"), "");
}

TEST(SettingsListTest, LineWithoutEqualsIsKeptButIsNoEntry) {
  const std::string text = "Title\r\nfree text\r\nTitle=t\r\n";
  const SettingsList list = FromText(text);
  // The index counts every line, including the two before it that are no entries.
  EXPECT_EQ(list.IndexOfName("Title"), 2);
  EXPECT_EQ(list.IndexOfName("free text"), -1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Text(), text);
}

// Only A to Z fold: bytes that differ in the same bit as a letter's case
// ("@" and "`", "[" and "{", Latin-1 capitals and small letters) stay apart.
TEST(SettingsListTest, OnlyAsciiLettersIgnoreCase) {
  const struct {
    std::string_view stored;
    std::string_view asked;
  } cases[] = {
      {"@", "`"}, {"[x", "{x"}, {"^", "~"}, {"\xC4pfel", "\xE4pfel"}, {"\xE4pfel", "\xC4pfel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const SettingsList list = FromText(std::string(c.stored) + "=1");
    EXPECT_EQ(list.Value(c.stored), "1");
    EXPECT_EQ(list.Value(c.asked), "");
  }
}

// --- Setting values -----------------------------------------------------------

struct SetCase {
  const char* label;
  std::string_view before;
  std::string_view name;
  std::string_view value;
  // The exact bytes of Text() afterwards, with CR LF after every line.
  std::string_view after;
};

class SetValueTest : public testing::TestWithParam<SetCase> {};

TEST_P(SetValueTest, ChangesTheStoredLines) {
  SettingsList list = FromText(GetParam().before);
  list.SetValue(GetParam().name, GetParam().value);
  EXPECT_EQ(list.Text(), GetParam().after);
}

// An overwrite replaces the whole first matching line in place, name included, so tITLE becomes
// Title. An empty value removes that line instead of storing "Title=", and later duplicates stay
// untouched.
const SetCase kSetCases[] = {
    {"AppendsToEmptyList", "", "Title", "t", "Title=t\r\n"},
    {"AppendsAtEnd", "A=1\r\nB=2\r\n", "C", "3", "A=1\r\nB=2\r\nC=3\r\n"},
    {"OverwriteKeepsPositionAndTakesCallersSpelling", "A=1\r\ntITLE=old\r\nB=2\r\n", "Title", "new",
     "A=1\r\nTitle=new\r\nB=2\r\n"},
    {"OverwritesOnlyFirstMatch", "title=1\r\nTITLE=2\r\n", "Title", "x", "Title=x\r\nTITLE=2\r\n"},
    {"ValueMayHoldEquals", "Title=t\r\n", "Title", "a=b", "Title=a=b\r\n"},
    {"LineWithoutEqualsIsNotOverwritten", "Title\r\n", "Title", "t", "Title\r\nTitle=t\r\n"},
    {"EmptyValueDeletesLine", "A=1\r\nTitle=t\r\nB=2\r\n", "title", "", "A=1\r\nB=2\r\n"},
    {"EmptyValueDeletesOnlyFirstMatch", "Title=first\r\nX=1\r\nTITLE=second\r\n", "Title", "",
     "X=1\r\nTITLE=second\r\n"},
    {"DeletingMissingNameChangesNothing", "A=1\r\nTitle\r\n", "Title", "", "A=1\r\nTitle\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, SetValueTest, testing::ValuesIn(kSetCases), LabelOf<SetCase>);

TEST(SettingsListTest, DeletedEntryReadsEmpty) {
  SettingsList list = FromText("Title=t\r\n");
  list.SetValue("Title", "");
  EXPECT_EQ(list.Value("Title"), "");
  EXPECT_TRUE(list.Empty());
}

// Removing a name altogether takes one call for each of its duplicates.
TEST(SettingsListTest, DeletingFirstDuplicateUncoversTheSecond) {
  SettingsList list = FromText("Title=first\r\nTITLE=second\r\n");
  list.SetValue("Title", "");
  EXPECT_EQ(list.Value("Title"), "second");
  list.SetValue("Title", "");
  EXPECT_EQ(list.Value("Title"), "");
}

TEST(SettingsListTest, BuiltListHasExactStoredBytes) {
  SettingsList list;
  list.SetValue("A", "1");
  list.SetValue("B", "2");
  EXPECT_EQ(list.Text(), "A=1\r\nB=2\r\n");
  // Lists compare equal by their lines: the parsed text has LF separators and none at the end.
  EXPECT_EQ(list, FromText("A=1\nB=2"));
}

TEST(SettingsListTest, SetTextReplacesWholeList) {
  SettingsList list = FromText("Old=1\r\nKeep=1\r\n");
  list.SetText("New=2");
  EXPECT_EQ(list.Text(), "New=2\r\n");
  EXPECT_EQ(list.Value("Old"), "");
  list.SetText("");
  EXPECT_TRUE(list.Empty());
}

TEST(SettingsListDeathTest, NameWithEqualsIsRejectedInDebugBuilds) {
  SettingsList list;
  // Stored as "A=B=1", the entry would read back as name A with value "B=1". In builds with NDEBUG
  // the macro runs the call without expecting a death.
  EXPECT_DEBUG_DEATH(list.SetValue("A=B", "1"), "never hold");
}

// --- Flags ----------------------------------------------------------------------

TEST(SettingsListTest, FlagIsOnOnlyForExactlyOne) {
  // The value is compared as text, not as a number, so "01" and " 1" are off. The bare "AllowFind"
  // is off because it is no entry.
  const struct {
    std::string_view stored;
    bool on;
  } cases[] = {
      {"AllowFind=1", true},   {"allowfind=1", true},     {"AllowFind=0", false},
      {"AllowFind=", false},   {"AllowFind=true", false}, {"AllowFind= 1", false},
      {"AllowFind=1 ", false}, {"AllowFind=01", false},   {"AllowFind", false},
      {"Other=1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(FromText(c.stored).Flag("AllowFind"), c.on);
  }
}

}  // namespace
}  // namespace quorvex
