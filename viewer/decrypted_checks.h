#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "viewer/entry_key.h"
#include "viewer/site_entry.h"

namespace quorvex::viewer {

// Remembers which encrypted entries decrypt whole (size and CRC or code)
// with the key they are served with, and their files' CRC-32, so that each is
// checked once, block by block, before its bytes are first sent.
// Thread-safe.
class DecryptedChecks {
 public:
  // The CRC-32 of the file when `entry` opens whole with `key`, which the
  // caller has found to be the entry's own; none when it does not. `entry`
  // must outlive this object.
  std::optional<uint32_t> FileCrc(const SiteEntry& entry, const EntryKey& key);

 private:
  std::mutex mutex_;
  std::unordered_map<const SiteEntry*, std::optional<uint32_t>> known_;
};

}  // namespace quorvex::viewer
