#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/entry_key.h"
#include "viewer/site_entry.h"

// Turning an entry's stored bytes into the file they hold. Every function
// checks the size and the CRC-32 or the AES authentication code: damaged or
// wrongly decrypted data is never returned.
namespace quorvex::viewer {

// The file of an unencrypted entry; none when its data is damaged.
std::optional<std::string> PlainBytes(const SiteEntry& entry);

// The file of an encrypted entry decrypted with `key` (made for it); none
// unless the header accepts the key and the whole file then matches.
std::optional<std::string> UnlockedBytes(const SiteEntry& entry, const EntryKey& key);

// What a password does to an encrypted entry.
enum class PasswordCheck {
  kOpens,          // the file decrypts and unpacks to its size and CRC or code
  kWrongPassword,  // the header's check byte or password verifier does not match
  kDamaged,        // the header accepts the password but the data does not open
};

// Tries `key` (made for the entry) without keeping the file; an unencrypted
// entry counts as kWrongPassword. An AES entry's authentication code is
// checked before any of its data is decrypted. On kOpens, sets `*crc` (when
// given) to the file's CRC-32, which AE-2 entries do not store.
PasswordCheck CheckKey(const SiteEntry& entry, const EntryKey& key, uint32_t* crc = nullptr);

// True when an unencrypted entry's data unpacks to its size and CRC; nothing
// is kept.
bool DataIsIntact(const SiteEntry& entry);

}  // namespace quorvex::viewer
