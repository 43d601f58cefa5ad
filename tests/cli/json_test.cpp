/*
 * Checks with a table of cases that JsonString returns a complete quoted string, escaping quotes,
 * backslashes and control characters and passing other bytes through.
 */
#include "cli/json.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(JsonTest, EscapesWhatJsonRequiresAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The explicit length 3 keeps the string that starts with NUL from ending up empty.
  const Case cases[] = {
      {"", R"("")"},
      {"site/index.html", R"("site/index.html")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {" \x7f", "\" \x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 as it is
      {"\xff", "\"\xff\""},                                          // so is any high byte
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

}  // namespace
}  // namespace quorvex
