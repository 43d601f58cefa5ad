/*
 * Turns a zip reader's events into a list of entries with reasons in words. The constructor hangs
 * two handlers on the reader, which report through Add as outside callers may, and the destructor
 * takes them off again.
 */
#include "cli/entry_failures.h"

#include <cstdio>

#include "archive/stored_name.h"
#include "archive/zip_format.h"

namespace quorvex {
namespace {

std::string Hex8(uint32_t value) {
  // Eight hex digits and the closing zero: 255 becomes 000000ff.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

bool KnownMethod(uint16_t method) {
  return method == zip_format::kMethodStored || method == zip_format::kMethodDeflated;
}

}  // namespace

EntryFailures::EntryFailures(TZipReader& reader) : reader_(reader) {
  reader_.OnSkippingFile = [this](TZipReader& sender, int reason, const std::string&, int index,
                                  bool&) {
    switch (reason) {
      case kSkipWrongPassword:
        Add(index,
            sender.Password.empty() ? "encrypted, and no password was given" : "wrong password");
        break;
      case kSkipCannotCreate:
        Add(index, "cannot create its file");
        break;
      case kSkipDamaged:
        Add(index, "damaged: its authentication code does not match its data");
        break;
      default:
        Add(index, "passed over");
    }
  };
  reader_.OnBadCRC = [this](TZipReader& sender, uint32_t computed, uint32_t stored, int index) {
    // An unknown compression method arrives by this event too, so the method is looked at first;
    // the two CRCs would not tell the real cause.
    const uint16_t method = sender.Entry(index).CompressionMethod;
    if (!KnownMethod(method)) {
      Add(index, "unsupported compression method " + std::to_string(method));
    } else {
      Add(index, "bad CRC " + Hex8(computed) + ", expected " + Hex8(stored));
    }
  };
}

EntryFailures::~EntryFailures() {
  // The handlers hold this object's address and must not stay on the reader once it is gone.
  reader_.OnSkippingFile = nullptr;
  reader_.OnBadCRC = nullptr;
}

void EntryFailures::Add(int index, std::string reason) {
  failures_.push_back(
      {index, StoredNameToDisk(reader_.Entry(index).StoredName()), std::move(reason)});
}

std::string Describe(const EntryFailure& failure) { return failure.name + ": " + failure.reason; }

}  // namespace quorvex
