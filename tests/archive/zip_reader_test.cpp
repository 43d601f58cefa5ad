/*
 * Checks TZipReader against small archives that are built on disk, in places altered byte by byte,
 * and then opened or extracted. The usual path is SetZipName, then a selection through a name,
 * FilesList or DoAll, then extraction to a stream or into DestDir; extraction opens the archive
 * itself, so OpenArchive is called where a test looks at the directory or at opening alone.
 * Options and handlers must be set before the call they influence. Two kinds of outcome are kept
 * apart: an entry that is passed over only lowers the returned count, while unreadable archives,
 * failed writes and cancelling raise exceptions.
 */
#include "archive/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "archive/byte_order.h"
#include "archive/dos_time.h"
#include "archive/end_central.h"
#include "archive/zip_errors.h"
#include "platform/file_system.h"
#include "tests/archive/archive_fixture.h"

namespace quorvex {
namespace {

using testing::ArchiveTest;
using testing::NamedData;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class ZipReaderTest : public ArchiveTest {
 protected:
  // A missing file reads as an empty string, just like an empty one, so tests that care about
  // absence ask std::filesystem::exists instead.
  std::string ReadText(const std::string& name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Replaces existing content. The stream is a temporary that is closed at the end of the
  // statement, so the data is in the file before the next call. A failed open or write goes
  // unnoticed here, and missing directories are not created.
  void WriteText(const std::string& name, const std::string& data) {
    std::ofstream(PathOf(name), std::ios::binary) << data;
  }
};

TEST_F(ZipReaderTest, NamesMatchWithoutRegardToCase) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "prefs"}, {"Icon", "icon"}});
  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(Extract(reader, "prefslist"), std::make_pair(1, std::string("prefs")));
  EXPECT_EQ(Extract(reader, "ICON"), std::make_pair(1, std::string("icon")));
  // The selection does not carry over to the next call; a caller that extracts repeatedly has to
  // fill FilesList each time.
  EXPECT_TRUE(reader.FilesList.empty()) << "emptied after every extraction";
}

TEST_F(ZipReaderTest, PatternWritesEveryMatchingEntryOneAfterAnother) {
  const std::string path = WriteArchive(
      "p.qvx",
      {{"img\\a.gif", "AAA"}, {"top.htm", "T"}, {"img\\b.gif", "BB"}, {"img\\sub\\c", "C"}});
  TZipReader reader;
  reader.SetZipName(path);
  // The star also crosses directory separators: img\sub\c matches besides the two gif files. The
  // text is AAA, BB and C in archive order, with top.htm left out from between them.
  EXPECT_EQ(Extract(reader, "img\\*"), std::make_pair(3, std::string("AAABBC")));
  EXPECT_EQ(Extract(reader, "a.gif"), std::make_pair(0, std::string()))
      << "a plain name without a directory only selects entries without one";
  EXPECT_EQ(Extract(reader, "missing"), std::make_pair(0, std::string()));
  // With DoAll set the name no longer selects anything, so a name that matches no entry still
  // yields all four.
  reader.DoAll = true;
  EXPECT_EQ(Extract(reader, "anything"), std::make_pair(4, std::string("AAATBBC")));
}

// An exact name is tried before the name is read as a pattern. As a pattern, faq?.htm would match
// faqA.htm too and give a count of 2, so the count of 1 with the text q shows which reading won.
TEST_F(ZipReaderTest, NameOfAnEntryIsThatEntryEvenWithWildcardCharacters) {
  const std::string path = WriteArchive(
      "p.qvx", {{"p<1>.htm", "literal"}, {"p1.htm", "one"}, {"faq?.htm", "q"}, {"faqA.htm", "A"}});
  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(Extract(reader, "p<1>.htm"), std::make_pair(1, std::string("literal")));
  EXPECT_EQ(Extract(reader, "FAQ?.HTM"), std::make_pair(1, std::string("q")));
  // The question mark stands for exactly one character, so p1.htm matches while p<1>.htm, with
  // three characters in that place, does not.
  EXPECT_EQ(Extract(reader, "p?.htm"), std::make_pair(1, std::string("one")))
      << "a name that no entry has is a pattern";
}

TEST_F(ZipReaderTest, BlankNameOrNoStreamExtractsNothing) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "prefs"}});
  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(Extract(reader, "  ").first, 0);
  // A null stream is answered with a count of 0, not with an exception, even though the entry
  // exists.
  EXPECT_EQ(reader.ExtractToStream(nullptr, "PrefsList"), 0);
}

