#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archive/zip_aes.h"
#include "viewer/site_entry.h"

namespace quorvex::viewer {

// What opens one encrypted entry: its password for the traditional cipher;
// for AES the keys derived from the password and the entry's own salt.
// Deriving them is AES's slow step (PBKDF2, a thousand rounds), so a key is
// made once per entry and kept while its lock stays open. Immutable.
class EntryKey {
 public:
  // `entry` must be encrypted, with data at least as long as its encryption
  // adds (SiteArchive checks both).
  EntryKey(const SiteEntry& entry, std::string_view password);

  // True when the entry's encryption header accepts the key: the check byte
  // of the traditional header or the AES password verifier. A wrong password
  // passes the former once in 256 tries and the latter once in 65 536.
  bool FitsHeader(const SiteEntry& entry) const;

  // The password, for an entry of the traditional cipher.
  const std::string& Password() const { return password_; }
  // The keys, for an AES entry; none otherwise.
  const std::optional<ZipAesKeys>& AesKeys() const { return aes_; }

 private:
  std::string password_;  // empty for AES: the keys stand for it
  std::optional<ZipAesKeys> aes_;
};

}  // namespace quorvex::viewer
