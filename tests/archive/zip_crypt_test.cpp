/*
 * Checks the traditional password encryption of zip entries. A ZipCipher is keyed by the password
 * and changes its keys with each byte, so reader and writer must pass the same bytes in the same
 * order, starting with the encryption header in front of the data. A check byte at the end of that
 * header tells most wrong passwords before any data is read.
 */
#include "archive/zip_crypt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ZipCipherTest, DecryptingWithTheSamePasswordGivesThePlainBytesBack) {
  const std::vector<uint8_t> plain = Bytes("<html>protected page</html>");
  std::vector<uint8_t> data = plain;
  ZipCipher(std::string_view("secret")).Encrypt(data);
  EXPECT_NE(data, plain);
  // A new cipher is needed, since the keys of the one that encrypted have moved on.
  ZipCipher(std::string_view("secret")).Decrypt(data);
  EXPECT_EQ(data, plain);

  std::vector<uint8_t> wrong = plain;
  ZipCipher(std::string_view("secret")).Encrypt(wrong);
  ZipCipher(std::string_view("Secret")).Decrypt(wrong);
  EXPECT_NE(wrong, plain) << "passwords are case-sensitive";
}

TEST(ZipCipherTest, KeysAdvanceWithEveryByte) {
  // The same byte twice encrypts to two different bytes.
  ZipCipher cipher{std::string_view("pw")};
  const uint8_t first = cipher.EncryptByte('a');
  const uint8_t second = cipher.EncryptByte('a');
  EXPECT_NE(first, second);
}

TEST(ZipCipherTest, KnownKeystreamOfTheInitialKeys) {
  // With no password the keys are the published initial values, whose first
  // keystream byte is ((k2 | 2) * ((k2 | 2) ^ 1)) >> 8 of k2 = 0x34567890.
  ZipCipher cipher{std::string_view()};
  // The low 16 bits are enough for the byte wanted. Here temp is 0x7892, and 0x7892 * 0x7893 ends
  // in 0xABD6, so the keystream byte is 0xAB.
  const uint32_t temp = (0x34567890u | 2) & 0xFFFF;
  const uint8_t keystream = static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
  // Encrypting zero shows the keystream byte itself, because the cipher combines the two by
  // exclusive or.
  EXPECT_EQ(cipher.EncryptByte(0), keystream);
}

TEST(EncryptionHeaderTest, CarriesTheCrcAndChecksWithTheSamePassword) {
  const uint32_t crc = 0xA1B2C3D4;
  ZipCipher writer{std::string_view("site password")};
  std::array<uint8_t, kEncryptionHeaderSize> header = MakeEncryptionHeader(writer, crc);

  // The check decrypts the header in place, so it works on a copy whose plain bytes are then
  // looked at.
  std::array<uint8_t, kEncryptionHeaderSize> copy = header;
  ZipCipher reader{std::string_view("site password")};
  EXPECT_TRUE(CheckEncryptionHeader(reader, copy, EncryptionCheckByte(0, crc, 0)));
  EXPECT_EQ(copy[10], 0xB2) << "the CRC's third byte";
  EXPECT_EQ(copy[11], 0xA1) << "the CRC's high byte";

  // Reader and writer keys stay in step into the data.
  EXPECT_EQ(reader.DecryptByte(writer.EncryptByte('x')), 'x');
}

TEST(EncryptionHeaderTest, WrongPasswordFailsTheCheckAlmostAlways) {
  const uint32_t crc = 0x12345678;
  int passed = 0;
  // By chance about 0.8 of 200 tries pass. Headers differ from run to run, so the limit of 10
  // leaves ample room.
  for (int i = 0; i < 200; ++i) {
    ZipCipher writer{std::string_view("right")};
    std::array<uint8_t, kEncryptionHeaderSize> header = MakeEncryptionHeader(writer, crc);
    ZipCipher reader{std::string_view("wrong")};
    if (CheckEncryptionHeader(reader, header, EncryptionCheckByte(0, crc, 0))) ++passed;
  }
  // One check byte lets about one wrong password in 256 through.
  EXPECT_LT(passed, 10);
}

TEST(EncryptionHeaderTest, TwoHeadersForTheSameDataDiffer) {
  ZipCipher a{std::string_view("pw")};
  ZipCipher b{std::string_view("pw")};
  // Password and CRC are equal, so the difference has to come from the other bytes of the header.
  EXPECT_NE(MakeEncryptionHeader(a, 7), MakeEncryptionHeader(b, 7));
}

TEST(EncryptionHeaderTest, CheckByteIsTheTimeByteWhenADataDescriptorFollows) {
  struct Case {
    uint16_t flags;
    uint8_t expected;
  };
  // Bit 3, value 8, selects the time byte 0x5C; otherwise the CRC's high byte 0xAB is used. Bit 0
  // makes no difference, as 1 and 9 show.
  const Case cases[] = {{0, 0xAB}, {1, 0xAB}, {8, 0x5C}, {9, 0x5C}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncryptionCheckByte(c.flags, 0xAB000000, 0x00005C00), c.expected) << c.flags;
  }
}

}  // namespace
}  // namespace quorvex
