/*
 * Implements the traditional ZIP stream cipher and the random header that precedes an entry's
 * encrypted data. Three 32-bit keys, seeded by the password, yield one keystream byte at a time
 * and then absorb the plain byte. Header and data must therefore pass through the same cipher
 * object, in order and without gaps.
 */
#include "archive/zip_crypt.h"

#include <zlib.h>

#include "archive/zip_format.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// One step of the CRC-32 register, from zlib's table.
uint32_t Crc32Step(uint32_t crc, uint8_t byte) {
  static const z_crc_t* table = get_crc_table();
  return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipCipher::ZipCipher(std::string_view password) : keys_{0x12345678, 0x23456789, 0x34567890} {
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

uint8_t ZipCipher::KeystreamByte() const {
  const uint32_t temp = (keys_[2] | 2) & 0xFFFF;
  return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
}

void ZipCipher::UpdateKeys(uint8_t plain) {
  keys_[0] = Crc32Step(keys_[0], plain);
  // Each key feeds on the one just updated, so the order of these three lines matters; the
  // arithmetic wraps modulo 2^32.
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
  keys_[2] = Crc32Step(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
}

uint8_t ZipCipher::EncryptByte(uint8_t plain) {
  const uint8_t encrypted = plain ^ KeystreamByte();
  UpdateKeys(plain);
  return encrypted;
}

uint8_t ZipCipher::DecryptByte(uint8_t encrypted) {
  const uint8_t plain = encrypted ^ KeystreamByte();
  // The keys take the decrypted byte, which keeps them in step with the encrypting side.
  UpdateKeys(plain);
  return plain;
}

void ZipCipher::Encrypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b = EncryptByte(b);
}

void ZipCipher::Decrypt(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b = DecryptByte(b);
}

std::array<uint8_t, kEncryptionHeaderSize> MakeEncryptionHeader(ZipCipher& cipher, uint32_t crc) {
  std::array<uint8_t, kEncryptionHeaderSize> header{};
  FillRandom(std::span(header).first(10));
  // For a CRC of 0xAABBCCDD these two bytes are 0xBB and 0xAA; the second is what
  // EncryptionCheckByte returns when the descriptor flag is clear.
  header[10] = static_cast<uint8_t>(crc >> 16);
  header[11] = static_cast<uint8_t>(crc >> 24);
  cipher.Encrypt(header);
  return header;
}

uint8_t EncryptionCheckByte(uint16_t general_flags, uint32_t crc, uint32_t dos_date_time) {
  if ((general_flags & zip_format::kFlagDataDescriptor) != 0) {
    // With a data descriptor the CRC follows the data, so the check uses the time instead:
    // 0x5A8B6C21 gives 0x6C.
    return static_cast<uint8_t>(dos_date_time >> 8);
  }
  return static_cast<uint8_t>(crc >> 24);
}

bool CheckEncryptionHeader(ZipCipher& cipher, std::span<uint8_t, kEncryptionHeaderSize> header,
                           uint8_t check_byte) {
  // Decrypting also moves the keys past the header, leaving the cipher ready for the entry's data.
  // A match on one byte does not prove the password right.
  cipher.Decrypt(header);
  return header[kEncryptionHeaderSize - 1] == check_byte;
}

}  // namespace quorvex
