#include "viewer/entry_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "archive/zip_aes.h"
#include "viewer/entry_body.h"

namespace quorvex::viewer {
namespace {

// True when `reader` gives the whole file (its size and CRC or code checked).
bool ReadsWhole(EntryReader& reader) {
  try {
    while (!reader.Next().empty()) {
    }
    return true;
  } catch (const DamagedEntryError&) {
    return false;
  }
}

// The whole file in memory; none when the data does not give it or the key
// does not open it.
std::optional<std::string> Collect(const SiteEntry& entry, const EntryKey* key) {
  std::string file;
  try {
    EntryReader reader(entry, key, EntryForm::kUnpacked);
    for (std::span<const uint8_t> block = reader.Next(); !block.empty(); block = reader.Next()) {
      file.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
  } catch (const DamagedEntryError&) {
    return std::nullopt;
  }
  return file;
}

// Whether the authentication code of an AES entry matches its encrypted
// data, which is only read.
bool AuthCodeMatches(const SiteEntry& entry, const ZipAesKeys& keys) {
  ZipAesCipher cipher(keys);
  cipher.Authenticate(entry.data.subspan(kAesSaltSize + kAesVerifierSize, entry.PackedSize()));
  return cipher.AuthCodeMatches(entry.data.last<kAesAuthCodeSize>());
}

}  // namespace

std::optional<std::string> PlainBytes(const SiteEntry& entry) {
  if (entry.Encrypted()) return std::nullopt;
  return Collect(entry, nullptr);
}

std::optional<std::string> UnlockedBytes(const SiteEntry& entry, const EntryKey& key) {
  // The header alone lets some wrong passwords through: the whole file
  // decides. An AES entry's code is checked before anything is decrypted.
  if (!key.FitsHeader(entry)) return std::nullopt;
  if (entry.Aes() && !AuthCodeMatches(entry, *key.AesKeys())) return std::nullopt;
  return Collect(entry, &key);
}

PasswordCheck CheckKey(const SiteEntry& entry, const EntryKey& key, uint32_t* crc) {
  if (!key.FitsHeader(entry)) return PasswordCheck::kWrongPassword;
  if (entry.Aes() && !AuthCodeMatches(entry, *key.AesKeys())) return PasswordCheck::kDamaged;
  // Decrypted and unpacked block by block: only the size and CRC are kept.
  EntryReader reader(entry, &key, EntryForm::kUnpacked);
  if (!ReadsWhole(reader)) return PasswordCheck::kDamaged;
  if (crc != nullptr) *crc = reader.Crc();
  return PasswordCheck::kOpens;
}

bool DataIsIntact(const SiteEntry& entry) {
  if (entry.Encrypted()) return false;
  EntryReader reader(entry, nullptr, EntryForm::kUnpacked);
  return ReadsWhole(reader);
}

}  // namespace quorvex::viewer
