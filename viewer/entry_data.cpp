#include "viewer/entry_data.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/inflater.h"
#include "archive/zip_crypt.h"

namespace quorvex::viewer {
namespace {

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
  // zlib takes lengths as uInt: feed large spans in pieces.
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>(bytes.size(), 1u << 30);
    crc = static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(piece)));
    bytes = bytes.subspan(piece);
  }
  return crc;
}

// Unpacks `data` by the entry's method, handing the output to `sink`; false
// when it is not a complete stream or unpacks to more than the entry's size.
bool Unpack(const SiteEntry& entry, std::span<const uint8_t> data, const ByteSink& sink) {
  if (!entry.Deflated()) {
    if (data.size() != entry.size) return false;
    sink(data);
    return true;
  }
  Inflater inflater;
  uint64_t produced = 0;
  bool too_long = false;
  const Inflater::Status status = inflater.Inflate(data, [&](std::span<const uint8_t> block) {
    produced += block.size();
    if (produced > entry.size) {
      too_long = true;
      return;
    }
    sink(block);
  });
  return status == Inflater::Status::kEnd && !too_long && produced == entry.size;
}

// Unpacks into memory and checks the CRC.
std::optional<std::string> Collect(const SiteEntry& entry, std::span<const uint8_t> data) {
  std::string file;
  file.reserve(entry.size);
  const bool complete = Unpack(entry, data, [&](std::span<const uint8_t> block) {
    file.append(reinterpret_cast<const char*>(block.data()), block.size());
  });
  if (!complete) return std::nullopt;
  if (Crc32(0, {reinterpret_cast<const uint8_t*>(file.data()), file.size()}) != entry.crc) {
    return std::nullopt;
  }
  return file;
}

}  // namespace

std::optional<std::string> PlainBytes(const SiteEntry& entry) {
  if (entry.Encrypted()) return std::nullopt;
  return Collect(entry, entry.data);
}

std::optional<std::string> UnlockedBytes(const SiteEntry& entry, std::string_view password) {
  if (!entry.Encrypted() || entry.data.size() < kEncryptionHeaderSize) return std::nullopt;
  ZipCipher cipher(password);
  std::array<uint8_t, kEncryptionHeaderSize> header;
  std::copy_n(entry.data.begin(), kEncryptionHeaderSize, header.begin());
  const uint8_t check = EncryptionCheckByte(entry.flags, entry.crc, entry.dos_date_time);
  if (!CheckEncryptionHeader(cipher, header, check)) return std::nullopt;
  // The check byte alone lets one wrong password in 256 through: the CRC of
  // the whole file decides.
  std::vector<uint8_t> data(entry.data.begin() + kEncryptionHeaderSize, entry.data.end());
  cipher.Decrypt(data);
  return Collect(entry, data);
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
  std::span<const uint8_t> rest = entry.data.subspan(kEncryptionHeaderSize);
  std::vector<uint8_t> block;
  uint32_t crc = 0;
  uint64_t produced = 0;
  bool too_long = false;
  const auto count = [&](std::span<const uint8_t> bytes) {
    produced += bytes.size();
    if (produced > entry.size) {
      too_long = true;
      return;
    }
    crc = Crc32(crc, bytes);
  };
  Inflater inflater;
  Inflater::Status status = Inflater::Status::kNeedInput;
  while (!rest.empty() && status != Inflater::Status::kEnd) {
    const size_t piece = std::min<size_t>(rest.size(), 64 * 1024);
    block.assign(rest.begin(), rest.begin() + piece);
    rest = rest.subspan(piece);
    cipher.Decrypt(block);
    if (entry.Deflated()) {
      status = inflater.Inflate(block, count);
      if (status == Inflater::Status::kBadData) return PasswordCheck::kDamaged;
    } else {
      count(block);
    }
  }
  const bool complete = !too_long && produced == entry.size &&
                        (!entry.Deflated() || status == Inflater::Status::kEnd);
  return complete && crc == entry.crc ? PasswordCheck::kOpens : PasswordCheck::kDamaged;
}

bool DataIsIntact(const SiteEntry& entry) {
  if (entry.Encrypted()) return false;
  uint32_t crc = 0;
  const bool complete =
      Unpack(entry, entry.data, [&](std::span<const uint8_t> block) { crc = Crc32(crc, block); });
  return complete && crc == entry.crc;
}

}  // namespace quorvex::viewer
