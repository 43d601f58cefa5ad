#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "archive/byte_order.h"
#include "archive/end_central.h"
#include "archive/signatures.h"
#include "archive/zip_format.h"
#include "archive/zip_header_info.h"
#include "platform/memory_stream.h"

namespace quorvex::testing {

// Rewrites the signatures of every record of an archive of the set in force
// into those of `to`, finding the records the way a reader does: the end
// record, then each central header and the local header it points to.
inline void Resign(std::vector<uint8_t>& bytes, const SignatureSet& to) {
  MemoryStream archive{std::span<const uint8_t>(bytes)};
  TEndCentral end;
  ASSERT_TRUE(end.Find(archive));
  std::vector<int64_t> central_offsets;
  std::vector<int64_t> local_offsets;
  archive.Seek(end.CentralOffset);
  for (int i = 0; i < end.TotalEntries; ++i) {
    TZipHeaderInfo central;
    ASSERT_TRUE(central.ReadCentral(archive)) << "central header " << i;
    const int64_t next = archive.Position();
    archive.Seek(central.LocalHeaderOffset);
    TZipHeaderInfo local;
    ASSERT_TRUE(local.ReadLocal(archive)) << central.StoredName();
    ASSERT_EQ(local.StoredName(), central.StoredName());
    central_offsets.push_back(central.CentralHeaderOffset);
    local_offsets.push_back(local.LocalHeaderOffset);
    archive.Seek(next);
  }
  ASSERT_EQ(archive.Position(), end.CentralOffset + end.CentralSize);
  for (int64_t offset : central_offsets) PutU32(&bytes[static_cast<size_t>(offset)], to.central);
  for (int64_t offset : local_offsets) PutU32(&bytes[static_cast<size_t>(offset)], to.local);
  PutU32(&bytes[static_cast<size_t>(end.CommentOffset - zip_format::kEndRecordSize)], to.end);
}

}  // namespace quorvex::testing