TEST_F(ZipReaderTest, ExtractsFilesWithTheirTimeStampsOverwritingOlderCopies) {
  TZipWriter writer;
  writer.SetZipName(PathOf("p.qvx"));
  const uint32_t stamp = DosDateTimeFromTime(1600000000);
  // The handler sets the time in the header for each entry, which makes the stored stamp
  // independent of when the test runs.
  writer.OnStartZip = [&](TZipWriter&, const std::string&, TZipHeaderInfo& header, bool&) {
    header.DosDateTime = stamp;
  };
  AddEntries(writer, {{"PrefsList", "p"}, {"def.avi", "animation"}, {"deflic", "licence"}});
  std::filesystem::create_directories(dir_ / "work");
  // The older copy has 18 characters and its replacement 9, so leftover bytes would show if the
  // target were overwritten without being cut short.
  WriteText("work/def.avi", "an older animation");

  TZipReader reader;
  reader.SetZipName(PathOf("p.qvx"));
  // The trailing slash is dropped by the setter, as the next line confirms.
  reader.SetDestDir(PathOf("work") + "/");
  EXPECT_EQ(reader.DestDir(), PathOf("work"));
  reader.RecreateDirs = true;
  reader.OverwriteMode = TUZOverwriteMode::Always;
  reader.FilesList = {"def.avi", "deflic"};
  EXPECT_EQ(reader.ExtractFiles(), 2);
  EXPECT_EQ(ReadText("work/def.avi"), "animation");
  EXPECT_EQ(ReadText("work/deflic"), "licence");
  // PrefsList is in the archive but not in FilesList, so it must not appear in the destination.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/PrefsList"));
  // The expected time goes through the DOS form as well. That format counts in steps of two
  // seconds, so comparing with the converted stamp keeps its rounding out of the result.
  EXPECT_EQ(StatPath(PathOf("work/deflic"))->modified.tv_sec, *TimeFromDosDateTime(stamp));
}

TEST_F(ZipReaderTest, ShortWriteRaisesCantWriteNamingTheTarget) {
  // Entries below and above the file stream's 128 KiB buffer: the first
  // fails when the buffer is written out, the second on a short write.
  WriteArchive("p.qvx", {{"small", std::string(5000, 's')}, {"big", std::string(1 << 20, 'b')}},
               /*level=*/0);
  struct Case {
    const char* name;
    rlim_t limit;
  };
  // A 5000 byte entry against a limit of 1000, then 1 MiB against limits on either side of the 128
  // KiB buffer. With 200 KiB the error can come after some data has already been written
  // successfully.
  for (const Case& c : {Case{"small", 1000}, Case{"big", 64 * 1024}, Case{"big", 200 * 1024}}) {
    TZipReader reader;
    reader.SetZipName(PathOf("p.qvx"));
    reader.SetDestDir(PathOf("out"));
    reader.OverwriteMode = TUZOverwriteMode::Always;
    reader.FilesList = {c.name};
    // Stays empty if nothing is thrown, so a missing exception fails the comparison below without
    // a FAIL inside the try block.
    std::string message;
    {
      // The inner block ends the life of this object before the message is checked and before the
      // next case sets up its reader.
      testing::FileSizeLimit limit(c.limit);
      try {
        reader.ExtractFiles();
      } catch (const ECantWriteUCF& e) {
        message = e.what();
      } catch (const std::exception& e) {
        ADD_FAILURE() << c.name << ": " << e.what();
      }
    }
    // The last part is the system's text for EFBIG, so the error number has to survive from the
    // failed write to the building of the message.
    EXPECT_EQ(message,
              "Cant write uncompressed file " + PathOf("out/") + c.name + ": File too large")
        << c.name << " with a limit of " << c.limit;
  }
}

TEST_F(ZipReaderTest, DirectoryPartsAreRebuiltOnlyWhenAskedFor) {
  const std::string path = WriteArchive("p.qvx", {{"img\\logo.gif", "logo"}});
  struct Case {
    bool recreate;
    const char* expected;
  };
  // The stored backslash becomes a directory separator on disk. Without RecreateDirs only the part
  // after the last separator is kept, so img\logo.gif lands directly in out2.
  for (const Case c : {Case{true, "out1/img/logo.gif"}, Case{false, "out2/logo.gif"}}) {
    TZipReader reader;
    reader.SetZipName(path);
    reader.SetDestDir(PathOf(c.recreate ? "out1" : "out2"));
    reader.RecreateDirs = c.recreate;
    reader.DoAll = true;
    EXPECT_EQ(reader.ExtractFiles(), 1);
    EXPECT_EQ(ReadText(c.expected), "logo") << c.expected;
  }
}

