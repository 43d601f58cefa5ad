#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_aes.h"
#include "archive/zip_crypt.h"
#include "viewer/entry_key.h"
#include "viewer/http_exchange.h"
#include "viewer/site_entry.h"

// A site file's bytes made block by block while its reply is sent: decrypted
// and inflated as they go, so that memory stays at a few blocks per reply
// whatever the file's size.
namespace quorvex::viewer {

// The entry's data turned out not to give its file (bad deflate data, wrong
// size, CRC or authentication code); what was sent so far must not count as
// the file.
class DamagedEntryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class EntryForm {
  kStored,    // the data as stored, decrypted: raw deflate data for a deflated entry
  kUnpacked,  // the file itself, its size and CRC checked at the end
};

// Reads one entry's data in `form`, decrypted with `key` when given (made
// for this entry). An AES entry's authentication code is checked when its
// data has been read to the end. Not thread-safe; the entry's data and the
// key must outlive the reader.
class EntryReader {
 public:
  static constexpr size_t kBlock = 64 * 1024;

  // Throws DamagedEntryError when `key` does not open the header.
  EntryReader(const SiteEntry& entry, const EntryKey* key, EntryForm form);
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;
  ~EntryReader();

  // The next bytes (at most kBlock), valid until the next call; empty at the
  // end. Throws DamagedEntryError.
  std::span<const uint8_t> Next();
  // How many bytes Next() gives in all: the file's size, or the size of the
  // packed data in kStored form.
  uint64_t Length() const;
  // kUnpacked: the CRC-32 of the bytes given so far.
  uint32_t Crc() const { return crc_; }

 private:
  // The next piece of packed data, decrypted; empty at its end.
  std::span<const uint8_t> NextStored();
  std::span<const uint8_t> NextInflated();
  std::span<const uint8_t> Checked(std::span<const uint8_t> bytes);
  // Authenticates what is left of an AES entry's data unread and checks its
  // code; throws DamagedEntryError when the code does not match.
  void CheckAuthCode();

  const SiteEntry& entry_;
  const EntryForm form_;
  std::span<const uint8_t> rest_;  // packed data not read yet
  std::optional<ZipCipher> cipher_;
  std::optional<ZipAesCipher> aes_;
  std::span<const uint8_t> auth_code_;  // AES: the stored code
  bool auth_checked_ = false;
  std::vector<uint8_t> input_;
  std::optional<z_stream> zlib_;
  std::vector<uint8_t> output_;
  bool ended_ = false;
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
};

// A reply body: `prefix`, then `length` bytes from offset `first` of what an
// EntryReader gives, then `suffix`. It holds `key` (null for an unencrypted
// entry) while it lives.
class EntryBody : public BodySource {
 public:
  EntryBody(const SiteEntry& entry, std::shared_ptr<const EntryKey> key, EntryForm form,
            uint64_t first, uint64_t length, std::string prefix = "", std::string suffix = "");

  uint64_t Size() const override { return prefix_.size() + length_ + suffix_.size(); }
  std::string_view Next() override;

 private:
  const std::shared_ptr<const EntryKey> key_;
  EntryReader reader_;
  const uint64_t length_;
  const bool to_end_;  // the part ends where the file ends
  uint64_t skip_;
  uint64_t left_;
  std::string prefix_;
  std::string suffix_;
  std::string last_;
  bool prefix_sent_ = false;
  bool suffix_sent_ = false;
};

}  // namespace quorvex::viewer
