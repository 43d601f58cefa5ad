/*
 * Holds the process's one signature set with the byte forms used for scanning, which are derived
 * again at each installation so that they stay in step. References from the getters point into
 * that one object, so what they show changes when another set is installed.
 */
#include "archive/signatures.h"

#include "archive/byte_order.h"

namespace quorvex {
namespace {

// The process-wide set and the scan bytes derived from it.
struct InstalledSignatures {
  SignatureSet set = StandardSignatures;
  uint8_t end_first_byte = 0;
  std::array<uint8_t, 4> local_bytes{};

  InstalledSignatures() { Derive(); }

  void Derive() {
    std::array<uint8_t, 4> end_bytes{};
    PutU32(end_bytes.data(), set.end);
    end_first_byte = end_bytes[0];
    PutU32(local_bytes.data(), set.local);
  }
};

// Built on first use, so it also works during the initialization of other statics.
InstalledSignatures& Installed() {
  static InstalledSignatures installed;
  return installed;
}

}  // namespace

void SetArchiveSignatures(uint32_t central, uint32_t local, uint32_t end) {
  InstalledSignatures& installed = Installed();
  // Each kind falls back by itself: (0, 0, 5) keeps the standard central and local values.
  installed.set.central = central != 0 ? central : StandardSignatures.central;
  installed.set.local = local != 0 ? local : StandardSignatures.local;
  installed.set.end = end != 0 ? end : StandardSignatures.end;
  installed.Derive();
}

void SetArchiveSignatures(const SignatureSet& set) {
  SetArchiveSignatures(set.central, set.local, set.end);
}

const SignatureSet& ArchiveSignatures() { return Installed().set; }

uint8_t EndSignatureFirstByte() { return Installed().end_first_byte; }

const std::array<uint8_t, 4>& LocalSignatureBytes() { return Installed().local_bytes; }

}  // namespace quorvex
