// Request paths to archive keys: traversal, encodings and letter case.
#include "viewer/name_lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/case_name.h"
#include "viewer/percent_coding.h"

namespace quorvex::viewer {
namespace {

// Checks how request paths and stored names are brought to one spelling, and how form fields and
// paths are percent-coded. RequestKey decodes a path as sent and gives either a key or nullopt,
// while NameKey makes the key of a name from the archive or its settings. A file is found, and a
// lock applied, by comparing such keys, so the tests hold both functions to the same result for
// names that differ in slashes, case or encoding.
struct KeyCase {
  std::string name;
  std::string path;  // as sent, after /site/
  std::optional<std::string> key;
};

class RequestKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RequestKeyTest, FindsOnlyArchiveNames) {
  // Comparing optionals keeps a refused path apart from an empty key: nullopt equals nullopt but
  // not "".
  EXPECT_EQ(RequestKey(GetParam().path), GetParam().key) << GetParam().path;
}

// Decoding comes before the checks and happens once. "%2e%2e/etc/passwd" becomes "../etc/passwd"
// and is refused, while "%252e%252e/x" becomes the plain name "%2e%2e\x" and is not decoded again.
INSTANTIATE_TEST_SUITE_P(
    Paths, RequestKeyTest,
    ::testing::Values(KeyCase{"plain", "index.html", "index.html"},
                      KeyCase{"subdirectory", "sub/page.html", "sub\\page.html"},
                      KeyCase{"letter_case", "Sub/PAGE.Html", "sub\\page.html"},
                      KeyCase{"encoded_letters", "%73ub/page.html", "sub\\page.html"},
                      KeyCase{"encoded_slash_is_a_separator", "sub%2Fpage.html", "sub\\page.html"},
                      KeyCase{"backslash_is_a_separator", "sub\\page.html", "sub\\page.html"},
                      KeyCase{"encoded_backslash", "sub%5cpage.html", "sub\\page.html"},
                      KeyCase{"space", "my%20page.html", "my page.html"},
                      KeyCase{"plus_stays", "a+b.html", "a+b.html"},
                      KeyCase{"utf8_bytes", "caf%C3%A9.html", "caf\xC3\xA9.html"},
                      KeyCase{"decoded_once_only", "%252e%252e/x", "%2e%2e\\x"},
                      KeyCase{"dot_dot", "../secret", std::nullopt},
                      KeyCase{"dot_dot_inside", "sub/../index.html", std::nullopt},
                      KeyCase{"encoded_dot_dot", "%2e%2e/etc/passwd", std::nullopt},
                      KeyCase{"encoded_dot_dot_upper", "%2E%2E%2Fetc%2Fpasswd", std::nullopt},
                      KeyCase{"backslash_dot_dot", "..\\..\\etc\\passwd", std::nullopt},
                      KeyCase{"dot", "./index.html", std::nullopt},
                      KeyCase{"encoded_dot", "%2e/index.html", std::nullopt},
                      KeyCase{"doubled_slash", "sub//page.html", std::nullopt},
                      KeyCase{"absolute", "/etc/passwd", std::nullopt},
                      KeyCase{"encoded_absolute", "%2fetc%2fpasswd", std::nullopt},
                      KeyCase{"trailing_slash", "sub/", std::nullopt},
                      KeyCase{"empty", "", std::nullopt},
                      KeyCase{"nul", "index.html%00.txt", std::nullopt},
                      KeyCase{"bad_escape", "index%zz.html", std::nullopt},
                      KeyCase{"cut_escape", "index.html%2", std::nullopt},
                      KeyCase{"lone_percent", "100%", std::nullopt}),
    testing::CaseName());

TEST(NameKeyTest, StoredNamesAndPageLinesMeetRequests) {
  // A line of "Pages", a stored name and a request with other spellings all
  // find the same key.
  EXPECT_EQ(NameKey("Sub\\Secret.html"), "sub\\secret.html");
  EXPECT_EQ(NameKey("sub/secret.HTML"), "sub\\secret.html");
  // A lock listed in one spelling has to cover a request in another, which works because both
  // sides end at "sub\secret.html".
  EXPECT_EQ(RequestKey("SUB%2fsecret.html"), NameKey("Sub\\Secret.html"));
  // Only ASCII letters fold: other bytes stand for themselves.
  EXPECT_EQ(NameKey("\xC3\x89t\xC3\xA9.html"), "\xC3\x89t\xC3\xA9.html");
}

TEST(PercentCodingTest, FormFieldsAndEncodedPaths) {
  struct Case {
    std::string body;
    std::optional<std::string> password;
  };
  // In a form '+' is a blank, unlike in a path. The first of two equal fields counts, and
  // "password=" is a field that is present but empty, so it gives "" and not nullopt.
  const Case cases[] = {
      {"password=secret", "secret"},
      {"password=open+sesame", "open sesame"},
      {"password=a%26b%3Dc", "a&b=c"},
      {"other=1&password=x&password=y", "x"},
      {"password=", ""},
      {"passwords=x", std::nullopt},
      {"password=%zz", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FormField(c.body, "password"), c.password) << c.body;

  EXPECT_EQ(PercentEncodedPath("sub dir/caf\xC3\xA9 #1?.html"),
            "sub%20dir/caf%C3%A9%20%231%3F.html");
  // The '%' in the name must itself be encoded, or decoding would read it as the start of an
  // escape.
  EXPECT_EQ(PercentDecoded(PercentEncodedPath("a b/<c>%.html")), "a b/<c>%.html");
}

}  // namespace
}  // namespace quorvex::viewer
