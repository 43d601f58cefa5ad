#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "archive/zip_format.h"

namespace quorvex::viewer {

// One entry of the site archive as the viewer serves it: where its data lies
// in the mapped program file and what it takes to turn it into the file.
struct SiteEntry {
  std::string stored_name;  // "\" separators, as the archive holds it
  uint16_t flags = 0;
  uint16_t method = zip_format::kMethodStored;
  uint32_t crc = 0;
  uint32_t dos_date_time = 0;
  uint64_t size = 0;  // uncompressed
  // The entry's data as stored: the 12-byte encryption header first when the
  // entry is encrypted, then the stored or raw-deflated bytes.
  std::span<const uint8_t> data;
  // Listed in "Pages": never served before its own password is given.
  bool is_protected = false;

  bool Encrypted() const { return (flags & zip_format::kFlagEncrypted) != 0; }
  bool Deflated() const { return method == zip_format::kMethodDeflated; }
};

}  // namespace quorvex::viewer
