/*
 * Checks AES encryption of zip entries against fixed expected bytes. A password and a salt give a
 * ZipAesKeys, whose parts are the encryption key, the authentication key and a short verifier. A
 * ZipAesCipher made from it changes data in place and sums up the encrypted bytes for the
 * authentication code. The cipher carries its keystream position and code from call to call, so
 * each pass over the data needs a new one, and the code is read after the last piece.
 */
#include "archive/zip_aes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// Takes two digits at a time, so "6eb8" gives 0x6e, 0xb8. Testing i + 1 drops an odd last digit
// and copes with an empty string.
std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The length comes from the view, so zero bytes inside the text are kept.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

constexpr std::array<uint8_t, kAesSaltSize> kSalt = {0, 1, 2,  3,  4,  5,  6,  7,
                                                     8, 9, 10, 11, 12, 13, 14, 15};

// The published PBKDF2-HMAC-SHA1 vectors (RFC 6070), the slowest one left out.
TEST(ZipAesTest, KeyDerivationGivesThePublishedVectors) {
  const struct {
    // std::string and not const char*, because one case has a zero byte inside its password and
    // salt.
    std::string password;
    std::string salt;
    unsigned iterations;
    const char* derived;
  } cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> expected = FromHex(c.derived);
    // The size of the output says how many bytes to derive. SHA-1 gives 20 at a time, so the
    // 25-byte case needs a second block and the 16-byte case cuts the first one short.
    std::vector<uint8_t> derived(expected.size());
    Pbkdf2HmacSha1(c.password, Bytes(c.salt), c.iterations, derived);
    EXPECT_EQ(derived, expected) << c.password << " " << c.iterations;
  }
}

// Keys, verifier, counter mode and code of one entry, worked out by an
// independent implementation of the format.
TEST(ZipAesTest, AnEntryIsEncryptedAsTheFormatDescribesIt) {
  const ZipAesKeys keys("harbour-lane", kSalt);
  // Copies a returned range into a vector, which EXPECT_EQ can compare with FromHex's result and
  // print.
  const auto span_bytes = [](auto span) { return std::vector<uint8_t>(span.begin(), span.end()); };
  EXPECT_EQ(span_bytes(keys.EncryptionKey()),
            FromHex("62f8502b9b1ccec379b79989a46596a832530dc76d3aa65beeb7d64327c2d43c"));
  EXPECT_EQ(span_bytes(keys.AuthenticationKey()),
            FromHex("7bf4fe9387fc268e807f368d9c3caa5db217cdf6cce2696fdbf43b50997e18b2"));
  EXPECT_EQ(span_bytes(keys.Verifier()), FromHex("6eb8"));

  // These 39 bytes are two full 16-byte AES blocks and 7 more. The expected result is also 39
  // bytes: a partial block is not padded.
  std::vector<uint8_t> data = Bytes("Tidewater Kayaks: trips for every tide.");
  ZipAesCipher cipher(keys);
  cipher.Encrypt(data);
  EXPECT_EQ(data, FromHex("d0934fec73a907242d00128c3361c9140ce4131b9a41bf3e2626d0f7161d4d26dc55fd"
                          "00744b58"));
  const std::array<uint8_t, kAesAuthCodeSize> code = cipher.AuthCode();
  EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.end()), FromHex("a0f3154498577c37d7c2"));
}

