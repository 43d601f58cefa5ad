/*
 * Builds the record that marks an entry as strongly encrypted, and finds it again by walking a
 * chain of records, each with a two-byte id, a two-byte size and its data.
 */
#include "archive/aes_extra_field.h"

#include "archive/byte_order.h"

namespace quorvex {
namespace {

// The extra field's data size and its vendor id, "AE" read little-endian.
constexpr uint16_t kAesExtraDataSize = 7;
constexpr uint16_t kAesVendorId = 0x4541;

}  // namespace

AesExtraRecord EncodeAesExtra(const AesExtraField& field) {
  AesExtraRecord record{};
  PutU16(&record[0], kAesExtraId);
  PutU16(&record[2], kAesExtraDataSize);
  PutU16(&record[4], field.vendor_version);
  PutU16(&record[6], kAesVendorId);
  record[8] = field.strength;
  PutU16(&record[9], field.method);
  return record;
}

std::optional<AesExtraField> FindAesExtra(std::span<const uint8_t> extra) {
  // The four header bytes must fit before they are read; one to three bytes left at the end are
  // ignored.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = GetU16(&extra[at]);
    const uint16_t size = GetU16(&extra[at + 2]);
    if (at + 4 + size > extra.size()) return std::nullopt;
    if (id == kAesExtraId) {
      const uint8_t* data = &extra[at + 4];
      // The first record with this id decides: if it is malformed, later ones are not tried.
      if (size != kAesExtraDataSize || GetU16(data + 2) != kAesVendorId) return std::nullopt;
      return AesExtraField{GetU16(data), data[4], GetU16(data + 5)};
    }
    at += 4 + size;
  }
  return std::nullopt;
}

}  // namespace quorvex