// Zero bytes are a valid, empty archive: opening succeeds and extraction returns 0. A file that
// has content but no end record is treated differently, as the next test shows.
TEST_F(ZipReaderTest, EmptyFileIsAnArchiveWithoutEntries) {
  WriteText("empty.qvx", "");
  TZipReader reader;
  reader.SetZipName(PathOf("empty.qvx"));
  reader.OpenArchive();
  EXPECT_EQ(reader.EntryCount(), 0);
  reader.SetDestDir(PathOf("out"));
  reader.DoAll = true;
  EXPECT_EQ(reader.ExtractFiles(), 0);
}

TEST_F(ZipReaderTest, FileWithoutEndRecordOpensEmptyAndFailsOnExtraction) {
  WriteText("text.qvx", std::string(100, 't'));
  TZipReader reader;
  reader.SetZipName(PathOf("text.qvx"));
  // In the initial mode the missing end record is tolerated on opening and only held against the
  // file once something is to be extracted. A caller that just opens it sees zero entries and no
  // error.
  EXPECT_NO_THROW(reader.OpenArchive());
  EXPECT_EQ(reader.EntryCount(), 0);
  MemoryStream stream;
  try {
    reader.ExtractToStream(&stream, "PrefsList");
    FAIL() << "no exception";
  } catch (const EIncompleteZip& e) {
    EXPECT_STREQ(e.what(), "Incomplete Zip File");
  }
}

TEST_F(ZipReaderTest, IncompleteModesDecideTheError) {
  WriteText("text.qvx", std::string(100, 't'));
  struct Case {
    TIncompleteZipMode mode;
    const char* message;
  };
  // Both modes end in the same text here, but izAssumeBad can also recover entries from local
  // headers; it fails on this file because 100 letters hold none.
  const Case cases[] = {
      {TIncompleteZipMode::izAssumeNotAZip, "Not a valid zip file!"},
      {TIncompleteZipMode::izAssumeBad, "Not a valid zip file!"},
  };
  for (const Case& c : cases) {
    TZipReader reader;
    // The mode is consulted while the archive is opened, so it has to be in place before
    // OpenArchive.
    reader.IncompleteZipMode = c.mode;
    reader.SetZipName(PathOf("text.qvx"));
    try {
      reader.OpenArchive();
      FAIL() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // After such a failure SetZipName must be called again before another attempt.
    EXPECT_EQ(reader.ZipName(), "") << "a failed open forgets the archive";
  }
  // One byte less than the fixed part of an end record, which is 22 bytes without a comment.
  WriteText("short.qvx", std::string(21, '\0'));
  TZipReader reader;
  reader.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  reader.SetZipName(PathOf("short.qvx"));
  EXPECT_THROW(reader.OpenArchive(), ENotAZipFile) << "21 bytes hold no end record";
}

TEST_F(ZipReaderTest, HandlerMayChooseRecoveryForAFileWithoutEndRecord) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "prefs"}, {"Icon", "icon"}});
  auto bytes = ReadFileBytes(path);
  // The archive has no comment, so the end record is exactly the last 22 bytes. Local headers,
  // data and central headers stay whole.
  bytes.resize(bytes.size() - 22);  // cut off the end record
  WriteFileBytes(path, bytes);
  TZipReader reader;
  int asked = 0;
  // The mode is passed by reference, and the value left in it decides how opening goes on. Here it
  // turns a tolerated empty archive into a recovery.
  reader.OnInCompleteZip = [&](TZipReader&, TIncompleteZipMode& mode) {
    ++asked;
    mode = TIncompleteZipMode::izAssumeBad;
  };
  reader.SetZipName(path);
  reader.OpenArchive();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"PrefsList", "Icon"}));
  EXPECT_EQ(Extract(reader, "Icon").second, "icon");
}

TEST_F(ZipReaderTest, DamagedCentralHeaderIsRecoveredFromLocalHeaders) {
  const std::string path =
      WriteArchive("p.qvx", {{"PrefsList", "prefs"}, {"Icon", "icon"}, {"LinksList", "links"}});
  TZipReader first;
  first.SetZipName(path);
  first.OpenArchive();
  auto bytes = ReadFileBytes(path);
  // Turns the leading P, 0x50, into 0xAF. The end record still points to the directory and states
  // three entries, so the damage is only met when the second header is read.
  bytes[first.Entry(1).CentralHeaderOffset] ^= 0xFF;  // the second central signature
  WriteFileBytes(path, bytes);

  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"PrefsList", "Icon", "LinksList"}));
  EXPECT_EQ(reader.Entry(0).VersionMadeBy, 20) << "the first has its central fields";
  EXPECT_EQ(reader.Entry(0).ExternalAttributes, 0x20u);
  EXPECT_EQ(reader.Entry(1).VersionMadeBy, 0) << "the others only what local headers hold";
  // The third central header is undamaged, yet it is not used: from the first bad header onwards
  // entries come from local headers, which have no field for attributes.
  EXPECT_EQ(reader.Entry(2).ExternalAttributes, 0u);
  EXPECT_EQ(Extract(reader, "LinksList").second, "links");
}

