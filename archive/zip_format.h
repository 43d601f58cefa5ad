#pragma once

#include <cstdint>

// Sizes and field values shared by everything that reads or writes archive
// records. All multi-byte fields on disk are little-endian.
namespace quorvex::zip_format {

inline constexpr int kLocalHeaderSize = 30;
inline constexpr int kCentralHeaderSize = 46;
inline constexpr int kEndRecordSize = 22;
inline constexpr int kMaxCommentLength = 65535;
// The end record is searched for in this many bytes at the end of a file:
// the longest possible archive comment plus the record itself.
inline constexpr int kEndSearchSpan = kMaxCommentLength + kEndRecordSize;

inline constexpr uint16_t kVersion20 = 20;
// Needed to read entries of the strong cipher.
inline constexpr uint16_t kVersionAes = 51;

// General purpose flag bits.
inline constexpr uint16_t kFlagEncrypted = 1 << 0;
inline constexpr uint16_t kFlagMaximumCompression = 1 << 1;  // levels 8 and 9
inline constexpr uint16_t kFlagFastCompression = 1 << 2;     // levels 1 and 2
inline constexpr uint16_t kFlagDataDescriptor = 1 << 3;

// The flag bits that tell how hard an entry was deflated: bit 1 for levels
// 8 and 9, bit 2 for levels 1 and 2, none otherwise.
constexpr uint16_t DeflateLevelFlags(int pack_level) {
  if (pack_level >= 8) return kFlagMaximumCompression;
  if (pack_level == 1 || pack_level == 2) return kFlagFastCompression;
  return 0;
}

// The optional signature that opens a data descriptor (the CRC and sizes of
// an entry written as a stream, after its data).
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
// The extra field that carries 64-bit sizes; with it a data descriptor's
// sizes take 8 bytes each.
inline constexpr uint16_t kExtraLargeSizes = 0x0001;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// External attributes in the low byte.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;

// Internal attributes.
inline constexpr uint16_t kInternalBinary = 0;
inline constexpr uint16_t kInternalText = 1;
inline constexpr uint16_t kInternalNew = 2;  // what a directory entry carries

// In-memory separator of stored names, and the one written on disk.
inline constexpr char kStoredSeparator = '\\';
inline constexpr char kDiskSeparator = '/';

}  // namespace quorvex::zip_format
