// The record layout checked against independent tools: archives whose records
// this engine writes must satisfy Info-ZIP unzip and Python's zipfile, and
// records written by Info-ZIP zip must read back here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "archive/end_central.h"
#include "archive/signatures.h"
#include "archive/zip_header_info.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// The checksum starts from 0, so a member without data, such as "empty", gets 0.
uint32_t Crc(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Callers compare the result with 0, which means the shell ran the command and its last exit
// status was success. Paths are put between single quotes by the callers, so a path must not hold
// one itself.
int RunQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

struct Member {
  std::string stored_name;  // backslash separators, as in memory
  std::string data;
};

// The bytes of a stored (uncompressed) archive built from the records alone.
std::vector<uint8_t> BuildStoredArchive(const std::vector<Member>& members,
                                        std::string_view comment) {
  MemoryStream archive;
  std::vector<TZipHeaderInfo> entries;
  for (const Member& member : members) {
    TZipHeaderInfo entry;
    // The directory keeps its trailing backslash: "sub\deeper\page.htm" splits into "sub\deeper\"
    // and "page.htm". A name without a backslash leaves the directory unset.
    const size_t slash = member.stored_name.rfind('\\');
    if (slash != std::string::npos) entry.SetDirectory(member.stored_name.substr(0, slash + 1));
    entry.SetFileName(slash == std::string::npos ? member.stored_name
                                                 : member.stored_name.substr(slash + 1));
    entry.CompressionMethod = 0;
    entry.InternalAttributes = 0;
    // High half 0x5B8F is the date: 45 years after 1980, month 12, day 15. Low half 0x1234 is the
    // time: hour 2, minute 17, and 20 two-second units, so 40 seconds. The Python script expects
    // exactly these numbers.
    entry.DosDateTime = 0x5B8F1234;
    entry.Crc32 = Crc(member.data);
    entry.CompressedSize = entry.UncompressedSize = static_cast<int64_t>(member.data.size());
    EXPECT_TRUE(entry.WriteLocal(archive));
    archive.Write(member.data.data(), member.data.size());
    // The copy is taken after WriteLocal, so the central record is written from the entry as that
    // call left it; this function sets no LocalHeaderOffset itself.
    entries.push_back(entry);
  }
  TEndCentral end;
  // The central directory begins right after the last member's data, so its offset must be read
  // before the first WriteCentral and its size after the last.
  end.CentralOffset = archive.Position();
  for (const TZipHeaderInfo& entry : entries) EXPECT_TRUE(entry.WriteCentral(archive));
  end.CentralSize = archive.Position() - end.CentralOffset;
  end.EntriesThisDisk = end.TotalEntries = static_cast<uint16_t>(entries.size());
  end.SetComment(comment);
  EXPECT_TRUE(end.Write(archive));
  return archive.Bytes();
}

TEST(RecordsInteropTest, ArchiveOfOurRecordsSatisfiesUnzipAndPython) {
  TempDir dir;
  const std::vector<uint8_t> archive = BuildStoredArchive(
      {{"hello.txt", "Hello, world\n"}, {"sub\\deeper\\page.htm", "<p>page</p>"}, {"empty", ""}},
      "archive comment");
  const auto path = dir / "ours.zip";
  WriteFileBytes(path, archive);

  EXPECT_EQ(RunQuietly("unzip -tq '" + path.string() + "'"), 0);
  // A failed assert ends Python with a non-zero status, which is all the test sees. The expected
  // names have forward slashes although the members were given with backslashes, so the script
  // also checks the conversion on writing.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "assert z.namelist() == ['hello.txt', 'sub/deeper/page.htm', 'empty'], z.namelist()\n"
      "assert z.read('sub/deeper/page.htm') == b'<p>page</p>'\n"
      "assert z.comment == b'archive comment', z.comment\n"
      "assert z.getinfo('hello.txt').date_time == (2025, 12, 15, 2, 17, 40), "
      "z.getinfo('hello.txt').date_time\n";
  const auto script_path = dir / "check.py";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python opens it.
  std::ofstream(script_path) << script;
  EXPECT_EQ(RunQuietly("python3 '" + script_path.string() + "' '" + path.string() + "'"), 0);
}

TEST(RecordsInteropTest, RecordsWrittenByInfoZipReadBack) {
  TempDir dir;
  std::filesystem::create_directories(dir / "site/img");
  const std::string index = "<html>index</html>\n";
  const std::string picture(3000, 'p');
  std::ofstream(dir / "site/index.htm") << index;
  std::ofstream(dir / "site/img/logo.gif") << picture;
  const auto path = dir / "peer.zip";
  // Changing into the site directory makes the stored names relative. Option -0 stores the data
  // uncompressed, so it can be compared byte for byte below, and -z takes the archive comment from
  // standard input.
  ASSERT_EQ(RunQuietly("cd '" + (dir / "site").string() + "' && zip -q -X -0 '" + path.string() +
                       "' index.htm img/logo.gif && echo 'peer comment' | zip -q -z '" +
                       path.string() + "'"),
            0);

  MemoryStream archive(ReadFileBytes(path));
  TEndCentral end;
  ASSERT_TRUE(end.Find(archive));
  ASSERT_EQ(end.TotalEntries, 2);
  ASSERT_TRUE(end.LoadComment(archive));
  EXPECT_EQ(end.Comment(), "peer comment");

  struct Expected {
    std::string directory, file_name, data;
  };
  const Expected expected[] = {{"", "index.htm", index}, {"img\\", "logo.gif", picture}};
  // The expected entries stand in the order in which the files were named to zip, because the
  // central records are read in sequence.
  archive.Seek(end.CentralOffset);
  for (const Expected& e : expected) {
    TZipHeaderInfo central;
    ASSERT_TRUE(central.ReadCentral(archive));
    EXPECT_EQ(central.Directory(), e.directory);
    EXPECT_EQ(central.FileName(), e.file_name);
    EXPECT_EQ(central.UncompressedSize, static_cast<int64_t>(e.data.size()));
    EXPECT_EQ(central.Crc32, Crc(e.data));

    // Both records are read through one stream position. The place of the next central record is
    // saved here and restored at the end of the loop, or the next ReadCentral would start after
    // the file data.
    const int64_t next_central = archive.Position();
    archive.Seek(central.LocalHeaderOffset);
    TZipHeaderInfo local;
    ASSERT_TRUE(local.ReadLocal(archive));
    EXPECT_EQ(local.StoredName(), central.StoredName());
    EXPECT_EQ(local.Crc32, central.Crc32);
    // Stored data follows the name and the local extra field.
    std::string data(static_cast<size_t>(local.CompressedSize), '\0');
    // ReadLocal leaves the position after the name, so the extra field still has to be skipped by
    // its length, which may be zero.
    archive.Seek(archive.Position() + local.LocalExtraLength);
    ASSERT_EQ(archive.Read(data.data(), data.size()), data.size());
    EXPECT_EQ(data, e.data);
    archive.Seek(next_central);
  }
  // Ending exactly here shows that each ReadCentral consumed its whole record, variable-length
  // parts included.
  EXPECT_EQ(archive.Position(), end.CentralOffset + end.CentralSize);
}

}  // namespace
}  // namespace quorvex
