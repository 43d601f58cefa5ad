/*
 * Runs a table of passwords through PasswordProblem, which returns the message for the first rule
 * broken, or no value for an acceptable password.
 */
#include "project/password_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvex {
namespace {

struct PasswordCase {
  const char* label;
  std::string password;
  std::optional<std::string> problem;
};

TEST(PasswordRulesTest, RefusesWhatTheStoredListsOrTheViewerCannotHold) {
  const std::optional<std::string> fine;
  // The order of the rules shows in "\r\n": it is reported as blanks only, not as a line break.
  // The limit is inclusive, so 1024 bytes pass and 1025 do not. The NUL case gives its length, 2 +
  // 1 + 4 = 7, because a string built from the bare literal would end at the NUL.
  const PasswordCase cases[] = {
      {"ordinary", "s3cret$^*@#", fine},
      {"one character", "x", fine},
      {"inner and edge blanks", " a b\tc ", fine},
      {"8-bit bytes", "p\xe4ssw\xf6rd", fine},
      {"exactly the longest", std::string(kMaxPasswordBytes, 'a'), fine},
      {"empty", "", "A password cannot be empty."},
      {"one space", " ", "A password cannot be made only of blanks."},
      {"spaces and tabs", " \t \t", "A password cannot be made only of blanks."},
      {"only line breaks", "\r\n", "A password cannot be made only of blanks."},
      {"LF inside", "two\nlines", "A password cannot hold a line break."},
      {"CR inside", "two\rlines", "A password cannot hold a line break."},
      {"trailing CR LF", "secret\r\n", "A password cannot hold a line break."},
      {"NUL inside", std::string("se\0cret", 7), "A password cannot hold a NUL byte."},
      {"one byte too long", std::string(kMaxPasswordBytes + 1, 'a'),
       "A password can be at most 1024 bytes long."},
      {"far too long", std::string(1 << 20, 'a'), "A password can be at most 1024 bytes long."},
  };
  for (const PasswordCase& c : cases) {
    EXPECT_EQ(PasswordProblem(c.password), c.problem) << c.label;
  }
}

}  // namespace
}  // namespace quorvex
