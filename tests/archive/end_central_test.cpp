/*
 * Writes end-of-central-directory records to memory streams and finds them again, checking their
 * fields, their comments and how far back the search goes. The signature comes from a set that
 * holds for the whole process, so a test selects the set before it makes or seeks a record. The
 * fixture puts the standard set back, as the choice would otherwise carry over into later tests.
 */
#include "archive/end_central.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "platform/memory_stream.h"

namespace quorvex {
namespace {

class EndCentralTest : public ::testing::Test {
 protected:
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }
};

TEndCentral SampleRecord() {
  TEndCentral record;
  record.EntriesThisDisk = 3;
  record.TotalEntries = 3;
  record.CentralSize = 0xC0000000;  // unsigned on disk
  record.CentralOffset = 0x80000010;
  return record;
}

TEST_F(EndCentralTest, EmptyArchiveIsOneRecordOfZeros) {
  SetArchiveSignatures(ProjectSignatures);
  MemoryStream stream;
  ASSERT_TRUE(TEndCentral().Write(stream));
  // The 22 bytes are the whole fixed part of a record; with a comment length of zero, nothing
  // follows it.
  const std::vector<uint8_t> expected = {0xC5, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(stream.Bytes(), expected);
}

TEST_F(EndCentralTest, ClearTakesTheEndSignatureInForce) {
  TEndCentral record;
  EXPECT_EQ(record.Signature, StandardSignatures.end);
  SetArchiveSignatures(SupportSignatures);
  // Gives Clear an old count to reset as well as an outdated signature.
  record.TotalEntries = 4;
  record.Clear();
  EXPECT_EQ(record.Signature, SupportSignatures.end);
  EXPECT_EQ(record.TotalEntries, 0);
}

TEST_F(EndCentralTest, WrittenRecordIsFoundWithItsFields) {
  SetArchiveSignatures(ProjectSignatures);
  TEndCentral written = SampleRecord();
  written.SetComment("site comment");
  MemoryStream stream;
  stream.Write("entries and directory", 21);
  ASSERT_TRUE(written.Write(stream));
  // A position that is neither the start nor the end, so that a Find that did not restore it would
  // be noticed.
  stream.Seek(5);

  TEndCentral found;
  ASSERT_TRUE(found.Find(stream));
  EXPECT_EQ(stream.Position(), 5) << "finding leaves the stream where it was";
  EXPECT_EQ(found.ThisDisk, 0);
  EXPECT_EQ(found.CentralStartDisk, 0);
  EXPECT_EQ(found.EntriesThisDisk, 3);
  EXPECT_EQ(found.TotalEntries, 3);
  EXPECT_EQ(found.CentralSize, 0xC0000000);
  EXPECT_EQ(found.CentralOffset, 0x80000010);
  EXPECT_EQ(found.CommentLength, 12);
  // The comment is the last thing in the stream, and "site comment" has 12 characters.
  EXPECT_EQ(found.CommentOffset, stream.Size() - 12);
  EXPECT_FALSE(found.Comment().has_value()) << "the comment loads only when needed";
  ASSERT_TRUE(found.LoadComment(stream));
  EXPECT_EQ(found.Comment(), "site comment");
  EXPECT_EQ(stream.Position(), 5);
}

TEST_F(EndCentralTest, MatchNearestTheEndWinsEvenInsideTheComment) {
  // The comment holds a complete record of its own, with 7 entries.
  TEndCentral inner;
  inner.TotalEntries = 7;
  MemoryStream inner_bytes;
  ASSERT_TRUE(inner.Write(inner_bytes));
  TEndCentral outer = SampleRecord();
  outer.SetComment("<" + std::string(inner_bytes.Text()) + ">");
  MemoryStream stream;
  ASSERT_TRUE(outer.Write(stream));

  TEndCentral found;
  ASSERT_TRUE(found.Find(stream));
  // The search goes backwards, so it meets the inner record first. That record claims no comment
  // although ">" follows it, and it is accepted all the same.
  EXPECT_EQ(found.TotalEntries, 7);
}

TEST_F(EndCentralTest, StreamsTooShortForARecord) {
  struct Case {
    size_t length;
    bool found;
  };
  // An empty stream counts as an archive without entries, so Find succeeds and clears the sample
  // values. 21 bytes are one short of a record.
  const Case cases[] = {{0, true}, {1, false}, {21, false}};
  for (const Case& c : cases) {
    MemoryStream stream(std::string(c.length, '\0'));
    TEndCentral found = SampleRecord();
    EXPECT_EQ(found.Find(stream), c.found) << c.length << " bytes";
    if (c.found) {
      EXPECT_EQ(found.TotalEntries, 0);
      EXPECT_EQ(found.CentralOffset, 0);
      EXPECT_EQ(found.CommentLength, 0);
    }
  }
}

TEST_F(EndCentralTest, SearchReachesBackTheLongestCommentAndNoFurther) {
  struct Case {
    size_t trailing;  // bytes after the record
    bool found;
  };
  // The comment length is a 16-bit field, so a record can have at most 65535 bytes after it.
  const Case cases[] = {{0, true}, {65535, true}, {65536, false}};
  for (const Case& c : cases) {
    MemoryStream stream;
    ASSERT_TRUE(SampleRecord().Write(stream));
    const std::string trailing(c.trailing, 'x');
    stream.Write(trailing.data(), trailing.size());
    TEndCentral found;
    EXPECT_EQ(found.Find(stream), c.found) << c.trailing << " trailing bytes";
  }
}

TEST_F(EndCentralTest, RecordOfAnotherSetIsNotFound) {
  SetArchiveSignatures(ProjectSignatures);
  MemoryStream stream;
  ASSERT_TRUE(SampleRecord().Write(stream));
  SetArchiveSignatures(StandardSignatures);
  TEndCentral found;
  EXPECT_FALSE(found.Find(stream));
}

TEST_F(EndCentralTest, CommentLengthIsNotCheckedOnFindingButOnLoading) {
  // A record that claims a comment longer than the bytes that follow it.
  TEndCentral record = SampleRecord();
  // Set directly and not through SetComment, so the length is written without any comment to
  // match.
  record.CommentLength = 100;
  MemoryStream stream;
  ASSERT_TRUE(record.Write(stream));
  stream.Write("short", 5);

  TEndCentral found;
  ASSERT_TRUE(found.Find(stream));
  EXPECT_EQ(found.CommentLength, 100);
  // The offset is counted back from the end: with 22 + 5 = 27 bytes it is -73, which LoadComment
  // has to refuse.
  EXPECT_EQ(found.CommentOffset, stream.Size() - 100);
  EXPECT_FALSE(found.LoadComment(stream)) << "the comment would start before the stream";
  EXPECT_FALSE(found.Comment().has_value());
}

}  // namespace
}  // namespace quorvex
