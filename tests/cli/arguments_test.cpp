/*
 * Feeds word lists to Arguments::Parse together with one small set of accepted options. What comes
 * back is compared as operands, flags and the value of one option; for words that must be refused,
 * the text of the thrown UsageError is compared instead. Most rules are rows of a table, so a new
 * one can usually be covered by adding a row.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// The flag says whether an option takes a value: "--level 3" uses up the next word, while "json"
// and "help" take none.
constexpr OptionSpec kAccepted[] = {{"json", false}, {"level", true}, {"help", false}};

TEST(ArgumentsTest, SplitsOperandsFromOptionsAnywhere) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> operands;
    bool json;
    std::optional<std::string> level;
  };
  const Case cases[] = {
      {{"a", "b"}, {"a", "b"}, false, std::nullopt},
      {{"--json", "a", "--level", "3", "b"}, {"a", "b"}, true, "3"},
      {{"a", "--level=7"}, {"a"}, false, "7"},
      {{"--level", "-1", "a"}, {"a"}, false, "-1"},  // a value may start with "-"
      {{"--level=", "a"}, {"a"}, false, ""},
      {{"--level", "1", "--level", "2"}, {}, false, "2"},  // the last one counts
      {{"a", "--", "--json", "-x"}, {"a", "--json", "-x"}, false, std::nullopt},
      {{"-", "b"}, {"-", "b"}, false, std::nullopt},
  };
  // A failure quotes the first word, so a row needs at least one; front() on an empty vector is
  // undefined.
  for (const Case& c : cases) {
    const Arguments arguments = Arguments::Parse(c.words, kAccepted);
    EXPECT_EQ(arguments.Operands(), c.operands) << c.words.front();
    EXPECT_EQ(arguments.Has("json"), c.json) << c.words.front();
    EXPECT_EQ(arguments.Value("level"), c.level) << c.words.front();
  }
}

TEST(ArgumentsTest, ShortHelpStandsForHelp) {
  EXPECT_TRUE(Arguments::Parse(std::vector<std::string>{"a", "-h"}, kAccepted).Has("help"));
}

TEST(ArgumentsTest, RejectsWhatTheCommandDoesNotAccept) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const Case cases[] = {
      {{"--jsn"}, "unknown option '--jsn'"},
      {{"-j"}, "unknown option '-j'"},
      {{"--=x"}, "unknown option '--=x'"},
      {{"a", "--level"}, "option '--level' needs a value"},
      {{"--json=yes"}, "option '--json' takes no value"},
  };
  for (const Case& c : cases) {
    try {
      Arguments::Parse(c.words, kAccepted);
      ADD_FAILURE() << "accepted " << c.words.back();
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace quorvex
