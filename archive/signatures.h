#pragma once

#include <array>
#include <cstdint>

namespace quorvex {

// The three values that open a central header, a local header and the end
// record. Archives written under one set can be read only under the same set.
struct SignatureSet {
  uint32_t central;
  uint32_t local;
  uint32_t end;
  friend bool operator==(const SignatureSet&, const SignatureSet&) = default;
};

// The published ZIP values, in force when the program starts.
inline constexpr SignatureSet StandardSignatures{0x02014B50, 0x04034B50, 0x06054B50};
// Project files, the defaults file, a compile's working archive and its output.
inline constexpr SignatureSet ProjectSignatures{0x0003875D, 0x00027393, 0x000024C5};
// The support archive.
inline constexpr SignatureSet SupportSignatures{0x000024C5, 0x0003875D, 0x00027393};

// Installs a signature set for the whole process; 0 selects the standard value
// for that record kind. Install the set before naming an archive: an archive
// of one set must be fully written or read before another set is installed.
// Not thread-safe: archives are handled on one thread.
void SetArchiveSignatures(uint32_t central, uint32_t local, uint32_t end);
void SetArchiveSignatures(const SignatureSet& set);

// The set in force.
const SignatureSet& ArchiveSignatures();

// Bytes derived from the set in force for scanning a file: the first byte of
// the end signature on disk, and the local signature's four bytes on disk.
uint8_t EndSignatureFirstByte();
const std::array<uint8_t, 4>& LocalSignatureBytes();

}  // namespace quorvex
