/*
 * Writes, finds and reads the record that closes an archive. Find fills the fixed fields and drops
 * any comment held; LoadComment can then fetch the comment from the offset Find worked out. Both
 * put the stream position back, so they can be called in the middle of other reading.
 */
#include "archive/end_central.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "archive/zip_format.h"

namespace quorvex {

using zip_format::kEndRecordSize;
using zip_format::kEndSearchSpan;

TEndCentral::TEndCentral() { Clear(); }

void TEndCentral::Clear() {
  ResetFields();
  Signature = ArchiveSignatures().end;
}

void TEndCentral::ResetFields() {
  ThisDisk = 0;
  CentralStartDisk = 0;
  EntriesThisDisk = 0;
  TotalEntries = 0;
  CentralSize = 0;
  CentralOffset = 0;
  CommentLength = 0;
  CommentOffset = 0;
  CommentChanged = false;
  comment_.reset();
}

void TEndCentral::SetComment(std::string_view comment) {
  assert(comment.size() <= zip_format::kMaxCommentLength);
  comment_ = std::string(comment);
  CommentLength = static_cast<uint16_t>(comment.size());
}

bool TEndCentral::Write(Stream& stream) const {
  std::array<uint8_t, kEndRecordSize> r{};
  PutU32(&r[0], Signature);
  PutU16(&r[4], ThisDisk);
  PutU16(&r[6], CentralStartDisk);
  PutU16(&r[8], EntriesThisDisk);
  PutU16(&r[10], TotalEntries);
  // Both values must be below 4 GiB, as the casts keep only the low 32 bits.
  PutU32(&r[12], static_cast<uint32_t>(CentralSize));
  PutU32(&r[16], static_cast<uint32_t>(CentralOffset));
  PutU16(&r[20], CommentLength);
  if (stream.Write(r.data(), r.size()) != r.size()) return false;
  // With a length set but no comment loaded, the record alone is written and the result is still
  // true; load the comment first if its bytes must follow.
  if (CommentLength != 0 && comment_.has_value() && !comment_->empty()) {
    return stream.Write(comment_->data(), comment_->size()) == comment_->size();
  }
  return true;
}

bool TEndCentral::Find(Stream& stream) {
  const int64_t length = stream.Size();
  if (length < kEndRecordSize) {
    if (length != 0) return false;
    // Signature is kept here, unlike in Clear.
    ResetFields();
    return true;
  }
  const int64_t span = std::min<int64_t>(length, kEndSearchSpan);
  std::vector<uint8_t> tail(static_cast<size_t>(span));
  const int64_t start = stream.Position();
  stream.Seek(length - span);
  const size_t got = stream.Read(tail.data(), tail.size());
  stream.Seek(start);
  if (got != tail.size()) return false;

  const uint8_t first = EndSignatureFirstByte();
  const uint32_t end_signature = ArchiveSignatures().end;
  // Starts at the last place where a whole record fits (78 in a tail of 100 bytes) and moves
  // backwards, so the fixed fields read below lie inside the buffer.
  for (int64_t i = span - kEndRecordSize; i >= 0; --i) {
    const uint8_t* r = tail.data() + i;
    if (r[0] != first || GetU32(r) != end_signature) continue;
    ThisDisk = GetU16(r + 4);
    CentralStartDisk = GetU16(r + 6);
    EntriesThisDisk = GetU16(r + 8);
    TotalEntries = GetU16(r + 10);
    CentralSize = GetU32(r + 12);
    CentralOffset = GetU32(r + 16);
    CommentLength = GetU16(r + 20);
    // Counted back from the end of the stream, not on from the record: 1000 bytes with a comment
    // of 10 give 990. A stated length beyond the stream gives a negative offset, which LoadComment
    // refuses.
    CommentOffset = length - CommentLength;
    CommentChanged = false;
    comment_.reset();
    return true;
  }
  return false;
}

bool TEndCentral::LoadComment(Stream& stream) {
  if (CommentOffset < 0 || CommentOffset + CommentLength > stream.Size()) return false;
  std::string comment(CommentLength, '\0');
  const int64_t start = stream.Position();
  stream.Seek(CommentOffset);
  const size_t got = comment.empty() ? 0 : stream.Read(comment.data(), comment.size());
  stream.Seek(start);
  if (got != comment.size()) return false;
  // Reached only after a full read. A comment of length 0 becomes present but empty, which differs
  // from one not loaded.
  comment_ = std::move(comment);
  return true;
}

}  // namespace quorvex
