#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/aes_extra_field.h"
#include "archive/zip_format.h"
#include "platform/stream.h"

namespace quorvex {

// One archive entry: the fields of its central and local headers, its stored
// name in two parts, and the reader's selection mark. Copyable field by field.
//
// Sizes and offsets are held in 64 bits so that archives up to the format's
// 4 GiB limit read correctly; on disk they are 32-bit unsigned fields.
// Where an entry's local extra field and data begin: the local header at
// `offset` gives its own name and extra lengths (its signature is not
// checked; the central header may name the entry differently).
struct LocalHeaderLayout {
  int64_t extra_start;  // right after the local name
  uint16_t extra_length;
  int64_t DataStart() const { return extra_start + extra_length; }
};

// Reads the local header at `offset`; none when the stream ends first.
std::optional<LocalHeaderLayout> ReadLocalHeaderLayout(Stream& stream, int64_t offset);

class TZipHeaderInfo {
 public:
  uint16_t VersionMadeBy = zip_format::kVersion20;
  uint16_t VersionNeeded = zip_format::kVersion20;
  uint16_t GeneralFlags = 0;
  uint16_t CompressionMethod = zip_format::kMethodDeflated;
  uint32_t DosDateTime = 0;
  uint32_t Crc32 = 0xFFFFFFFF;
  int64_t CompressedSize = 0;
  int64_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;  // length of Directory() plus FileName()
  uint16_t CentralExtraLength = 0;
  uint16_t LocalExtraLength = 0;
  uint16_t CommentLength = 0;  // length of Comment() once it is set
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = zip_format::kInternalText;
  uint32_t ExternalAttributes = zip_format::kAttrArchive;
  int64_t LocalHeaderOffset = 0;
  int64_t CentralHeaderOffset = 0;  // where the central header was read; 0 otherwise
  bool MarkedForExtract = false;
  // The strong cipher's record of an entry whose method is kAesMethod: read
  // from its extra field, and the only extra field record a central header
  // is written with.
  std::optional<AesExtraField> Aes;

  // Back to the values of a new entry.
  void Clear() { *this = TZipHeaderInfo(); }

  const std::string& FileName() const { return file_name_; }
  const std::string& Directory() const { return directory_; }
  // Directory part plus file name part, with backslash separators.
  std::string StoredName() const { return directory_ + file_name_; }
  // Absent until loaded: comments are read only when needed.
  const std::optional<std::string>& Comment() const { return comment_; }

  // REQUIRES: Directory() plus the new part stay within 65535 bytes.
  void SetFileName(std::string_view file_name);
  // A non-empty directory gets a trailing backslash when it has none.
  void SetDirectory(std::string_view directory);
  // Sets the comment and CommentLength. REQUIRES: at most 65535 bytes.
  void SetComment(std::string_view comment);

  int64_t LocalRecordSize() const { return 30 + FileNameLength + LocalExtraLength; }
  int64_t CentralRecordSize() const {
    return 46 + FileNameLength + CentralExtraLength + CommentLength;
  }
  bool Encrypted() const { return (GeneralFlags & zip_format::kFlagEncrypted) != 0; }
  bool HasDataDescriptor() const { return (GeneralFlags & zip_format::kFlagDataDescriptor) != 0; }

  // Fill every field from a record and the name bytes that follow it; the
  // date passes CheckDosDateTime and the comment becomes absent. Fields a
  // central record lacks take new-entry values; those a local record lacks
  // (VersionMadeBy, CommentLength, DiskNumberStart, both attributes,
  // CentralHeaderOffset, CentralExtraLength) become 0.
  void FillFromCentral(std::span<const uint8_t, zip_format::kCentralHeaderSize> record,
                       std::string_view disk_name);
  void FillFromLocal(std::span<const uint8_t, zip_format::kLocalHeaderSize> record,
                     std::string_view disk_name);

  // Writes the 46-byte central header under the signature set in force, the
  // name and, when loaded, the comment. Returns false on a short write.
  bool WriteCentral(Stream& stream) const;

  // Sets LocalHeaderOffset to the stream position, then writes the 30-byte
  // local header and the name. Returns false on a short write.
  bool WriteLocal(Stream& stream);

  // Reads a central header at the stream position and moves past its name,
  // extra field (from which Aes is read) and comment. On a short record, a wrong signature or a
  // record running past the end of the stream, returns false and leaves the stream where it was.
  bool ReadCentral(Stream& stream);

  // Reads a local header at the stream position and leaves the stream after
  // its name (before its extra field, from which Aes is read);
  // LocalHeaderOffset is the header's position.
  // On a short record or a wrong signature returns false and leaves the
  // stream where it was.
  bool ReadLocal(Stream& stream);

 private:
  void UpdateNameLength();

  std::string file_name_;
  std::string directory_;
  std::optional<std::string> comment_;
};

}  // namespace quorvex