// The data may come in pieces of any size: across keystream blocks and the
// batches of blocks the cipher encrypts together.
TEST(ZipAesTest, PiecesOfAnySizeGiveTheSameResult) {
  std::vector<uint8_t> plain(5000);
  // The values wrap from 255 to 0. The 5000 bytes are 312 blocks and a half, so the end of the
  // data falls inside a block.
  std::iota(plain.begin(), plain.end(), uint8_t{7});
  const ZipAesKeys keys("harbour-lane", kSalt);
  std::vector<uint8_t> whole = plain;
  ZipAesCipher whole_cipher(keys);
  whole_cipher.Encrypt(whole);
  const std::array<uint8_t, kAesAuthCodeSize> whole_code = whole_cipher.AuthCode();

  // 1, 5 and 17 move the cuts through the blocks, 1023, 1024 and 1040 lie around 64 whole blocks,
  // and 4999 leaves a single byte for the second call.
  for (const size_t piece : {size_t{1}, size_t{5}, size_t{16}, size_t{17}, size_t{1023},
                             size_t{1024}, size_t{1040}, size_t{4999}}) {
    std::vector<uint8_t> data = plain;
    ZipAesCipher cipher(keys);
    for (size_t at = 0; at < data.size(); at += piece) {
      // The minimum trims the last piece: with 17 the final call gets 2 bytes. A subspan longer
      // than the rest would be undefined.
      cipher.Encrypt(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    }
    EXPECT_EQ(data, whole) << piece;
    EXPECT_EQ(cipher.AuthCode(), whole_code) << piece;

    ZipAesCipher decipher(keys);
    for (size_t at = 0; at < data.size(); at += piece) {
      decipher.Decrypt(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    }
    EXPECT_EQ(data, plain) << piece;
    EXPECT_TRUE(decipher.AuthCodeMatches(whole_code)) << piece;
  }
}

TEST(ZipAesTest, AWrongPasswordOrAChangedByteIsTold) {
  const ZipAesKeys keys("harbour-lane", kSalt);
  EXPECT_TRUE(keys.VerifierMatches(keys.Verifier()));
  // Differs from the right password only in the case of its last letter.
  const ZipAesKeys wrong("harbour-lanE", kSalt);
  EXPECT_FALSE(wrong.VerifierMatches(keys.Verifier()));

  std::vector<uint8_t> data = Bytes("Paddle at your own risk.");
  ZipAesCipher cipher(keys);
  cipher.Encrypt(data);
  const std::array<uint8_t, kAesAuthCodeSize> code = cipher.AuthCode();
  // Flips one bit at 0, 7, 14 and 21 of the 24 bytes, so both the full block and the partial one
  // are hit.
  for (size_t flipped = 0; flipped < data.size(); flipped += 7) {
    std::vector<uint8_t> damaged = data;
    damaged[flipped] ^= 0x01;
    ZipAesCipher check(keys);
    check.Authenticate(damaged);
    EXPECT_FALSE(check.AuthCodeMatches(code)) << flipped;
  }
  ZipAesCipher check(keys);
  // The unchanged bytes must still match, or the failures above would prove nothing. Authenticate
  // gets encrypted data and gives the code Encrypt gave, so the code covers the encrypted bytes.
  check.Authenticate(data);
  EXPECT_TRUE(check.AuthCodeMatches(code));
}

TEST(ZipAesTest, TheExtraFieldIsWrittenAndFoundAmongOthers) {
  const AesExtraField field{kAesVendorVersion, kAesStrength256, 8};
  const std::array<uint8_t, 11> record = EncodeAesExtra(field);
  // Little-endian: id 0x9901, size 7, version 2, the letters "AE", strength 3, method 8.
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.end()),
            FromHex("0199070002004145030800"));

  // After a timestamp record.
  std::vector<uint8_t> extra = FromHex("5554050001a1b2c3d4");
  // The search has to step over the first record, 4 bytes of id and size plus the 5 it announces,
  // to reach this one.
  extra.insert(extra.end(), record.begin(), record.end());
  EXPECT_EQ(FindAesExtra(extra), field);

  // Each case breaks one thing. "cut short" announces 7 bytes but has 6, and "record past the end"
  // announces 255 with 1 left, so sizes must be checked against the bytes that remain.
  const struct {
    const char* label;
    const char* extra;
  } refused[] = {
      {"none", "5554050001a1b2c3d4"},
      {"cut short", "01990700020041450308"},
      {"other vendor", "0199070002004146030800"},
      {"other size", "01990600020041450308"},
      {"record past the end", "5554ff0001"},
  };
  for (const auto& c : refused) EXPECT_EQ(FindAesExtra(FromHex(c.extra)), std::nullopt) << c.label;
}

}  // namespace
}  // namespace quorvex