TEST_F(ZipReaderTest, RecoveryThatFindsNothingRaisesBadZipFile) {
  std::string junk(200, 'j');
  MemoryStream end_record;
  TEndCentral end;
  // A well-formed end record that promises one entry at offset 10, in the middle of the junk. The
  // directory cannot be read there, and the search for local headers then comes up empty as well.
  end.TotalEntries = end.EntriesThisDisk = 1;
  end.CentralOffset = 10;
  ASSERT_TRUE(end.Write(end_record));
  WriteText("junk.qvx", junk + std::string(end_record.Text()));
  TZipReader reader;
  reader.SetZipName(PathOf("junk.qvx"));
  try {
    reader.OpenArchive();
    FAIL() << "no exception";
  } catch (const EBadZipFile& e) {
    EXPECT_STREQ(e.what(), "Not a valid zip file!");
  }
}

TEST_F(ZipReaderTest, MultiVolumeSetsAreRefused) {
  MemoryStream end_record;
  TEndCentral end;
  // The file is nothing but an end record with a disk number other than zero, which is enough for
  // opening to fail.
  end.ThisDisk = 2;
  ASSERT_TRUE(end.Write(end_record));
  WriteText("part.qvx", std::string(end_record.Text()));
  TZipReader reader;
  reader.SetZipName(PathOf("part.qvx"));
  EXPECT_THROW(reader.OpenArchive(), EBadZipFile);
}

TEST_F(ZipReaderTest, DirectoryIsCachedWhileTheFileIsUnchanged) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "one"}});
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  ASSERT_EQ(reader.EntryCount(), 1);

  // Another archive of the same size takes its place with the old time.
  const auto status = StatPath(path);
  // PrefsLisX is as long as PrefsList and the data is equal in length, so the size of the file
  // cannot give the exchange away.
  WriteArchive("q.qvx", {{"PrefsLisX", "one"}});
  std::filesystem::rename(PathOf("q.qvx"), path);
  // Access and modification time both get the old value in full, fractions of a second included,
  // so that the replacement looks unchanged.
  timespec times[2] = {status->modified, status->modified};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // Setting the same name again does not drop the cached directory.
  reader.SetZipName(path);
  reader.OpenArchive();
  EXPECT_EQ(reader.Entry(0).FileName(), "PrefsList") << "same name and time: directory kept";

  SetModificationTime(path, status->modified.tv_sec + 10);
  reader.OpenArchive();
  EXPECT_EQ(reader.Entry(0).FileName(), "PrefsLisX") << "a new time: directory read again";
}

TEST_F(ZipReaderTest, NameDifferingOnlyInCaseIsAnotherFileHere) {
  WriteArchive("p.qvx", {{"Lower", "l"}});
  WriteArchive("P.qvx", {{"Upper", "u"}});
  TZipReader reader;
  reader.SetZipName(PathOf("p.qvx"));
  reader.OpenArchive();
  // The cached directory must not be kept for a name that differs only in case. This needs a file
  // system that tells the two names apart; otherwise the second archive would simply have replaced
  // the first.
  reader.SetZipName(PathOf("P.qvx"));
  reader.OpenArchive();
  EXPECT_EQ(reader.Entry(0).FileName(), "Upper");
}

TEST_F(ZipReaderTest, IndexOutsideTheDirectoryRaisesListError) {
  const std::string path = WriteArchive("p.qvx", {{"PrefsList", "p"}});
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  // With one entry only index 0 is valid: -1 lies below the range, 1 is the first value past its
  // end and 5 is well beyond.
  for (int index : {-1, 1, 5}) {
    try {
      reader.EntryFileName(index);
      FAIL() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "Index " + std::to_string(index) + " is out of range");
    }
  }
}

TEST_F(ZipReaderTest, SortModeOrdersTheIndexedView) {
  const std::string path = WriteArchive("p.qvx", {{"b", "1"}, {"C", "22"}, {"a", "333"}});
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  // Changing the mode reorders an archive that is already open. The order disregards case: by byte
  // value C would come before a, but it is expected last.
  reader.SetSortMode(TZipSortMode::ByName);
  EXPECT_EQ(reader.EntryFileName(0), "a");
  EXPECT_EQ(reader.EntryFileName(2), "C");
  // Returns to archive order, so sorting must not lose the original sequence.
  reader.SetSortMode(TZipSortMode::ByNone);
  EXPECT_EQ(reader.EntryFileName(0), "b");
}

