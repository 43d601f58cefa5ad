#include "archive/zip_aes.h"

#include <nettle/memops.h>
#include <nettle/memxor.h>
#include <nettle/pbkdf2.h>
#include <string.h>

#include <algorithm>

#include "archive/byte_order.h"

namespace quorvex {
namespace {

// The extra field's data size and its vendor id, "AE" read little-endian.
constexpr uint16_t kAesExtraDataSize = 7;
constexpr uint16_t kAesVendorId = 0x4541;

const uint8_t* Bytes(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

std::array<uint8_t, 11> EncodeAesExtra(const AesExtraField& field) {
  std::array<uint8_t, 11> record{};
  PutU16(&record[0], kAesExtraId);
  PutU16(&record[2], kAesExtraDataSize);
  PutU16(&record[4], field.vendor_version);
  PutU16(&record[6], kAesVendorId);
  record[8] = field.strength;
  PutU16(&record[9], field.method);
  return record;
}

std::optional<AesExtraField> FindAesExtra(std::span<const uint8_t> extra) {
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = GetU16(&extra[at]);
    const uint16_t size = GetU16(&extra[at + 2]);
    if (at + 4 + size > extra.size()) return std::nullopt;
    if (id == kAesExtraId) {
      const uint8_t* data = &extra[at + 4];
      if (size != kAesExtraDataSize || GetU16(data + 2) != kAesVendorId) return std::nullopt;
      return AesExtraField{GetU16(data), data[4], GetU16(data + 5)};
    }
    at += 4 + size;
  }
  return std::nullopt;
}

void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, unsigned iterations,
                    std::span<uint8_t> out) {
  pbkdf2_hmac_sha1(password.size(), Bytes(password), iterations, salt.size(), salt.data(),
                   out.size(), out.data());
}

ZipAesKeys::ZipAesKeys(std::string_view password, std::span<const uint8_t, kAesSaltSize> salt) {
  Pbkdf2HmacSha1(password, salt, kAesKeyIterations, derived_);
}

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

void ZipAesCipher::NextBlock(uint8_t* block) {
  // The block number counts from 1, little-endian.
  for (uint8_t& digit : counter_) {
    if (++digit != 0) break;
  }
  memcpy(block, counter_.data(), counter_.size());
}

void ZipAesCipher::Crypt(std::span<uint8_t> bytes) {
  constexpr size_t kBlock = 16;
  size_t at = 0;
  while (at < bytes.size() && used_ < kBlock) bytes[at++] ^= keystream_[used_++];
  // Whole blocks go through the cipher in batches.
  while (bytes.size() - at >= kBlock) {
    const size_t blocks = std::min((bytes.size() - at) / kBlock, batch_.size() / kBlock);
    for (size_t i = 0; i < blocks; ++i) NextBlock(&batch_[i * kBlock]);
    aes256_encrypt(&aes_, blocks * kBlock, batch_.data(), batch_.data());
    memxor(&bytes[at], batch_.data(), blocks * kBlock);
    at += blocks * kBlock;
  }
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
  hmac_sha1_update(&hmac_, bytes.size(), bytes.data());
  Crypt(bytes);
}

void ZipAesCipher::Authenticate(std::span<const uint8_t> encrypted) {
  hmac_sha1_update(&hmac_, encrypted.size(), encrypted.data());
}

std::array<uint8_t, kAesAuthCodeSize> ZipAesCipher::AuthCode() {
  std::array<uint8_t, kAesAuthCodeSize> code{};
  hmac_sha1_digest(&hmac_, code.size(), code.data());
  return code;
}

bool ZipAesCipher::AuthCodeMatches(std::span<const uint8_t, kAesAuthCodeSize> stored) {
  const std::array<uint8_t, kAesAuthCodeSize> code = AuthCode();
  return memeql_sec(stored.data(), code.data(), code.size()) != 0;
}

}  // namespace quorvex
