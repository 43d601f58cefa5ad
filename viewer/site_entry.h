#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "archive/aes_extra_field.h"
#include "archive/zip_aes.h"
#include "archive/zip_crypt.h"
#include "archive/zip_format.h"

namespace quorvex::viewer {

// One entry of the site archive as the viewer serves it: where its data lies
// in the mapped program file and what it takes to turn it into the file.
struct SiteEntry {
  std::string stored_name;  // "\" separators, as the archive holds it
  uint16_t flags = 0;
  // How the file is packed: stored or deflated, also inside AES encryption.
  uint16_t method = zip_format::kMethodStored;
  uint32_t crc = 0;
  uint32_t dos_date_time = 0;
  uint64_t size = 0;  // uncompressed
  // The entry's data as stored, with what its encryption adds: the 12-byte
  // header of the traditional cipher in front, or the AES salt and password
  // verifier in front and its authentication code behind.
  std::span<const uint8_t> data;
  // The AES encryption record when the entry is encrypted with AES.
  std::optional<AesExtraField> aes;
  // Listed in "Pages": never served before its own password is given.
  bool is_protected = false;

  bool Encrypted() const { return (flags & zip_format::kFlagEncrypted) != 0; }
  bool Aes() const { return aes.has_value(); }
  bool Deflated() const { return method == zip_format::kMethodDeflated; }
  // Whether `crc` is the file's: AE-2 entries store none, their
  // authentication code covers the data instead.
  bool HasCrc() const { return !aes || aes->vendor_version == 1; }
  // The bytes encryption adds to the packed data.
  uint64_t EncryptionOverhead() const {
    return Aes() ? kAesOverhead : Encrypted() ? kEncryptionHeaderSize : 0;
  }
  // The size of the packed (stored or deflated) data without them.
  uint64_t PackedSize() const { return data.size() - EncryptionOverhead(); }
};

}  // namespace quorvex::viewer
