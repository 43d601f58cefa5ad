#pragma once

#include <nettle/aes.h>
#include <nettle/hmac.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/aes_extra_field.h"

// The strong ZIP entry encryption (AE-2): AES-256 in a little-endian counter
// mode over the entry's compressed data, keyed by PBKDF2-HMAC-SHA1 from the
// password and a per-entry salt, with a 2-byte password verifier in front of
// the data and a 10-byte HMAC-SHA1 code of the encrypted data behind it.
namespace quorvex {

inline constexpr size_t kAesSaltSize = 16;
inline constexpr size_t kAesVerifierSize = 2;
inline constexpr size_t kAesAuthCodeSize = 10;
inline constexpr size_t kAesKeySize = 32;
// What encryption adds to an entry's compressed size.
inline constexpr size_t kAesOverhead = kAesSaltSize + kAesVerifierSize + kAesAuthCodeSize;
inline constexpr unsigned kAesKeyIterations = 1000;

// PBKDF2 with HMAC-SHA1, as the key derivation uses it.
void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, unsigned iterations,
                    std::span<uint8_t> out);

// The keys of one entry: the AES key, the HMAC key and the password verifier,
// derived from the password and the entry's salt. Wiped when destroyed.
class ZipAesKeys {
 public:
  ZipAesKeys(std::string_view password, std::span<const uint8_t, kAesSaltSize> salt);
  ~ZipAesKeys();
  ZipAesKeys(const ZipAesKeys&) = default;
  ZipAesKeys& operator=(const ZipAesKeys&) = default;

  std::span<const uint8_t, kAesKeySize> EncryptionKey() const {
    return std::span(derived_).first<kAesKeySize>();
  }
  std::span<const uint8_t, kAesKeySize> AuthenticationKey() const {
    return std::span(derived_).subspan<kAesKeySize, kAesKeySize>();
  }
  std::span<const uint8_t, kAesVerifierSize> Verifier() const {
    return std::span(derived_).subspan<2 * kAesKeySize, kAesVerifierSize>();
  }
  // Whether `stored` equals the verifier, compared in constant time.
  bool VerifierMatches(std::span<const uint8_t, kAesVerifierSize> stored) const;

 private:
  std::array<uint8_t, 2 * kAesKeySize + kAesVerifierSize> derived_{};
};

// The cipher of one entry's data, fed in pieces of any size: the counter mode
// (block counter from 1, little-endian) and the authentication code over the
// encrypted bytes. Wiped when destroyed.
class ZipAesCipher {
 public:
  explicit ZipAesCipher(const ZipAesKeys& keys);
  ~ZipAesCipher();
  ZipAesCipher(const ZipAesCipher&) = delete;
  ZipAesCipher& operator=(const ZipAesCipher&) = delete;

  // Plain to encrypted, in place; the code covers the result.
  void Encrypt(std::span<uint8_t> bytes);
  // Encrypted to plain, in place; the code covers the input.
  void Decrypt(std::span<uint8_t> bytes);
  // Encrypted to plain, in place, for data whose code another pass has
  // checked: the code is left as it is.
  void DecryptAuthenticated(std::span<uint8_t> bytes);
  // Only authenticates `encrypted`, leaving it as it is (for checking an
  // entry's code before any of its plain data is used).
  void Authenticate(std::span<const uint8_t> encrypted);
  // The code of everything encrypted, decrypted or authenticated so far. Call
  // once, at the end.
  std::array<uint8_t, kAesAuthCodeSize> AuthCode();
  // Whether `stored` equals AuthCode(), compared in constant time.
  bool AuthCodeMatches(std::span<const uint8_t, kAesAuthCodeSize> stored);

 private:
  void Crypt(std::span<uint8_t> bytes);
  // Advances the counter and copies it to the 16 bytes at `block`.
  void NextBlock(uint8_t* block);

  aes256_ctx aes_{};
  hmac_sha1_ctx hmac_{};
  uint64_t counter_low_ = 0;
  uint64_t counter_high_ = 0;
  std::array<uint8_t, 16> keystream_{};
  size_t used_ = 16;  // bytes of keystream_ already used
  // Counter blocks encrypted together, for speed.
  std::array<uint8_t, 64 * 16> batch_{};
};

}  // namespace quorvex