TEST_F(ZipReaderTest, WrongPasswordPassesTheEntryOver) {
  TZipWriter writer;
  writer.Password = "right";
  writer.SetZipName(PathOf("s.qvx"));
  AddEntries(writer, {{"page.htm", "protected"}});

  TZipReader reader;
  reader.SetZipName(PathOf("s.qvx"));
  reader.Password = "wrong";
  std::vector<std::pair<int, std::string>> skipped;
  reader.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int, bool&) {
    skipped.emplace_back(reason, name);
  };
  // A wrong password is no exception: the entry is reported with reason 0, the count stays 0 and
  // the stream gets no data.
  EXPECT_EQ(Extract(reader, "page.htm"), std::make_pair(0, std::string()));
  EXPECT_EQ(skipped, (std::vector<std::pair<int, std::string>>{{0, "page.htm"}}));

  reader.SetDestDir(PathOf("out"));
  reader.FilesList = {"page.htm"};
  EXPECT_EQ(reader.ExtractFiles(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/page.htm")) << "nothing is written";
}

TEST_F(ZipReaderTest, BadPasswordHandlerMaySupplyTheRightOne) {
  TZipWriter writer;
  writer.Password = "right";
  writer.SetZipName(PathOf("s.qvx"));
  AddEntries(writer, {{"a.htm", "first"}, {"b.htm", "second"}});

  TZipReader reader;
  reader.SetZipName(PathOf("s.qvx"));
  std::vector<int> asked;
  // The handler corrects the password through the reference. The reader starts without one, so the
  // first entry triggers the question, and its index in the archive is what gets recorded.
  reader.OnBadPassword = [&](TZipReader&, int index, std::string& password) {
    asked.push_back(index);
    password = "right";
  };
  reader.DoAll = true;
  EXPECT_EQ(Extract(reader, "x"), std::make_pair(2, std::string("firstsecond")));
  EXPECT_EQ(asked, std::vector<int>{0}) << "the accepted password stays for the next entry";
  EXPECT_EQ(reader.Password, "right");
}

TEST_F(ZipReaderTest, CorruptDataIsReportedAndItsFileRemoved) {
  const std::string data(1000, 'd');
  // Level 0 stores the data as it is. A changed byte then alters only the checksum and cannot
  // upset a decompressor first.
  const std::string path = WriteArchive("c.qvx", {{"page.htm", data}}, 0);
  auto bytes = ReadFileBytes(path);
  // 30 bytes of fixed local header and 8 of the name page.htm come before the data, so this is
  // offset 538 in the file.
  bytes[30 + 8 + 500] ^= 0x01;  // a byte in the middle of the stored data
  WriteFileBytes(path, bytes);

  TZipReader reader;
  reader.SetZipName(path);
  std::vector<uint32_t> crcs;
  reader.OnBadCRC = [&](TZipReader&, uint32_t calc, uint32_t stored, int index) {
    EXPECT_EQ(index, 0);
    EXPECT_NE(calc, stored);
    crcs.push_back(stored);
  };
  reader.SetDestDir(PathOf("out"));
  reader.DoAll = true;
  EXPECT_EQ(reader.ExtractFiles(), 0);
  EXPECT_EQ(crcs.size(), 1u);
  // The mismatch is known only after the data has been read, so the target that was written by
  // then has to be deleted again.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/page.htm"));
}

TEST_F(ZipReaderTest, TruncatedDataRaisesPrematureEnd) {
  const std::string path = WriteArchive("t.qvx", {{"page.htm", std::string(100000, 'x')}}, 0);
  TZipReader probe;
  probe.SetZipName(path);
  probe.OpenArchive();
  // Move the directory and end record forward over the stored data.
  auto bytes = ReadFileBytes(path);
  // The only entry's central header is also the start of the directory, so everything from here to
  // the end can be moved as one piece.
  const int64_t central = probe.Entry(0).CentralHeaderOffset;
  // Keeps the 38 bytes of header and name and the first 1000 of 100000 data bytes, which puts the
  // directory at offset 1038. The size fields are left alone and still promise the full length.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 30 + 8 + 1000);
  const size_t new_central = cut.size();
  cut.insert(cut.end(), bytes.begin() + central, bytes.end());
  // The directory offset is stored 16 bytes into the 22 byte end record. Without this change
  // opening would look for the directory at its old place.
  PutU32(&cut[cut.size() - 22 + 16], static_cast<uint32_t>(new_central));
  WriteFileBytes(path, cut);

  TZipReader reader;
  reader.SetZipName(path);
  MemoryStream stream;
  try {
    reader.ExtractToStream(&stream, "page.htm");
    FAIL() << "no exception";
  } catch (const EFatalUnzipError& e) {
    EXPECT_STREQ(e.what(), "Premature end of file reached");
  }
}

TEST_F(ZipReaderTest, OverwriteModesDecideAboutExistingTargets) {
  TZipWriter writer;
  writer.SetZipName(PathOf("o.qvx"));
  const uint32_t stamp = DosDateTimeFromTime(1600000000);  // 2020
  writer.OnStartZip = [&](TZipWriter&, const std::string&, TZipHeaderInfo& header, bool&) {
    header.DosDateTime = stamp;
  };
  AddEntries(writer, {{"page.htm", "from archive"}});

  struct Case {
    const char* what;
    TUZOverwriteMode mode;
    std::time_t file_time;
    int prompt_answer;  // -1: no prompt handler, 0/1 the handler's answer
    bool overwritten;
  };
  // The entry dates from 2020, the file times from 2017 and 2023. Gaps of years keep time zones
  // and DOS rounding from tipping a comparison. The newer and older in the mode names describe the
  // entry as compared with the file on disk.
  const Case cases[] = {
      {"always", TUZOverwriteMode::Always, 1700000000, -1, true},
      {"never", TUZOverwriteMode::Never, 1500000000, -1, false},
      {"if newer, file older", TUZOverwriteMode::ifNewer, 1500000000, -1, true},
      {"if newer, file newer", TUZOverwriteMode::ifNewer, 1700000000, -1, false},
      {"if older, file newer", TUZOverwriteMode::ifOlder, 1700000000, -1, true},
      {"if older, file older", TUZOverwriteMode::ifOlder, 1500000000, -1, false},
      {"prompt, yes", TUZOverwriteMode::Prompt, 1500000000, 1, true},
      {"prompt, no", TUZOverwriteMode::Prompt, 1500000000, 0, false},
  };
  for (const Case& c : cases) {
    WriteText("page.htm", "on disk");
    // Must follow WriteText, since writing sets the modification time to the present. Both are
    // repeated for each case because an earlier one may have replaced the file.
    SetModificationTime(PathOf("page.htm"), c.file_time);
    TZipReader reader;
    reader.SetZipName(PathOf("o.qvx"));
    reader.SetDestDir(dir_.Path().string());
    reader.OverwriteMode = c.mode;
    if (c.prompt_answer >= 0) {
      reader.OnPromptForOverwrite = [&](TZipReader&, bool& overwrite, int, const std::string&) {
        overwrite = c.prompt_answer == 1;
      };
    }
    int skipped_existing = 0;
    reader.OnSkippingFile = [&](TZipReader&, int reason, const std::string&, int, bool&) {
      // Reason 1 marks an entry passed over because of its existing target; other reasons are not
      // counted.
      if (reason == 1) ++skipped_existing;
    };
    reader.DoAll = true;
    EXPECT_EQ(reader.ExtractFiles(), c.overwritten ? 1 : 0) << c.what;
    EXPECT_EQ(ReadText("page.htm"), c.overwritten ? "from archive" : "on disk") << c.what;
    EXPECT_EQ(skipped_existing, c.overwritten ? 0 : 1) << c.what;
  }
}

TEST_F(ZipReaderTest, PromptWithoutHandlerAsksThroughTheOwnersMessageBox) {
  const std::string path = WriteArchive("o.qvx", {{"page.htm", "from archive"}});
  for (MessageAnswer answer : {MessageAnswer::kNo, MessageAnswer::kYes}) {
    WriteText("page.htm", "on disk");
    // OverwriteMode is left untouched, so the question that follows also shows that prompting is
    // the initial setting.
    TZipReader reader;
    reader.SetZipName(path);
    reader.SetDestDir(dir_.Path().string());
    std::string asked;
    reader.ShowMessage = [&](MessageKind, std::string_view caption, std::string_view text,
                             MessageButtons buttons) {
      asked = std::string(caption) + "|" + std::string(text);
      EXPECT_EQ(buttons, MessageButtons::kYesNo);
      return answer;
    };
    reader.DoAll = true;
    reader.ExtractFiles();
    EXPECT_EQ(asked, "File Exists Alert|Replace existing file page.htm?");
    EXPECT_EQ(ReadText("page.htm"), answer == MessageAnswer::kYes ? "from archive" : "on disk");
  }
}

TEST_F(ZipReaderTest, NothingIsWrittenOutsideTheDestination) {
  TZipWriter writer;
  // Keeps the directory parts in the stored names, without which the three entries would not test
  // any paths.
  writer.SetStorePaths(true);
  writer.SetZipName(PathOf("evil.zip"));
  AddEntries(writer,
             {{"..\\..\\escaped.txt", "x"}, {"ok\\fine.txt", "fine"}, {"link\\in.txt", "y"}});
  std::filesystem::create_directories(dir_ / "out");
  std::filesystem::create_directories(dir_ / "elsewhere");
  // A link inside the destination that leads out of it. The name link\in.txt looks harmless as
  // text, so it can only be refused by looking at what is on disk.
  std::filesystem::create_directory_symlink(dir_ / "elsewhere", dir_ / "out/link");

  TZipReader reader;
  reader.SetZipName(PathOf("evil.zip"));
  reader.SetDestDir(PathOf("out"));
  reader.RecreateDirs = true;
  reader.OverwriteMode = TUZOverwriteMode::Always;
  reader.DoAll = true;
  std::vector<std::pair<int, std::string>> skipped;
  reader.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int, bool&) {
    skipped.emplace_back(reason, name);
  };
  EXPECT_EQ(reader.ExtractFiles(), 1);
  EXPECT_EQ(ReadText("out/ok/fine.txt"), "fine");
  // Two steps up from dir_/out is the parent of dir_, which is where the first entry would have
  // landed.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path().parent_path() / "escaped.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere/in.txt"));
  ASSERT_EQ(skipped.size(), 2u);
  // Reason 3 is given for both refusals, the climbing name and the one that goes through the link.
  // Neither ends the run, since fine.txt between them is still extracted.
  EXPECT_EQ(skipped[0].first, 3);
  EXPECT_EQ(skipped[1].first, 3);
}

