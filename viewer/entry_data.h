#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "viewer/site_entry.h"

// Turning an entry's stored bytes into the file they hold. Every function
// checks the CRC-32 and the size: damaged or wrongly decrypted data is never
// returned.
namespace quorvex::viewer {

// The file of an unencrypted entry; none when its data is damaged.
std::optional<std::string> PlainBytes(const SiteEntry& entry);

// The file of an encrypted entry decrypted with `password`; none unless the
// header's check byte and then the CRC of the whole file both match.
std::optional<std::string> UnlockedBytes(const SiteEntry& entry, std::string_view password);

// What a password does to an encrypted entry.
enum class PasswordCheck {
  kOpens,          // the file decrypts and unpacks to its size and CRC
  kWrongPassword,  // the encryption header's check byte does not match
  kDamaged,        // the check byte matches but the data does not open
};

// Tries `password` on an encrypted entry without keeping the file; an
// unencrypted entry counts as kWrongPassword.
PasswordCheck CheckPassword(const SiteEntry& entry, std::string_view password);

// True when an unencrypted entry's data unpacks to its size and CRC; nothing
// is kept.
bool DataIsIntact(const SiteEntry& entry);

}  // namespace quorvex::viewer
