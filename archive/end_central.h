#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/stream.h"

namespace quorvex {

// The end record of an archive: where its central directory lies, how many
// entries it has, and the archive comment.
class TEndCentral {
 public:
  // A cleared record, carrying the end signature in force.
  TEndCentral();

  uint32_t Signature = 0;
  uint16_t ThisDisk = 0;
  uint16_t CentralStartDisk = 0;
  uint16_t EntriesThisDisk = 0;
  uint16_t TotalEntries = 0;
  int64_t CentralSize = 0;    // 32 bits unsigned on disk
  int64_t CentralOffset = 0;  // 32 bits unsigned on disk
  uint16_t CommentLength = 0;
  // The stream length minus CommentLength, set when the record is found.
  int64_t CommentOffset = 0;
  // The comment was changed in memory and is not yet written.
  bool CommentChanged = false;

  // Every field 0, no comment, and Signature the end signature in force.
  void Clear();

  // Absent until loaded: the comment is read only when needed.
  const std::optional<std::string>& Comment() const { return comment_; }
  // Sets the comment and CommentLength. REQUIRES: at most 65535 bytes.
  void SetComment(std::string_view comment);

  // Writes the 22-byte record with the stored Signature, then the comment
  // when CommentLength is not 0 and the comment is loaded. Returns false on
  // a short write.
  bool Write(Stream& stream) const;

  // Looks for the end record in the last bytes of the stream: the match of the
  // end signature nearest the end wins. Fills the fields from ThisDisk to
  // CommentLength and sets CommentOffset. An empty stream is an archive
  // without entries (found, all fields 0); a stream of 1 to 21 bytes holds no
  // record. The stream position is left unchanged.
  bool Find(Stream& stream);

  // Reads CommentLength bytes at CommentOffset as the comment. Returns false,
  // leaving the comment as it was, when they are not all there. The stream
  // position is left unchanged.
  bool LoadComment(Stream& stream);

 private:
  // Every field but Signature back to 0, the comment absent.
  void ResetFields();

  std::optional<std::string> comment_;
};

}  // namespace quorvex