TEST_F(ZipReaderTest, ReadOnlyTargetIsReplacedOnlyWhenAllowed) {
  const std::string path = WriteArchive("o.qvx", {{"page.htm", "from archive"}});
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files anyway";
  for (bool replace : {false, true}) {
    // The first pass leaves a read-only file behind, which WriteText could not open for writing.
    // Removing it needs only write permission on the directory.
    std::filesystem::remove(PathOf("page.htm"));
    WriteText("page.htm", "on disk");
    chmod(PathOf("page.htm").c_str(), 0444);
    TZipReader reader;
    reader.SetZipName(path);
    reader.SetDestDir(dir_.Path().string());
    reader.OverwriteMode = TUZOverwriteMode::Always;
    reader.ReplaceReadOnly = replace;
    reader.DoAll = true;
    EXPECT_EQ(reader.ExtractFiles(), replace ? 1 : 0);
  }
}

TEST_F(ZipReaderTest, ReadOnlyAttributeIsRetained) {
  TZipWriter writer;
  writer.SetZipName(PathOf("ro.qvx"));
  writer.OnStartZip = [](TZipWriter&, const std::string&, TZipHeaderInfo& header, bool&) {
    // 0x20 is the archive bit and 0x01 the read-only bit of DOS attributes.
    header.ExternalAttributes = 0x21;
  };
  AddEntries(writer, {{"ro.htm", "read only"}});
  TZipReader reader;
  reader.SetZipName(PathOf("ro.qvx"));
  reader.SetDestDir(PathOf("out"));
  reader.DoAll = true;
  ASSERT_EQ(reader.ExtractFiles(), 1);
  // The mask covers the write bits of owner, group and others; none of them may be set.
  EXPECT_EQ(StatPath(PathOf("out/ro.htm"))->mode & 0222, 0u);
}

