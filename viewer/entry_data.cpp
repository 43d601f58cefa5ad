#include "viewer/entry_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "archive/zip_crypt.h"
#include "viewer/entry_body.h"

namespace quorvex::viewer {
namespace {

// True when `reader` gives the whole file (its size and CRC checked).
bool ReadsWhole(EntryReader& reader) {
  try {
    while (!reader.Next().empty()) {
    }
    return true;
  } catch (const DamagedEntryError&) {
    return false;
  }
}

// The whole file in memory; none when the data does not give it or the
// password does not open it.
std::optional<std::string> Collect(const SiteEntry& entry,
                                   std::optional<std::string_view> password) {
  std::string file;
  try {
    EntryReader reader(entry, password, EntryForm::kUnpacked);
    for (std::span<const uint8_t> block = reader.Next(); !block.empty(); block = reader.Next()) {
      file.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
  } catch (const DamagedEntryError&) {
    return std::nullopt;
  }
  return file;
}

}  // namespace

std::optional<std::string> PlainBytes(const SiteEntry& entry) {
  if (entry.Encrypted()) return std::nullopt;
  return Collect(entry, std::nullopt);
}

std::optional<std::string> UnlockedBytes(const SiteEntry& entry, std::string_view password) {
  // The check byte alone lets one wrong password in 256 through: the CRC of
  // the whole file decides.
  if (!entry.Encrypted()) return std::nullopt;
  return Collect(entry, password);
}

PasswordCheck CheckPassword(const SiteEntry& entry, std::string_view password) {
  if (!entry.Encrypted() || entry.data.size() < kEncryptionHeaderSize) {
    return PasswordCheck::kWrongPassword;
  }
  ZipCipher cipher(password);
  std::array<uint8_t, kEncryptionHeaderSize> header;
  std::copy_n(entry.data.begin(), kEncryptionHeaderSize, header.begin());
  const uint8_t check = EncryptionCheckByte(entry.flags, entry.crc, entry.dos_date_time);
  if (!CheckEncryptionHeader(cipher, header, check)) return PasswordCheck::kWrongPassword;
  // Decrypted and unpacked block by block: only the CRC is kept.
  EntryReader reader(entry, password, EntryForm::kUnpacked);
  return ReadsWhole(reader) ? PasswordCheck::kOpens : PasswordCheck::kDamaged;
}

bool DataIsIntact(const SiteEntry& entry) {
  if (entry.Encrypted()) return false;
  EntryReader reader(entry, std::nullopt, EntryForm::kUnpacked);
  return ReadsWhole(reader);
}

}  // namespace quorvex::viewer
