// Base64 of the bytes carried in settings lines.
#include "archive/base64.h"

#include <gtest/gtest.h>

#include "archive/site_keys.h"

namespace quorvex {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  // RFC 4648, section 10, and every byte value.
  std::string all_bytes;
  // The counter is an int because it must reach 256 for the loop to end; the cast then keeps one
  // byte of it, so 200 becomes 0xC8.
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encoded(c.bytes), c.text);
    EXPECT_EQ(Base64Decoded(c.text), c.bytes) << c.text;
  }
  // 256 bytes are 85 groups of three and one byte over, so this round trip also takes in the "=="
  // ending.
  EXPECT_EQ(Base64Decoded(Base64Encoded(all_bytes)), all_bytes);
}

TEST(Base64Test, RefusesWhatIsNotPaddedBase64) {
  // Covers a missing or excess "=", padding in front or in the middle, a line break, a space, and
  // the "-" of the URL alphabet.
  for (const char* text : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm9v\r\n", "Zm 9", "Zm9-", "=Zm9"}) {
    EXPECT_EQ(Base64Decoded(text), std::nullopt) << text;
  }
}

TEST(SiteKeysTest, OnlyWebAndMailAddressesOpenOutsideTheSite) {
  const struct {
    const char* target;
    const char* scheme;
    bool outside;
  } cases[] = {
      {"https://example.org", "https", true},
      {"HTTP://example.org", "http", true},
      {"mailto:me@example.org", "mailto", true},
      {"javascript:alert(1)", "javascript", false},
      {"file:///etc/passwd", "file", false},
      {"view-source:x", "view-source", false},
      {"index.html", "", false},
      {"docs/a:b.html", "", false},
      {"1http://example.org", "", false},
      {" https://example.org", "", false},
      {"https", "", false},
  };
  // Schemes come back in lower case. In "docs/a:b.html" a slash precedes the colon, and "1http"
  // does not begin with a letter, so neither has a scheme.
  for (const auto& c : cases) {
    EXPECT_EQ(SchemeOf(c.target), c.scheme) << c.target;
    EXPECT_EQ(OpensOutsideTheSite(c.target), c.outside) << c.target;
  }
}

}  // namespace
}  // namespace quorvex