TEST_F(ZipReaderTest, EventsFollowEachEntry) {
  const std::string path =
      WriteArchive("e.qvx", {{"a", std::string(70000, 'a')}, {"b", "bb"}, {"c", "c"}});
  TZipReader reader;
  reader.SetZipName(path);
  std::vector<std::string> log;
  // Called once before the first entry with totals for the whole selection: 70000 + 2 + 1 = 70003
  // bytes, including the entry that is skipped later.
  reader.OnStartUnZipInfo = [&](TZipReader&, int files, int64_t bytes, bool&) {
    log.push_back("info " + std::to_string(files) + " " + std::to_string(bytes));
  };
  reader.OnStartUnZip = [&](TZipReader&, int index, std::string& name, bool& skip) {
    log.push_back("start " + std::to_string(index) + " " + name);
    // Skipping leaves out the end event for that entry and keeps it from the final count, hence no
    // "end 1" and "complete 2".
    skip = name == "b";
  };
  reader.OnEndUnZip = [&](TZipReader&, int index, const std::string&) {
    log.push_back("end " + std::to_string(index));
  };
  std::vector<int> totals;
  reader.OnTotalPercentDone = [&](TZipReader&, int percent) { totals.push_back(percent); };
  reader.OnUnZipComplete = [&](TZipReader&, int count) {
    log.push_back("complete " + std::to_string(count));
  };
  reader.DoAll = true;
  EXPECT_EQ(Extract(reader, "*").first, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"info 3 70003", "start 0 a", "end 0", "start 1 b",
                                           "start 2 c", "end 2", "complete 2"}));
  EXPECT_EQ(totals.back(), 100) << "a skipped entry leaves the total";
}

