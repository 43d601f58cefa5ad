#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The traditional ZIP entry encryption: three 32-bit keys advanced through the
// CRC-32 table by every plain byte, and a 12-byte header in front of the data.
namespace quorvex {

inline constexpr int kEncryptionHeaderSize = 12;

// The key state of one entry. Construct it from the password (its bytes, in
// order) at the start of every entry and of every password check.
class ZipCipher {
 public:
  explicit ZipCipher(std::string_view password);

  uint8_t EncryptByte(uint8_t plain);
  uint8_t DecryptByte(uint8_t encrypted);
  void Encrypt(std::span<uint8_t> bytes);
  void Decrypt(std::span<uint8_t> bytes);

 private:
  uint8_t KeystreamByte() const;
  void UpdateKeys(uint8_t plain);

  uint32_t keys_[3];
};

// The encrypted 12-byte header of an entry whose uncompressed data has the
// CRC `crc`: ten random bytes, then the CRC's third and high bytes. Ten bytes
// come from the system's cryptographic random source. The cipher is left
// ready for the entry's data.
std::array<uint8_t, kEncryptionHeaderSize> MakeEncryptionHeader(ZipCipher& cipher, uint32_t crc);

// The byte a reader expects at the end of an entry's decrypted header: the
// high byte of the CRC, or of the DOS time when the entry has a data
// descriptor (flag bit 3).
uint8_t EncryptionCheckByte(uint16_t general_flags, uint32_t crc, uint32_t dos_date_time);

// Decrypts `header` in place and tells whether its last byte is
// `check_byte`. The cipher is left ready for the entry's data.
bool CheckEncryptionHeader(ZipCipher& cipher, std::span<uint8_t, kEncryptionHeaderSize> header,
                           uint8_t check_byte);

}  // namespace quorvex
