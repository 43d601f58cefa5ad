/*
 * Derives the keys of an AES-encrypted entry from its password and salt, then encrypts or decrypts
 * the data as a stream while computing its authentication code. ZipAesKeys supplies the key
 * material from which ZipAesCipher sets up its AES and HMAC contexts. One cipher object must see
 * an entry's bytes in order, because the block counter, the leftover keystream and the HMAC state
 * carry over from call to call.
 */
#include "archive/zip_aes.h"

#include <endian.h>
#include <nettle/memops.h>
#include <nettle/memxor.h>
#include <nettle/pbkdf2.h>
#include <string.h>

#include <algorithm>

namespace quorvex {
namespace {

const uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, unsigned iterations,
                    std::span<uint8_t> out) {
  pbkdf2_hmac_sha1(password.size(), Bytes(password), iterations, salt.size(), salt.data(),
                   out.size(), out.data());
}

ZipAesKeys::ZipAesKeys(std::string_view password, std::span<const uint8_t, kAesSaltSize> salt) {
  // One derivation fills all 66 bytes: 32 for AES, 32 for HMAC and 2 for the verifier, in that
  // order.
  Pbkdf2HmacSha1(password, salt, kAesKeyIterations, derived_);
}

// Unlike a plain memset, explicit_bzero is not optimized away for memory that is about to die.
ZipAesKeys::~ZipAesKeys() { explicit_bzero(derived_.data(), derived_.size()); }

bool ZipAesKeys::VerifierMatches(std::span<const uint8_t, kAesVerifierSize> stored) const {
  return memeql_sec(stored.data(), Verifier().data(), kAesVerifierSize) != 0;
}

ZipAesCipher::ZipAesCipher(const ZipAesKeys& keys) {
  aes256_set_encrypt_key(&aes_, keys.EncryptionKey().data());
  hmac_sha1_set_key(&hmac_, kAesKeySize, keys.AuthenticationKey().data());
}

ZipAesCipher::~ZipAesCipher() {
  explicit_bzero(&aes_, sizeof aes_);
  explicit_bzero(&hmac_, sizeof hmac_);
  explicit_bzero(keystream_.data(), keystream_.size());
  explicit_bzero(batch_.data(), batch_.size());
}

// The increment comes before the copy, so the first block holds 1 although the counter starts at
// 0.
void ZipAesCipher::NextBlock(uint8_t* block) {
  // The block number counts from 1, little-endian. Kept in two words and
  // written whole: a byte-wise increment read back at once stalls the CPU.
  if (++counter_low_ == 0) ++counter_high_;
  const uint64_t low = htole64(counter_low_);
  const uint64_t high = htole64(counter_high_);
  memcpy(block, &low, sizeof low);
  memcpy(block + sizeof low, &high, sizeof high);
}

void ZipAesCipher::Crypt(std::span<uint8_t> bytes) {
  constexpr size_t kBlock = 16;
  size_t at = 0;
  while (at < bytes.size() && used_ < kBlock) bytes[at++] ^= keystream_[used_++];
  // Whole blocks go through the cipher in batches.
  while (bytes.size() - at >= kBlock) {
    // A fresh cipher given 1500 bytes takes 64 blocks, then 29, which covers 1488. The last 12
    // bytes use part of one more block, whose other 4 keystream bytes start the next call.
    const size_t blocks = std::min((bytes.size() - at) / kBlock, batch_.size() / kBlock);
    for (size_t i = 0; i < blocks; ++i) NextBlock(&batch_[i * kBlock]);
    aes256_encrypt(&aes_, blocks * kBlock, batch_.data(), batch_.data());
    memxor(&bytes[at], batch_.data(), blocks * kBlock);
    at += blocks * kBlock;
  }
  // Returning here keeps the counter from advancing for a block that nothing needs yet.
  if (at == bytes.size()) return;
  NextBlock(keystream_.data());
  aes256_encrypt(&aes_, kBlock, keystream_.data(), keystream_.data());
  used_ = 0;
  while (at < bytes.size()) bytes[at++] ^= keystream_[used_++];
}

void ZipAesCipher::Encrypt(std::span<uint8_t> bytes) {
  Crypt(bytes);
  hmac_sha1_update(&hmac_, bytes.size(), bytes.data());
}

void ZipAesCipher::Decrypt(std::span<uint8_t> bytes) {
  // The code covers encrypted bytes, so they must be hashed before Crypt overwrites them in place.
  hmac_sha1_update(&hmac_, bytes.size(), bytes.data());
  Crypt(bytes);
}

void ZipAesCipher::DecryptAuthenticated(std::span<uint8_t> bytes) { Crypt(bytes); }

void ZipAesCipher::Authenticate(std::span<const uint8_t> encrypted) {
  hmac_sha1_update(&hmac_, encrypted.size(), encrypted.data());
}

std::array<uint8_t, kAesAuthCodeSize> ZipAesCipher::AuthCode() {
  std::array<uint8_t, kAesAuthCodeSize> code{};
  // Nettle writes just the first 10 bytes of the digest and resets the context, so a second call
  // would not return the same code.
  hmac_sha1_digest(&hmac_, code.size(), code.data());
  return code;
}

bool ZipAesCipher::AuthCodeMatches(std::span<const uint8_t, kAesAuthCodeSize> stored) {
  // This uses up the single AuthCode call, so a caller should not make both.
  const std::array<uint8_t, kAesAuthCodeSize> code = AuthCode();
  return memeql_sec(stored.data(), code.data(), code.size()) != 0;
}

}  // namespace quorvex
