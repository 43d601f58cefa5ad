/*
 * The constructor keeps either AES keys or the password, and FitsHeader refuses a key of the other
 * kind before it tests the entry's first bytes.
 */
#include "viewer/entry_key.h"

#include <algorithm>
#include <array>

#include "archive/zip_crypt.h"

namespace quorvex::viewer {

EntryKey::EntryKey(const SiteEntry& entry, std::string_view password) {
  if (entry.Aes()) {
    aes_.emplace(password, entry.data.first<kAesSaltSize>());
  } else {
    password_ = password;
  }
}

bool EntryKey::FitsHeader(const SiteEntry& entry) const {
  // The length test must come before the fixed-size reads below, which do not check bounds
  // themselves.
  if (!entry.Encrypted() || entry.data.size() < entry.EncryptionOverhead()) return false;
  if (entry.Aes()) {
    return aes_ && aes_->VerifierMatches(entry.data.subspan<kAesSaltSize, kAesVerifierSize>());
  }
  if (aes_) return false;
  ZipCipher cipher(password_);
  std::array<uint8_t, kEncryptionHeaderSize> header;
  std::copy_n(entry.data.begin(), kEncryptionHeaderSize, header.begin());
  return CheckEncryptionHeader(cipher, header,
                               EncryptionCheckByte(entry.flags, entry.crc, entry.dos_date_time));
}

}  // namespace quorvex::viewer
