#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// How an entry says that it is encrypted with the strong cipher: method 99,
// with the real compression method in a 0x9901 extra field record.
namespace quorvex {

inline constexpr uint16_t kAesMethod = 99;
inline constexpr uint16_t kAesExtraId = 0x9901;
// Vendor version 2 (AE-2, whose entries store no CRC) and key strength 3
// (AES-256).
inline constexpr uint16_t kAesVendorVersion = 2;
inline constexpr uint8_t kAesStrength256 = 3;

// The 0x9901 extra field's data: vendor version, "AE", strength and the
// entry's real compression method.
struct AesExtraField {
  uint16_t vendor_version = kAesVendorVersion;
  uint8_t strength = kAesStrength256;
  uint16_t method = 0;

  bool operator==(const AesExtraField&) const = default;
};

// The whole extra field record: id, size and the seven data bytes.
using AesExtraRecord = std::array<uint8_t, 11>;
AesExtraRecord EncodeAesExtra(const AesExtraField& field);
// The 0x9901 record among the extra field records `extra`; none when there is
// none or it is malformed (wrong size, vendor id other than "AE").
std::optional<AesExtraField> FindAesExtra(std::span<const uint8_t> extra);

}  // namespace quorvex