TEST_F(ZipReaderTest, StopNowExtractsNothing) {
  const std::string path = WriteArchive("e.qvx", {{"a", "a"}});
  TZipReader reader;
  reader.SetZipName(path);
  // Stopping here ends the call quietly with a count of 0, unlike RequestCancel, which raises an
  // exception.
  reader.OnStartUnZipInfo = [](TZipReader&, int, int64_t, bool& stop) { stop = true; };
  EXPECT_EQ(Extract(reader, "a"), std::make_pair(0, std::string()));
}

TEST_F(ZipReaderTest, CancelStopsAnExtraction) {
  const std::string path = WriteArchive("big.qvx", {{"a", std::string(200000, 'a')}}, 0);
  TZipReader reader;
  reader.SetZipName(path);
  int pumped = 0;
  reader.PumpMessages = [&] {
    // Waiting for the second call places the request inside a running extraction. The entry is
    // stored with 200000 bytes so that the reader pumps messages more than once.
    if (++pumped == 2) reader.RequestCancel();
  };
  MemoryStream stream;
  EXPECT_THROW(reader.ExtractToStream(&stream, "a"), EUserCanceled);
  // The selection is emptied even when the extraction ends in an exception.
  EXPECT_TRUE(reader.FilesList.empty());
  reader.DoProcessMessages = false;
  reader.PumpMessages = nullptr;
  EXPECT_EQ(Extract(reader, "a").first, 1) << "the request was cleared";
}

TEST_F(ZipReaderTest, UnknownMethodIsReportedAndPassedOver) {
  const std::string path = WriteArchive("m.qvx", {{"odd", "odd data"}}, 0);
  auto bytes = ReadFileBytes(path);
  TZipReader probe;
  probe.SetZipName(path);
  probe.OpenArchive();
  // The method field lies 10 bytes into the central header. The local header still says stored, so
  // the test also shows that the central value is the one that counts.
  PutU16(&bytes[probe.Entry(0).CentralHeaderOffset + 10], 6);  // imploded
  WriteFileBytes(path, bytes);

  TZipReader reader;
  reader.SetZipName(path);
  std::string shown;
  reader.ShowMessage = [&](MessageKind, std::string_view caption, std::string_view text,
                           MessageButtons) {
    shown = std::string(caption) + "|" + std::string(text);
    return MessageAnswer::kOk;
  };
  EXPECT_EQ(Extract(reader, "odd"), std::make_pair(0, std::string()));
  EXPECT_EQ(shown, "Zip Error|Unknown Compression Method");
}

TEST_F(ZipReaderTest, EntryLargerThanItsStatedSizeIsPassedOver) {
  const std::string path = WriteArchive("l.qvx", {{"big", std::string(5000, 'b')}});
  auto bytes = ReadFileBytes(path);
  TZipReader probe;
  probe.SetZipName(path);
  probe.OpenArchive();
  // The size field lies 24 bytes into the central header. The compressed data still unpacks to
  // 5000 bytes, 4900 more than now stated.
  PutU32(&bytes[probe.Entry(0).CentralHeaderOffset + 24], 100);  // uncompressed size
  WriteFileBytes(path, bytes);

  TZipReader reader;
  reader.SetZipName(path);
  int bad = 0;
  reader.OnBadCRC = [&](TZipReader&, uint32_t, uint32_t, int) { ++bad; };
  MemoryStream stream;
  EXPECT_EQ(reader.ExtractToStream(&stream, "big"), 0);
  // The excess is reported through the checksum event, not by an exception. Output may already
  // have reached the stream by then, which is why its size is only given an upper bound.
  EXPECT_EQ(bad, 1);
  EXPECT_LE(stream.Size(), 100) << "never more than the stated size";
}

}  // namespace
}  // namespace quorvex
