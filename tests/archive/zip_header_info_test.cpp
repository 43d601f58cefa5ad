/*
 * Checks how one zip entry is kept in memory and turned into its central and local header records.
 * The tests write an entry to a memory stream, then compare raw bytes or read it back into a new
 * entry. Both directions use the signature set in force, which is shared by the whole process and
 * has to be the same for writing and reading. A read that succeeds moves the stream past the
 * record, while one that fails leaves it where it was.
 */
#include "archive/zip_header_info.h"

#include <gtest/gtest.h>

#include "archive/byte_order.h"
#include "archive/signatures.h"
#include "platform/memory_stream.h"

namespace quorvex {
namespace {

class ZipHeaderInfoTest : public ::testing::Test {
 protected:
  // The signature set outlives a test, so one that changes it would otherwise affect those that
  // run after it.
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }
};

// Nearly all the values differ from those of a new entry or from each other, so a field that is
// skipped or swapped shows up. The stored name is 12 bytes long, 4 for the directory and 8 for the
// file name, which the size checks below count on.
TZipHeaderInfo SampleEntry() {
  TZipHeaderInfo entry;
  entry.VersionMadeBy = 20;
  entry.VersionNeeded = 20;
  entry.GeneralFlags = 3;
  entry.CompressionMethod = 8;
  entry.DosDateTime = 0x5B8F1234;
  entry.Crc32 = 0xCAFEBABE;
  entry.CompressedSize = 0x89ABCDEF;  // above 2 GiB: must survive as unsigned
  entry.UncompressedSize = 0xFEDCBA98;
  entry.DiskNumberStart = 0;
  entry.InternalAttributes = 1;
  entry.ExternalAttributes = 0x21;
  // Above 2 GiB as well, so reading it back as a signed 32-bit number would make it negative.
  entry.LocalHeaderOffset = 0x9000'0000;
  entry.SetDirectory("sub\\");
  entry.SetFileName("page.htm");
  return entry;
}

// Compares only what both kinds of header hold. Version made by, attributes, offsets and comment
// are left to the callers, because a local header lacks them or they depend on where the record
// lies.
void ExpectSameRecordFields(const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
  EXPECT_EQ(a.VersionNeeded, b.VersionNeeded);
  EXPECT_EQ(a.GeneralFlags, b.GeneralFlags);
  EXPECT_EQ(a.CompressionMethod, b.CompressionMethod);
  EXPECT_EQ(a.DosDateTime, b.DosDateTime);
  EXPECT_EQ(a.Crc32, b.Crc32);
  EXPECT_EQ(a.CompressedSize, b.CompressedSize);
  EXPECT_EQ(a.UncompressedSize, b.UncompressedSize);
  EXPECT_EQ(a.FileNameLength, b.FileNameLength);
  EXPECT_EQ(a.Directory(), b.Directory());
  EXPECT_EQ(a.FileName(), b.FileName());
}

TEST_F(ZipHeaderInfoTest, NewEntryStartsWithItsInitialValues) {
  const TZipHeaderInfo entry;
  EXPECT_EQ(entry.VersionMadeBy, 20);
  EXPECT_EQ(entry.VersionNeeded, 20);
  EXPECT_EQ(entry.GeneralFlags, 0);
  EXPECT_EQ(entry.CompressionMethod, 8);
  EXPECT_EQ(entry.DosDateTime, 0u);
  // The usual starting value of a running CRC-32, not the checksum of empty data, which is 0.
  EXPECT_EQ(entry.Crc32, 0xFFFFFFFFu);
  EXPECT_EQ(entry.CompressedSize, 0);
  EXPECT_EQ(entry.UncompressedSize, 0);
  EXPECT_EQ(entry.FileNameLength, 0);
  EXPECT_EQ(entry.CentralExtraLength, 0);
  EXPECT_EQ(entry.LocalExtraLength, 0);
  EXPECT_EQ(entry.CommentLength, 0);
  EXPECT_EQ(entry.DiskNumberStart, 0);
  EXPECT_EQ(entry.InternalAttributes, 1);
  EXPECT_EQ(entry.ExternalAttributes, 0x20u);
  EXPECT_EQ(entry.LocalHeaderOffset, 0);
  EXPECT_EQ(entry.CentralHeaderOffset, 0);
  EXPECT_TRUE(entry.FileName().empty());
  EXPECT_TRUE(entry.Directory().empty());
  // No value is distinct from an empty comment: it means that none has been set or loaded.
  EXPECT_FALSE(entry.Comment().has_value());
  EXPECT_FALSE(entry.MarkedForExtract);
}

TEST_F(ZipHeaderInfoTest, NamePartsKeepTheLengthAndTheTrailingBackslash) {
  TZipHeaderInfo entry;
  entry.SetDirectory("img\\icons");
  EXPECT_EQ(entry.Directory(), "img\\icons\\");
  entry.SetFileName("a.gif");
  // The length follows the parts as they are set: "img\icons\" has 10 characters with the added
  // backslash, and "a.gif" has 5.
  EXPECT_EQ(entry.FileNameLength, 15);
  EXPECT_EQ(entry.StoredName(), "img\\icons\\a.gif");
  // An empty directory stays empty and gets no backslash, leaving just the 5 of the file name.
  entry.SetDirectory("");
  EXPECT_EQ(entry.FileNameLength, 5);
  entry.SetComment("note");
  EXPECT_EQ(entry.CommentLength, 4);
  // The central record is 46 fixed bytes plus name and comment. The local one is 30 plus the name,
  // as it has no place for a comment.
  EXPECT_EQ(entry.CentralRecordSize(), 46 + 5 + 4);
  EXPECT_EQ(entry.LocalRecordSize(), 30 + 5);
}

TEST_F(ZipHeaderInfoTest, HeadersCarryTheSignatureOfTheSetInForce) {
  struct Case {
    SignatureSet set;
    uint8_t local[4];
    uint8_t central[4];
  };
  // The bytes are in file order, lowest first. The support set's local signature equals the
  // project set's central one, so a signature tells the kind of record only together with the set
  // in force.
  const Case cases[] = {
      {StandardSignatures, {0x50, 0x4B, 0x03, 0x04}, {0x50, 0x4B, 0x01, 0x02}},
      {ProjectSignatures, {0x93, 0x73, 0x02, 0x00}, {0x5D, 0x87, 0x03, 0x00}},
      {SupportSignatures, {0x5D, 0x87, 0x03, 0x00}, {0xC5, 0x24, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SetArchiveSignatures(c.set);
    TZipHeaderInfo entry = SampleEntry();
    MemoryStream local;
    ASSERT_TRUE(entry.WriteLocal(local));
    EXPECT_EQ(std::vector<uint8_t>(local.Bytes().begin(), local.Bytes().begin() + 4),
              std::vector<uint8_t>(c.local, c.local + 4));
    MemoryStream central;
    ASSERT_TRUE(entry.WriteCentral(central));
    EXPECT_EQ(std::vector<uint8_t>(central.Bytes().begin(), central.Bytes().begin() + 4),
              std::vector<uint8_t>(c.central, c.central + 4));
  }
}

TEST_F(ZipHeaderInfoTest, CentralHeaderReadsBackFieldByField) {
  SetArchiveSignatures(ProjectSignatures);
  TZipHeaderInfo written = SampleEntry();
  written.SetComment("a comment");
  MemoryStream stream;
  // Starting at 4 and not at 0 shows that offsets come from the position in the stream.
  stream.Write("lead", 4);
  ASSERT_TRUE(written.WriteCentral(stream));
  // 4 bytes of lead, 46 fixed, 12 of name and 9 of comment make 71.
  EXPECT_EQ(stream.Size(), 4 + 46 + 12 + 9);
  // With more bytes behind the record, a reader that takes too much ends at the wrong position and
  // not merely at the end of the stream.
  stream.Write("next", 4);

  stream.Seek(4);
  TZipHeaderInfo read;
  ASSERT_TRUE(read.ReadCentral(stream));
  ExpectSameRecordFields(read, written);
  EXPECT_EQ(read.VersionMadeBy, written.VersionMadeBy);
  EXPECT_EQ(read.InternalAttributes, written.InternalAttributes);
  EXPECT_EQ(read.ExternalAttributes, written.ExternalAttributes);
  EXPECT_EQ(read.LocalHeaderOffset, written.LocalHeaderOffset);
  EXPECT_EQ(read.CommentLength, 9);
  EXPECT_FALSE(read.Comment().has_value()) << "comments load only when needed";
  EXPECT_EQ(read.CentralHeaderOffset, 4);
  EXPECT_EQ(stream.Position(), 4 + 46 + 12 + 9) << "the reader moves past name and comment";
}

TEST_F(ZipHeaderInfoTest, LocalHeaderReadsBackFieldByField) {
  SetArchiveSignatures(SupportSignatures);
  TZipHeaderInfo written = SampleEntry();
  MemoryStream stream;
  stream.Write("stub", 4);
  ASSERT_TRUE(written.WriteLocal(stream));
  // Writing replaces the offset that SampleEntry had set.
  EXPECT_EQ(written.LocalHeaderOffset, 4) << "the offset is where the header starts";

  stream.Seek(4);
  TZipHeaderInfo read;
  ASSERT_TRUE(read.ReadLocal(stream));
  ExpectSameRecordFields(read, written);
  EXPECT_EQ(read.LocalHeaderOffset, 4);
  // Fields that a local header does not hold read as zero, not as a new entry's 20, 1 and 0x20.
  EXPECT_EQ(read.VersionMadeBy, 0);
  EXPECT_EQ(read.InternalAttributes, 0);
  EXPECT_EQ(read.ExternalAttributes, 0u);
  EXPECT_EQ(read.CentralHeaderOffset, 0);
  EXPECT_EQ(stream.Position(), 4 + 30 + 12) << "the reader stops after the name";
}

TEST_F(ZipHeaderInfoTest, DirectoryPartIsStoredWithForwardSlashes) {
  TZipHeaderInfo entry;
  entry.SetDirectory("sub\\deeper\\");
  entry.SetFileName("page.htm");
  MemoryStream stream;
  ASSERT_TRUE(entry.WriteLocal(stream));
  // The name starts behind the 30 fixed bytes of the local header.
  const std::string_view disk_name = stream.Text().substr(30);
  EXPECT_EQ(disk_name, "sub/deeper/page.htm");

  stream.Seek(0);
  TZipHeaderInfo read;
  ASSERT_TRUE(read.ReadLocal(stream));
  // In memory the separators are backslashes again: the slashes exist only in the file.
  EXPECT_EQ(read.Directory(), "sub\\deeper\\");
  EXPECT_EQ(read.FileName(), "page.htm");
}

TEST_F(ZipHeaderInfoTest, DatesAreClampedOnReadingAndValidOnesPassUnchanged) {
  struct Case {
    uint32_t stored, read;
  };
  // date 2020-00-05 31:10:10 reads as 2020-01-05 23:10:10
  const uint32_t bad = (40u << 25) | (0u << 21) | (5u << 16) | (31u << 11) | (10u << 5) | 5u;
  // From the high bits down: years since 1980, month, day, hour, minute and half seconds. Month 0
  // rises to 1 and hour 31 falls to 23, while the parts already in range stay.
  const uint32_t fixed = (40u << 25) | (1u << 21) | (5u << 16) | (23u << 11) | (10u << 5) | 5u;
  const Case cases[] = {{bad, fixed}, {0x5B8F1234, 0x5B8F1234}};
  for (const Case& c : cases) {
    TZipHeaderInfo entry;
    entry.DosDateTime = c.stored;
    entry.SetFileName("x");
    MemoryStream stream;
    ASSERT_TRUE(entry.WriteCentral(stream));
    // Both records share one stream, so they must be read in the order written, and the central
    // read has to end exactly where the local header begins.
    ASSERT_TRUE(entry.WriteLocal(stream));
    stream.Seek(0);
    TZipHeaderInfo central, local;
    ASSERT_TRUE(central.ReadCentral(stream));
    ASSERT_TRUE(local.ReadLocal(stream));
    EXPECT_EQ(central.DosDateTime, c.read);
    EXPECT_EQ(local.DosDateTime, c.read);
  }
}

TEST_F(ZipHeaderInfoTest, NewEntryAtLevelNineHasTheExpectedRecordBytes) {
  TZipHeaderInfo entry;
  entry.GeneralFlags = zip_format::DeflateLevelFlags(9);
  entry.SetFileName("PrefsList");
  MemoryStream stream;
  ASSERT_TRUE(entry.WriteCentral(stream));
  // Points into the stream's own buffer, so nothing may be written to the stream while it is in
  // use.
  const uint8_t* r = stream.Bytes().data();
  EXPECT_EQ(GetU16(r + 4), 20) << "version made by";
  EXPECT_EQ(GetU16(r + 6), 20) << "version needed";
  EXPECT_EQ(GetU16(r + 8), 2) << "flags";
  EXPECT_EQ(GetU16(r + 10), 8) << "method";
  EXPECT_EQ(GetU16(r + 30), 0) << "extra length";
  EXPECT_EQ(GetU16(r + 34), 0) << "disk";
  EXPECT_EQ(GetU32(r + 38), 0x20u) << "external attributes";
}

TEST(DeflateLevelFlagsTest, TellHowHardAnEntryWasDeflated) {
  // Indexed by level. Levels 1 and 2 set bit 2, levels 8 and 9 set bit 1, and the rest, stored
  // level 0 included, set neither.
  const uint16_t expected[] = {0, 4, 4, 0, 0, 0, 0, 0, 2, 2};
  for (int level = 0; level <= 9; ++level) {
    EXPECT_EQ(zip_format::DeflateLevelFlags(level), expected[level]) << "level " << level;
  }
}

// A failed read leaves the stream where it was, whatever went wrong.
TEST_F(ZipHeaderInfoTest, FailedReadsLeaveTheStreamWhereItWas) {
  TZipHeaderInfo entry = SampleEntry();
  entry.SetComment("comment");
  MemoryStream whole_central, whole_local;
  ASSERT_TRUE(entry.WriteCentral(whole_central));
  ASSERT_TRUE(entry.WriteLocal(whole_local));
  // The cases cut these copies up. The central record has 46 + 12 + 7 = 65 bytes and the local one
  // 30 + 12 = 42.
  const std::string central(whole_central.Text());
  const std::string local(whole_local.Text());

  struct Case {
    const char* what;
    std::string bytes;
    bool central;
  };
  // The cuts fall in each part of a record: 45 is one byte short of the fixed part, 50 leaves 4 of
  // the name's 12 bytes, and dropping the last byte hits the comment. The wrong signatures differ
  // in the first byte or in the fourth, so all four have to be compared for both to be refused.
  const Case cases[] = {
      {"central record cut short", central.substr(0, 45), true},
      {"central name cut short", central.substr(0, 50), true},
      {"central comment cut short", central.substr(0, central.size() - 1), true},
      {"central wrong signature", "X" + central.substr(1), true},
      {"local header read as central", local, true},
      {"local record cut short", local.substr(0, 29), false},
      {"local name cut short", local.substr(0, 35), false},
      {"local wrong signature", local.substr(0, 3) + "X" + local.substr(4), false},
      {"central header read as local", central, false},
      {"empty stream", "", false},
  };
  for (const Case& c : cases) {
    // The two leading bytes put the start at 2, so a reader that went back to the beginning of the
    // stream would be noticed.
    MemoryStream stream("ab" + c.bytes);
    stream.Seek(2);
    TZipHeaderInfo read;
    EXPECT_FALSE(c.central ? read.ReadCentral(stream) : read.ReadLocal(stream)) << c.what;
    EXPECT_EQ(stream.Position(), 2) << c.what;
  }
}

}  // namespace
}  // namespace quorvex
