/*
 * Converts entry headers between their little-endian records on disk and the fields of
 * TZipHeaderInfo. Reading checks the signature, gathers the variable parts and only then fills the
 * fields; writing puts out the fixed record followed by the name. Names are held with a backslash
 * as separator, split into directory and file name, and are converted at the disk boundary. An
 * entry's WriteLocal has to come before its WriteCentral, which stores the offset noted by the
 * former.
 */
#include "archive/zip_header_info.h"

#include <array>
#include <cassert>

#include "archive/byte_order.h"
#include "archive/dos_time.h"
#include "archive/signatures.h"
#include "archive/stored_name.h"

namespace quorvex {
namespace {

using zip_format::kCentralHeaderSize;
using zip_format::kLocalHeaderSize;

// Reads exactly `size` bytes into `out`; false on a short read.
bool ReadExactly(Stream& stream, std::string& out, size_t size) {
  out.resize(size);
  return size == 0 || stream.Read(out.data(), size) == size;
}

bool WriteBytes(Stream& stream, std::string_view bytes) {
  return bytes.empty() || stream.Write(bytes.data(), bytes.size()) == bytes.size();
}

// The length fields on disk have 16 bits, so callers must keep names and comments within 65535
// bytes.
uint16_t Length16(size_t length) {
  assert(length <= 0xFFFF);
  return static_cast<uint16_t>(length);
}

}  // namespace

std::optional<LocalHeaderLayout> ReadLocalHeaderLayout(Stream& stream, int64_t offset) {
  std::array<uint8_t, kLocalHeaderSize> r{};
  stream.Seek(offset);
  if (stream.Read(r.data(), r.size()) != r.size()) return std::nullopt;
  // The name length sits at byte 26 and the extra length at byte 28. For a header at 1000 with a
  // name of 8 bytes, the extra field starts at 1000 + 30 + 8 = 1038.
  return LocalHeaderLayout{.extra_start = offset + kLocalHeaderSize + GetU16(&r[26]),
                           .extra_length = GetU16(&r[28])};
}

void TZipHeaderInfo::SetFileName(std::string_view file_name) {
  file_name_ = file_name;
  UpdateNameLength();
}

void TZipHeaderInfo::SetDirectory(std::string_view directory) {
  directory_ = directory;
  // A non-empty directory ends in a separator, which counts in the name length: "docs" with
  // "a.txt" gives 5 + 5 = 10.
  if (!directory_.empty() && directory_.back() != zip_format::kStoredSeparator) {
    directory_ += zip_format::kStoredSeparator;
  }
  UpdateNameLength();
}

void TZipHeaderInfo::SetComment(std::string_view comment) {
  comment_ = std::string(comment);
  CommentLength = Length16(comment.size());
}

// FileNameLength is derived, so both name setters end here; the writers put it in the record
// without measuring the name again.
void TZipHeaderInfo::UpdateNameLength() {
  FileNameLength = Length16(directory_.size() + file_name_.size());
}

void TZipHeaderInfo::FillFromCentral(std::span<const uint8_t, kCentralHeaderSize> record,
                                     std::string_view disk_name) {
  const uint8_t* r = record.data();
  Clear();
  VersionMadeBy = GetU16(r + 4);
  VersionNeeded = GetU16(r + 6);
  GeneralFlags = GetU16(r + 8);
  CompressionMethod = GetU16(r + 10);
  DosDateTime = CheckDosDateTime(GetU32(r + 12));
  Crc32 = GetU32(r + 16);
  CompressedSize = GetU32(r + 20);
  UncompressedSize = GetU32(r + 24);
  CentralExtraLength = GetU16(r + 30);
  // Only the length is taken over; the comment's text is not loaded here.
  CommentLength = GetU16(r + 32);
  DiskNumberStart = GetU16(r + 34);
  InternalAttributes = GetU16(r + 36);
  ExternalAttributes = GetU32(r + 38);
  LocalHeaderOffset = GetU32(r + 42);
  StoredNameParts parts = SplitStoredName(StoredNameFromDisk(disk_name));
  SetDirectory(parts.directory);
  SetFileName(parts.file_name);
}

void TZipHeaderInfo::FillFromLocal(std::span<const uint8_t, kLocalHeaderSize> record,
                                   std::string_view disk_name) {
  const uint8_t* r = record.data();
  Clear();
  // A local header has no field for this nor for the attributes, so they become 0. Without the two
  // bytes of this field, the flags and the fields up to the sizes lie two bytes earlier than in
  // the central record.
  VersionMadeBy = 0;
  VersionNeeded = GetU16(r + 4);
  GeneralFlags = GetU16(r + 6);
  CompressionMethod = GetU16(r + 8);
  DosDateTime = CheckDosDateTime(GetU32(r + 10));
  Crc32 = GetU32(r + 14);
  CompressedSize = GetU32(r + 18);
  UncompressedSize = GetU32(r + 22);
  LocalExtraLength = GetU16(r + 28);
  InternalAttributes = 0;
  ExternalAttributes = 0;
  StoredNameParts parts = SplitStoredName(StoredNameFromDisk(disk_name));
  SetDirectory(parts.directory);
  SetFileName(parts.file_name);
}

// Writes the fixed record, the name, the extra field and the comment, in the order ReadCentral
// expects. Returns false at the first short write, which leaves a partial record in the stream.
bool TZipHeaderInfo::WriteCentral(Stream& stream) const {
  std::array<uint8_t, kCentralHeaderSize> r{};
  PutU32(&r[0], ArchiveSignatures().central);
  PutU16(&r[4], VersionMadeBy);
  PutU16(&r[6], VersionNeeded);
  PutU16(&r[8], GeneralFlags);
  PutU16(&r[10], CompressionMethod);
  PutU32(&r[12], DosDateTime);
  PutU32(&r[16], Crc32);
  PutU32(&r[20], static_cast<uint32_t>(CompressedSize));
  PutU32(&r[24], static_cast<uint32_t>(UncompressedSize));
  PutU16(&r[28], FileNameLength);
  // The strong cipher's record is the only extra field written.
  const std::optional<AesExtraRecord> aes_record =
      Aes ? std::optional(EncodeAesExtra(*Aes)) : std::nullopt;
  // Taken from the record about to be written and not from CentralExtraLength, which may describe
  // other extra fields that were read but are not kept.
  PutU16(&r[30], aes_record ? static_cast<uint16_t>(aes_record->size()) : 0);
  PutU16(&r[32], CommentLength);
  PutU16(&r[34], DiskNumberStart);
  PutU16(&r[36], InternalAttributes);
  PutU32(&r[38], ExternalAttributes);
  PutU32(&r[42], static_cast<uint32_t>(LocalHeaderOffset));
  if (stream.Write(r.data(), r.size()) != r.size()) return false;
  if (FileNameLength != 0 && !WriteBytes(stream, StoredNameToDisk(StoredName()))) return false;
  if (aes_record && stream.Write(aes_record->data(), aes_record->size()) != aes_record->size())
    return false;
  if (CommentLength != 0 && comment_.has_value() && !WriteBytes(stream, *comment_)) return false;
  return true;
}

bool TZipHeaderInfo::WriteLocal(Stream& stream) {
  // Noted before anything is written, as the central record has to point at the first byte of this
  // header.
  LocalHeaderOffset = stream.Position();
  std::array<uint8_t, kLocalHeaderSize> r{};
  PutU32(&r[0], ArchiveSignatures().local);
  PutU16(&r[4], VersionNeeded);
  PutU16(&r[6], GeneralFlags);
  PutU16(&r[8], CompressionMethod);
  PutU32(&r[10], DosDateTime);
  PutU32(&r[14], Crc32);
  PutU32(&r[18], static_cast<uint32_t>(CompressedSize));
  PutU32(&r[22], static_cast<uint32_t>(UncompressedSize));
  PutU16(&r[26], FileNameLength);
  // Only the length is written here; that many bytes of extra field have to follow the name before
  // the data.
  PutU16(&r[28], LocalExtraLength);
  if (stream.Write(r.data(), r.size()) != r.size()) return false;
  return FileNameLength == 0 || WriteBytes(stream, StoredNameToDisk(StoredName()));
}

bool TZipHeaderInfo::ReadCentral(Stream& stream) {
  const int64_t start = stream.Position();
  // Puts the stream back where it was. The fields are filled after the last check, so a failed
  // read also leaves the object as it was.
  auto fail = [&stream, start] {
    stream.Seek(start);
    return false;
  };
  std::array<uint8_t, kCentralHeaderSize> r{};
  if (stream.Read(r.data(), r.size()) != r.size()) return fail();
  if (GetU32(r.data()) != ArchiveSignatures().central) return fail();
  std::string disk_name;
  if (!ReadExactly(stream, disk_name, GetU16(&r[28]))) return fail();
  // The extra field gives the strong cipher's record; the comment is skipped.
  // The record must still be whole.
  const int64_t next = stream.Position() + GetU16(&r[30]) + GetU16(&r[32]);
  // The lengths come from the record itself, so an extra field or comment reaching past the end of
  // the stream makes the whole record fail.
  if (next > stream.Size()) return fail();
  std::string extra;
  if (!ReadExactly(stream, extra, GetU16(&r[30]))) return fail();
  FillFromCentral(r, disk_name);
  // Set after FillFromCentral, which begins by clearing the entry.
  Aes = FindAesExtra(std::span(reinterpret_cast<const uint8_t*>(extra.data()), extra.size()));
  CentralHeaderOffset = start;
  // Moves past the comment to where the next record starts, so repeated calls walk through the
  // directory.
  stream.Seek(next);
  return true;
}

bool TZipHeaderInfo::ReadLocal(Stream& stream) {
  const int64_t start = stream.Position();
  auto fail = [&stream, start] {
    stream.Seek(start);
    return false;
  };
  std::array<uint8_t, kLocalHeaderSize> r{};
  if (stream.Read(r.data(), r.size()) != r.size()) return fail();
  if (GetU32(r.data()) != ArchiveSignatures().local) return fail();
  std::string disk_name;
  if (!ReadExactly(stream, disk_name, GetU16(&r[26]))) return fail();
  const int64_t extra_start = stream.Position();
  std::string extra;
  // Unlike in ReadCentral, a cut-off extra field is no failure: it is dropped, and the entry
  // simply has no cipher record from it.
  if (!ReadExactly(stream, extra, GetU16(&r[28]))) extra.clear();
  // The stream is left at the extra field and not at the data; a caller has to skip
  // LocalExtraLength bytes to reach the latter.
  stream.Seek(extra_start);
  FillFromLocal(r, disk_name);
  Aes = FindAesExtra(std::span(reinterpret_cast<const uint8_t*>(extra.data()), extra.size()));
  LocalHeaderOffset = start;
  return true;
}

}  // namespace quorvex
