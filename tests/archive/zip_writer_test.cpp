/*
 * Drives TZipWriter against real files in the fixture's directory and judges each run by reading
 * the archive back through a separate TZipReader, by comparing raw bytes, or by listing the
 * directory. A test sets options and handlers, calls SetZipName, then starts a run with
 * AddFromStream, AddFiles, RemoveEntries or the fixture's AddEntries. Handlers are also the way to
 * look at or disturb a run while it is under way, since the files it has open then are gone from
 * view afterwards. Tests that loop over cases delete the archive or use another name for each
 * case, because a run on an existing archive updates it. Descriptor checks read /proc and so need
 * Linux.
 */
#include "archive/zip_writer.h"

#include <sys/stat.h>
#include <zlib.h>

#include <fstream>
#include <set>

#include "archive/byte_order.h"
#include "archive/dos_time.h"
#include "archive/zip_crypt.h"
#include "archive/zip_errors.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/umask_override.h"

namespace quorvex {
namespace {

using testing::ArchiveTest;
using testing::NamedData;
using testing::ReadFileBytes;

// Packed as a DOS date and time: years since 1980 from bit 25, month from bit 21, day from bit 16
// and hour from bit 11. 21 gives 1980 + 21 = 2001, and the low half stands for 05:00:00. A fixed
// stamp this far back cannot equal the time of an entry written during the test.
constexpr uint32_t kOldTime = (21u << 25) | (3u << 21) | (4u << 16) | (5u << 11);  // 2001-03-04

// Computes the expected checksum with zlib directly, so that the tests do not compare the writer's
// CRC with itself. The length is narrowed to uInt, which is enough for the small strings used
// here.
uint32_t Crc(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Adds two helpers to the shared archive fixture: one builds the archive that most update tests
// start from, the other makes source files in the test directory.
class ZipWriterTest : public ArchiveTest {
 protected:
  // A project file whose three entries carry an old time stamp.
  std::string WriteProject() {
    TZipWriter writer;
    writer.PackLevel = 9;
    writer.SetZipName(PathOf("p.qvx"));
    // Overrides the time in the header before the entry is written. Later runs without this
    // handler stamp the current time, which is how a test tells a rewritten entry from a copied
    // one.
    writer.OnStartZip = [](TZipWriter&, const std::string&, TZipHeaderInfo& header, bool&) {
      header.DosDateTime = kOldTime;
    };
    // The last entry is empty on purpose, so that each update of this archive also copies an entry
    // without contents.
    AddEntries(writer, {{"PrefsList", "Title=Old\r\n"}, {"Icon", "icon"}, {"LinksList", ""}});
    return PathOf("p.qvx");
  }

  void WriteFile(const std::string& name, const std::string& data) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // data is on disk when the helper returns. An existing file is truncated first, which lets a
    // test replace a longer file with a shorter one.
    std::ofstream(PathOf(name), std::ios::binary) << data;
  }
};

TEST_F(ZipWriterTest, ReplacingFromMemoryKeepsTheOrderAndLeavesNoTemporaryFile) {
  const std::string path = WriteProject();
  TZipWriter writer;
  writer.PackLevel = 9;
  writer.SetZipName(path);
  MemoryStream prefs(std::string_view("Title=New\r\n"));
  int updates = 0;
  // Action 0 reports an entry that is replaced, and the index is its place in the archive:
  // PrefsList is the first entry, hence 0. The counter proves that the handler ran, as the
  // expectations inside it would pass unnoticed if it never did.
  writer.OnUpdate = [&](TZipWriter&, int action, int index) {
    EXPECT_EQ(action, 0);
    EXPECT_EQ(index, 0);
    ++updates;
  };
  ASSERT_EQ(writer.AddFromStream(&prefs, "PrefsList"), 1);
  EXPECT_EQ(updates, 1);

  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"PrefsList", "Icon", "LinksList"}));
  EXPECT_NE(reader.Entry(0).DosDateTime, kOldTime) << "the replaced entry has a new time";
  EXPECT_EQ(reader.Entry(1).DosDateTime, kOldTime) << "copied entries keep theirs";
  EXPECT_EQ(Extract(reader, "PrefsList").second, "Title=New\r\n");
  EXPECT_EQ(Extract(reader, "Icon").second, "icon");
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
}

// Descriptors of this process that hold a file that has been deleted or never
// had a name.
std::vector<std::string> DeletedFilesHeldOpen() {
  std::vector<std::string> held;
  // Linux shows each open descriptor as a link to its file and appends " (deleted)" to the target
  // once the file has no name. The listing holds a descriptor of its own, but that one refers to a
  // living directory and does not match.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error code, a descriptor that can no longer be read yields an empty path instead of
    // an exception, and the test below passes over it.
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (!error && target.ends_with(" (deleted)")) held.push_back(target);
  }
  return held;
}

// Takes a snapshot from OnEndZip, when the new archive is written but not yet in place, and
// compares it with the state after the run. A new archive gets NewArchivePermissions less the
// umask: 0666 without 027 is 0640. An existing one keeps its own mode: 0604 would become 0600 if
// the umask were applied, so the two rules cannot be confused.
TEST_F(ZipWriterTest, TheArchiveAppearsOnlyWhenCompleteAndKeepsItsPermissions) {
  struct Case {
    const char* what;
    bool existing;
    mode_t mode;  // of the archive afterwards
  };
  const Case cases[] = {
      {"a new archive", false, 0640},
      {"an existing archive", true, 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.existing ? WriteProject() : PathOf("p.qvx");
    if (c.existing) {
      // The mode is set with chmod, which ignores the umask, and before the umask changes, so the
      // archive starts out with exactly 0604.
      ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    }
    const std::vector<uint8_t> before = c.existing ? ReadFileBytes(path) : std::vector<uint8_t>{};
    const testing::UmaskOverride umask(027);
    TZipWriter writer;
    writer.NewArchivePermissions = 0666;
    writer.SetZipName(path);
    std::vector<std::string> seen;
    std::vector<uint8_t> seen_bytes;
    std::vector<std::string> held;
    // The handler only records, and the checks follow after the run, when the unnamed file can no
    // longer be observed. A new archive has no old file to read at this point, so seen_bytes stays
    // empty and equals the empty "before".
    writer.OnEndZip = [&](TZipWriter&, const std::string&, int64_t, int64_t, int64_t) {
      seen = FilesInDir();
      if (c.existing) seen_bytes = ReadFileBytes(path);
      held = DeletedFilesHeldOpen();
    };
    MemoryStream stream(std::string_view("y"));
    ASSERT_EQ(writer.AddFromStream(&stream, "Extra"), 1);

    EXPECT_EQ(seen, c.existing ? std::vector<std::string>{"p.qvx"} : std::vector<std::string>{})
        << "the file being written has no name";
    EXPECT_EQ(seen_bytes, before) << "the old archive stays as it was while the new one is written";
    // Exactly one descriptor may match: the archive being written. A second one would mean that a
    // run holds another nameless file.
    ASSERT_EQ(held.size(), 1u);
    // The location matters because a file can only be given a name within its own file system. A
    // file made in a general temporary directory might lie on another one.
    EXPECT_TRUE(held[0].starts_with(dir_.Path().string() + "/")) << held[0] << " is beside it";
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with the set-id and
    // sticky bits, so an unexpected special bit fails too.
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
    TZipReader reader;
    reader.SetZipName(path);
    EXPECT_EQ(Extract(reader, "Extra").second, "y");
    std::filesystem::remove(path);
  }
}

// Putting a finished file in place under the link's own name would replace the link by a plain
// file and leave the target old. The test therefore checks the link, its text, the target's
// contents and both directories.
TEST_F(ZipWriterTest, UpdatingThroughALinkRewritesTheLinksTarget) {
  const std::string target = WriteProject();
  std::filesystem::create_directory(dir_ / "links");
  const std::filesystem::path link = dir_ / "links/saved.qvx";
  // A relative target is resolved from the directory that holds the link, so "../p.qvx" leads from
  // links/ back to the project. Code that resolved it from the working directory would miss the
  // file.
  std::filesystem::create_symlink("../p.qvx", link);
  TZipWriter writer;
  writer.SetZipName(link.string());
  MemoryStream stream(std::string_view("through the link"));
  ASSERT_EQ(writer.AddFromStream(&stream, "Extra"), 1);

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "../p.qvx");
  TZipReader reader;
  reader.SetZipName(target);
  EXPECT_EQ(StoredNames(reader),
            (std::vector<std::string>{"PrefsList", "Icon", "LinksList", "Extra"}));
  EXPECT_EQ(Extract(reader, "Extra").second, "through the link");
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"links", "p.qvx"}));
  // Counts the entries of links/; the single one allowed is the link.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "links"), {}), 1)
      << "no temporary file beside the link";
}

// Deleting a file that is still open removes only its name, and the descriptor goes on reading the
// old contents. The second run must let go of that descriptor, or reads through the same writer
// would still see the first archive.
TEST_F(ZipWriterTest, NewArchiveDropsTheFileKeptOpenFromADeletedOne) {
  WriteFile("page.htm", "old page");
  TZipWriter writer;
  writer.KeepZipOpen = true;
  writer.SetZipName(PathOf("k.web"));
  writer.FilesList = {PathOf("page.htm")};
  ASSERT_EQ(writer.AddFiles(), 1);
  // Leaves a descriptor on the first archive, because KeepZipOpen is set. Without this call there
  // might be nothing stale for the second run to drop.
  writer.OpenArchive();  // kept open
  std::filesystem::remove(PathOf("k.web"));
  WriteFile("other.htm", "a new archive's page");
  writer.FilesList = {PathOf("other.htm")};
  ASSERT_EQ(writer.AddFiles(), 1);

  EXPECT_TRUE(DeletedFilesHeldOpen().empty());
  // Reads through the writer itself rather than a new reader, since it is the writer's kept file
  // that is in question.
  EXPECT_EQ(Extract(writer, "other.htm"), std::make_pair(1, std::string("a new archive's page")));
  // A count of 0 shows that the second run started an empty archive and did not carry over entries
  // from the deleted one.
  EXPECT_EQ(Extract(writer, "page.htm").first, 0);
}

// A descriptor without close-on-exec would pass to a program started in the middle of a run and
// keep the file open there. The set is sampled during both adding and extracting, when the files
// involved are open, and must equal the one taken before anything was opened.
TEST_F(ZipWriterTest, ProgramsStartedDuringARunInheritNoDescriptor) {
  const std::set<int> before = testing::InheritedDescriptors();
  WriteFile("page.htm", std::string(100000, 'p'));
  std::vector<std::set<int>> seen;
  const auto look = [&](TZipReader&, int) { seen.push_back(testing::InheritedDescriptors()); };
  const std::string path = WriteProject();
  TZipWriter writer;
  writer.Password = "pw";
  writer.SetZipName(path);
  writer.OnFilePercentDone = look;  // the source, the old archive and the new one are open
  writer.FilesList = {PathOf("page.htm")};
  ASSERT_EQ(writer.AddFiles(), 1);
  TZipReader reader;
  reader.SetZipName(path);
  reader.SetDestDir(PathOf("out"));
  reader.Password = "pw";
  reader.OnFilePercentDone = look;  // the archive and the extracted file are open
  reader.FilesList = {"*"};
  // Four is the project's three entries plus page.htm. Only page.htm is encrypted; the password
  // does not hinder the plain entries.
  ASSERT_EQ(reader.ExtractFiles(), 4);
  // Without this check the loop below would pass when no progress event came at all.
  ASSERT_FALSE(seen.empty());
  for (const std::set<int>& during : seen) EXPECT_EQ(during, before);
}

TEST_F(ZipWriterTest, EmptyStreamGivesACompleteEmptyEntry) {
  const std::time_t before = std::time(nullptr);
  const std::string path = WriteArchive("e.qvx", {{"LinksList", ""}});
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  const TZipHeaderInfo& entry = reader.Entry(0);
  EXPECT_EQ(entry.UncompressedSize, 0);
  EXPECT_EQ(entry.Crc32, 0u);
  EXPECT_EQ(entry.CompressionMethod, 8);
  EXPECT_GT(entry.CompressedSize, 0) << "a deflate stream of nothing still has bytes";
  // DOS times count in steps of two seconds, so the stored time can lie slightly before the moment
  // the test began. The allowance of 2 covers the rounding.
  EXPECT_GE(reader.EntryDateTime(0), before - 2);
  EXPECT_EQ(Extract(reader, "LinksList"), std::make_pair(1, std::string()));
}

// Level 0 stores (method 0) and the others deflate (method 8). Two flag bits record the effort: 4
// for levels 1 and 2, 0 for 3 and 6, 2 for 8 and 9. The cases sit on both sides of each change,
// apart from the one between 6 and 8.
TEST_F(ZipWriterTest, LevelDecidesMethodAndFlags) {
  struct Case {
    int level;
    uint16_t method;
    uint16_t flags;
  };
  const Case cases[] = {{0, 0, 0}, {1, 8, 4}, {2, 8, 4}, {3, 8, 0},
                        {6, 8, 0}, {8, 8, 2}, {9, 8, 2}};
  const std::string data(5000, 'a');
  for (const Case& c : cases) {
    const std::string path =
        WriteArchive("l" + std::to_string(c.level) + ".qvx", {{"PrefsList", data}}, c.level);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    const TZipHeaderInfo& entry = reader.Entry(0);
    EXPECT_EQ(entry.CompressionMethod, c.method) << "level " << c.level;
    EXPECT_EQ(entry.GeneralFlags, c.flags) << "level " << c.level;
    EXPECT_EQ(entry.VersionNeeded, 20);
    EXPECT_EQ(entry.VersionMadeBy, 20);
    // 0x20 is the DOS archive attribute, given to an entry that comes from a stream and has no
    // file attributes to take over.
    EXPECT_EQ(entry.ExternalAttributes, 0x20u);
    // The text mark is expected only for deflated entries: at level 0 the same letters are
    // recorded with 0.
    EXPECT_EQ(entry.InternalAttributes, c.level == 0 ? 0 : 1) << "text data";
    EXPECT_EQ(entry.Crc32, Crc(data));
    EXPECT_EQ(Extract(reader, "PrefsList").second, data);
  }
}

TEST_F(ZipWriterTest, BinaryDataIsMarkedBinary) {
  std::string data;
  // 37 is odd, so its multiples run through all 256 byte values before repeating. The data thus
  // holds zero and control bytes, 16 of each value, and cannot pass for text.
  for (int i = 0; i < 4096; ++i) data += static_cast<char>(i * 37);
  const std::string path = WriteArchive("b.qvx", {{"Icon", data}});
  TZipReader reader;
  reader.SetZipName(path);
  reader.OpenArchive();
  EXPECT_EQ(reader.Entry(0).InternalAttributes, 0);
}

// Entries are stored without their directory and names compare without regard to case, so both
// files claim the name page.htm. The first in the list wins, and the second is reported with
// reason 1 under its full path.
TEST_F(ZipWriterTest, DuplicateStoredNameInOneRunKeepsTheFirst) {
  std::filesystem::create_directories(dir_ / "a");
  std::filesystem::create_directories(dir_ / "b");
  WriteFile("a/page.htm", "first");
  WriteFile("b/PAGE.HTM", "second");
  TZipWriter writer;
  writer.SetZipName(PathOf("d.zip"));
  writer.FilesList = {PathOf("a/page.htm"), PathOf("b/PAGE.HTM")};
  std::vector<std::pair<int, std::string>> skipped;
  writer.OnSkippingFile = [&](TZipReader&, int reason, const std::string& name, int index, bool&) {
    EXPECT_EQ(index, -1);
    skipped.emplace_back(reason, name);
  };
  EXPECT_EQ(writer.AddFiles(), 1);
  EXPECT_EQ(skipped, (std::vector<std::pair<int, std::string>>{{1, PathOf("b/PAGE.HTM")}}));
  TZipReader reader;
  reader.SetZipName(PathOf("d.zip"));
  EXPECT_EQ(Extract(reader, "page.htm").second, "first");
}

// Comparing whole files covers more than names: order, times, headers and compressed data must all
// survive a rewrite that removes nothing. The run also empties FilesList, so a caller has to fill
// it again before the next one.
TEST_F(ZipWriterTest, RemovingWhatIsNotThereRewritesTheSameBytes) {
  const std::string path = WriteProject();
  const auto before = ReadFileBytes(path);
  TZipWriter writer;
  writer.SetZipName(path);
  writer.FilesList = {"def.avi"};
  writer.RemoveEntries();
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_TRUE(writer.FilesList.empty());
}

TEST_F(ZipWriterTest, RemovalMatchesNamesAndPatterns) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> left;
  };
  // Each row lists what to remove and what must remain. Matching ignores case, as "*.gif" also
  // takes img\b.GIF, and a star runs across the backslash. A name without wildcards must equal the
  // whole stored name, so "a.gif" removes nothing. "p?.htm" takes p1.htm but leaves p<1>.htm,
  // where three characters stand in place of one.
  const Case cases[] = {
      {{"def.avi"}, {"PrefsList", "img\\a.gif", "img\\b.GIF", "deflic", "p<1>.htm", "p1.htm"}},
      {{"DEF.AVI", "deflic"}, {"PrefsList", "img\\a.gif", "img\\b.GIF", "p<1>.htm", "p1.htm"}},
      {{"*.gif"}, {"PrefsList", "def.avi", "deflic", "p<1>.htm", "p1.htm"}},
      {{"img\\a*"}, {"PrefsList", "def.avi", "img\\b.GIF", "deflic", "p<1>.htm", "p1.htm"}},
      {{"a.gif"},
       {"PrefsList", "def.avi", "img\\a.gif", "img\\b.GIF", "deflic", "p<1>.htm", "p1.htm"}},
      // A name that an entry has is that entry, wildcard characters and all.
      {{"P<1>.htm"}, {"PrefsList", "def.avi", "img\\a.gif", "img\\b.GIF", "deflic", "p1.htm"}},
      {{"p?.htm"}, {"PrefsList", "def.avi", "img\\a.gif", "img\\b.GIF", "deflic", "p<1>.htm"}},
  };
  for (const Case& c : cases) {
    const std::string path = WriteArchive("r.qvx", {{"PrefsList", "p"},
                                                    {"def.avi", "avi"},
                                                    {"img\\a.gif", "a"},
                                                    {"img\\b.GIF", "b"},
                                                    {"deflic", "lic"},
                                                    {"p<1>.htm", "literal"},
                                                    {"p1.htm", "one"}});
    TZipWriter writer;
    writer.SetZipName(path);
    writer.FilesList = c.names;
    writer.RemoveEntries();
    TZipReader reader;
    reader.SetZipName(path);
    EXPECT_EQ(StoredNames(reader), c.left) << c.names.front();
    // Otherwise the next case would add to what this one left behind.
    std::filesystem::remove(path);
  }
}

TEST_F(ZipWriterTest, DeleteEventMayKeepAnEntry) {
  const std::string path = WriteProject();
  TZipWriter writer;
  writer.SetZipName(path);
  writer.FilesList = {"*"};
  writer.OnDeleteEntry = [](TZipWriter&, const std::string& name, bool& skip) {
    // Assigns skip in both directions: PrefsList gets false and is removed, Icon gets true and
    // stays.
    skip = name == "Icon";
  };
  writer.RemoveEntries();
  // Keeping an entry also uses up the name that matched it, so the pattern
  // removes nothing after "Icon".
  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"Icon", "LinksList"}));
}

TEST_F(ZipWriterTest, RemovingTheLastEntryLeavesOnlyTheEndRecord) {
  const std::string path = WriteArchive("one.qvx", {{"def.avi", "avi"}});
  TZipWriter writer;
  writer.SetZipName(path);
  writer.FilesList = {"def.avi"};
  writer.RemoveEntries();
  const auto bytes = ReadFileBytes(path);
  // 22 bytes is the size of an end record without a comment, so no entry data and no directory
  // record can be left before it.
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(GetU32(bytes.data()), ProjectSignatures.end);
}

// The request comes from the first progress event, in the middle of replacing Icon. The old
// archive must keep its bytes, and the partly written one must leave no file behind.
TEST_F(ZipWriterTest, CancelDuringAnUpdateLeavesTheArchiveUnchanged) {
  const std::string path = WriteProject();
  const auto before = ReadFileBytes(path);
  TZipWriter writer;
  writer.SetZipName(path);
  writer.OnFilePercentDone = [](TZipReader& sender, int) { sender.RequestCancel(); };
  std::string big(300 * 1024, 'z');
  MemoryStream stream(big);
  try {
    writer.AddFromStream(&stream, "Icon");
    // FAIL returns from the test instead of throwing, so the handler below cannot catch it. The
    // try block is used in place of EXPECT_THROW to check the message as well.
    FAIL() << "the run was not cancelled";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User Aborted Operation");
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
}

TEST_F(ZipWriterTest, StopFromStartInfoCancelsTheRun) {
  const std::string path = WriteProject();
  const auto before = ReadFileBytes(path);
  TZipWriter writer;
  writer.SetZipName(path);
  // Stopping here ends the run before the entry is written, and with another message than a cancel
  // during progress. The file count is 1 because one stream is being added.
  writer.OnStartZipInfo = [](TZipWriter&, int files, int64_t, const TEndCentral&, bool& stop) {
    EXPECT_EQ(files, 1);
    stop = true;
  };
  MemoryStream stream(std::string_view("x"));
  try {
    writer.AddFromStream(&stream, "New");
    FAIL() << "the run was not stopped";
  } catch (const EUserCanceled& e) {
    EXPECT_STREQ(e.what(), "User canceled Zip operation");
  }
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"});
}

// A name of nothing but spaces counts as blank. Both calls return 0 instead of throwing, and the
// archive is not touched.
TEST_F(ZipWriterTest, BlankNameOrNoStreamTouchesNothing) {
  const std::string path = WriteProject();
  const auto before = ReadFileBytes(path);
  TZipWriter writer;
  writer.SetZipName(path);
  MemoryStream stream(std::string_view("x"));
  EXPECT_EQ(writer.AddFromStream(&stream, "   "), 0);
  EXPECT_EQ(writer.AddFromStream(nullptr, "PrefsList"), 0);
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(ZipWriterTest, UpdatingAFileThatIsNoArchiveFailsAndKeepsIt) {
  WriteFile("notes.qvx", "these are notes, not an archive");
  const auto before = ReadFileBytes(PathOf("notes.qvx"));
  TZipWriter writer;
  writer.SetZipName(PathOf("notes.qvx"));
  MemoryStream stream(std::string_view("x"));
  // An existing file without a valid archive structure must not be taken for an empty archive, as
  // the run would then overwrite the user's data.
  EXPECT_THROW(writer.AddFromStream(&stream, "PrefsList"), EIncompleteZip);
  EXPECT_EQ(ReadFileBytes(PathOf("notes.qvx")), before);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"notes.qvx"});
}

TEST_F(ZipWriterTest, ShortWriteRaisesNotEnoughRoomNamingTheArchive) {
  // The file stream buffers 128 KiB: below that the failure comes when the
  // buffer is written out, above it from a write that comes back short.
  struct Case {
    const char* what;
    bool update;
    rlim_t limit;
    size_t size;
  };
  // With a 128 KiB buffer, 5000 bytes reach the disk only at the final flush, past the limit of
  // 1000. At a 64 KiB limit the first full buffer is already cut short. At 200 KiB the first
  // buffer fits and a later write fails, after some data has been written.
  const Case cases[] = {
      {"update, failing when the buffer is written out", true, 1000, 5000},
      {"update, failing on a full buffer", true, 64 * 1024, 1024 * 1024},
      {"update, failing past the buffer's size", true, 200 * 1024, 1024 * 1024},
      {"new archive, failing when the buffer is written out", false, 1000, 5000},
      {"new archive, failing past the buffer's size", false, 200 * 1024, 1024 * 1024},
  };
  for (const Case& c : cases) {
    const std::string path = c.update ? WriteProject() : PathOf("p.qvx");
    // The type is only named in decltype, so no file is read when a new archive is made.
    const auto before = c.update ? ReadFileBytes(path) : decltype(ReadFileBytes(path)){};
    TZipWriter writer;
    // Storing keeps the archive at least as large as the data. Deflated, a run of one letter would
    // shrink below the limits and nothing would fail.
    writer.PackLevel = 0;
    writer.SetZipName(path);
    MemoryStream stream(std::string(c.size, 'q'));
    std::string message;
    {
      // The block ends the limit before the checks below. A run that throws nothing leaves the
      // message empty and fails the comparison there.
      testing::FileSizeLimit limit(c.limit);
      try {
        writer.AddFromStream(&stream, "Icon");
      } catch (const ENotEnoughRoom& e) {
        message = e.what();
      } catch (const std::exception& e) {
        // Reports an exception of another type and goes on, so that the remaining cases still run.
        ADD_FAILURE() << c.what << ": " << e.what();
      }
    }
    EXPECT_EQ(message, "Not enough room to write archive " + path + ": File too large") << c.what;
    if (c.update) {
      EXPECT_EQ(ReadFileBytes(path), before) << c.what;
      EXPECT_EQ(FilesInDir(), std::vector<std::string>{"p.qvx"}) << c.what;
    } else {
      EXPECT_TRUE(FilesInDir().empty()) << c.what;
    }
    std::filesystem::remove(path);
  }
}

TEST_F(ZipWriterTest, EncryptedEntryCarriesTheHeaderAndReadsBackWithItsPassword) {
  const std::string data = "<html>members only</html>";
  TZipWriter writer;
  writer.PackLevel = 9;
  writer.Password = "open sesame";
  writer.SetZipName(PathOf("s.qvx"));
  AddEntries(writer, {{"WebPrefs", data}});

  TZipReader reader;
  reader.SetZipName(PathOf("s.qvx"));
  reader.OpenArchive();
  const TZipHeaderInfo entry = reader.Entry(0);
  // 3 is bit 0 for encryption plus the 2 that level 9 sets.
  EXPECT_EQ(entry.GeneralFlags, 3);
  EXPECT_EQ(entry.Crc32, Crc(data));

  // The deflated length is what a plain write of the same data takes.
  const std::string plain = WriteArchive("plain.qvx", {{"WebPrefs", data}});
  TZipReader plain_reader;
  plain_reader.SetZipName(plain);
  plain_reader.OpenArchive();
  // The 12 bytes are the encryption header, which is counted as part of the entry's compressed
  // data.
  EXPECT_EQ(entry.CompressedSize, plain_reader.Entry(0).CompressedSize + 12);

  // The first 12 data bytes decrypt to a header ending in the CRC's bytes.
  const auto bytes = ReadFileBytes(PathOf("s.qvx"));
  std::array<uint8_t, 12> header{};
  // The data starts after the 30 fixed bytes of the local header and the 8 letters of "WebPrefs".
  // A longer name or an extra field would move it.
  std::copy_n(bytes.begin() + 30 + 8, 12, header.begin());
  ZipCipher cipher{std::string_view("open sesame")};
  cipher.Decrypt(header);
  // The last two header bytes are the upper half of the CRC, low byte first: for 0x12345678 they
  // would be 0x34 and 0x12. A reader can use them to notice a wrong password before it inflates
  // anything.
  EXPECT_EQ(header[10], static_cast<uint8_t>(entry.Crc32 >> 16));
  EXPECT_EQ(header[11], static_cast<uint8_t>(entry.Crc32 >> 24));

  reader.Password = "open sesame";
  EXPECT_EQ(Extract(reader, "WebPrefs"), std::make_pair(1, data));
}

// The encryption header holds bytes of the CRC and stands before the data, so the CRC must be
// known before the data is written. A source that changes in between makes it stale. One or two
// changes must lead to a correct entry, while endless changes must end in ESourceChanged and no
// archive.
TEST_F(ZipWriterTest, EncryptedSourceThatChangesWhileWrittenIsWrittenAgainOrFails) {
  // The source is larger than the file stream's read-ahead, so that bytes
  // changed past it while the entry is written are what the writer reads.
  constexpr size_t kSize = 300 * 1024;
  constexpr size_t kChangedAt = 250 * 1024;
  struct Case {
    const char* what;
    int changes;         // how many times the file changes, once per progress event
    std::string change;  // written at kChangedAt
    bool written;
  };
  const Case cases[] = {
      {"changed once", 1, "CHANGED", true},
      {"grown once", 1, std::string(kSize, 'G'), true},
      {"changed twice", 2, "CHANGED", true},
      {"changing all the time", 1000, "CHANGED", false},
  };
  for (const Case& c : cases) {
    std::string contents;
    for (size_t i = 0; i < kSize; ++i) contents += static_cast<char>('a' + i * 7 % 26);
    WriteFile("page.htm", contents);
    TZipWriter writer;
    writer.PackLevel = 9;
    writer.Password = "pw";
    writer.SetZipName(PathOf("c.web"));
    writer.FilesList = {PathOf("page.htm")};
    int changes = 0;
    writer.OnFilePercentDone = [&](TZipReader&, int) {
      // Once the planned number of changes is made the file stays still, and a further attempt can
      // succeed.
      if (changes == c.changes) return;
      ++changes;
      // Opening for both reading and writing keeps the existing contents and overwrites in place.
      // The stream closes when the handler returns, so the writer sees the change when it goes on.
      std::fstream file(PathOf("page.htm"), std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(kChangedAt));
      std::string change = c.change;
      // The last character becomes the number of the change, as in "CHANGE1" and then "CHANGE2".
      // Writing the same text twice would leave the file unchanged the second time.
      change.back() = static_cast<char>('0' + changes % 10);  // differs each time
      file << change;
      // Keeps the expected contents in step with the file. In the growing case only 50 KiB lie
      // beyond kChangedAt; replace takes just those and puts 300 KiB in their place, giving 550
      // KiB as on disk.
      contents.replace(kChangedAt, change.size(), change);
    };
    if (!c.written) {
      try {
        writer.AddFiles();
        ADD_FAILURE() << c.what << ": the run succeeded";
      } catch (const ESourceChanged& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot add " + PathOf("page.htm") +
                      ": it kept changing while it was being written to the archive");
      }
      EXPECT_FALSE(std::filesystem::exists(PathOf("c.web"))) << c.what;
      continue;
    }
    ASSERT_EQ(writer.AddFiles(), 1) << c.what;
    TZipReader reader;
    reader.SetZipName(PathOf("c.web"));
    reader.Password = "pw";
    const auto [count, data] = Extract(reader, "page.htm");
    EXPECT_EQ(count, 1) << c.what;
    // Compares inside EXPECT_TRUE so that a failure does not print several hundred kilobytes.
    EXPECT_TRUE(data == contents) << c.what;
    // Repeated attempts must not add up: the count equals the final size, 550 KiB for the grown
    // file, however often the source was read.
    EXPECT_EQ(writer.DoneBytes(), contents.size()) << c.what << ": bytes read once";
    std::filesystem::remove(PathOf("c.web"));
  }
}

// Name length, data and password are the same for both entries, and so are the CRC bytes in their
// headers. The difference has to come from the rest of the 12 header bytes, without which equal
// contents would be visible as equal bytes.
TEST_F(ZipWriterTest, TwoEncryptionsOfTheSameDataDiffer) {
  TZipWriter writer;
  writer.Password = "pw";
  writer.SetZipName(PathOf("twice.qvx"));
  AddEntries(writer, {{"A", "same data"}, {"B", "same data"}});
  TZipReader reader;
  reader.SetZipName(PathOf("twice.qvx"));
  reader.OpenArchive();
  const auto bytes = ReadFileBytes(PathOf("twice.qvx"));
  const auto data_of = [&](const TZipHeaderInfo& e) {
    // Skips the fixed local header and the name. The range that follows includes the encryption
    // header, because CompressedSize counts it.
    const auto start = bytes.begin() + e.LocalHeaderOffset + 30 + e.FileNameLength;
    return std::vector<uint8_t>(start, start + e.CompressedSize);
  };
  EXPECT_NE(data_of(reader.Entry(0)), data_of(reader.Entry(1)));
}

TEST_F(ZipWriterTest, ReplacingWithAPasswordEncryptsInPlaceAndCopiesKeepTheirs) {
  const std::string path = WriteProject();
  {
    // The first writer leaves LinksList encrypted under "old", so the second run has one plain and
    // one encrypted entry to copy.
    TZipWriter writer;
    writer.Password = "old";
    writer.SetZipName(path);
    AddEntries(writer, {{"LinksList", "links"}});
  }
  TZipWriter writer;
  writer.Password = "new";
  writer.SetZipName(path);
  AddEntries(writer, {{"Icon", "secret icon"}});

  TZipReader reader;
  reader.SetZipName(path);
  EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"PrefsList", "Icon", "LinksList"}));
  EXPECT_FALSE(reader.Entry(0).Encrypted());
  EXPECT_TRUE(reader.Entry(1).Encrypted());
  EXPECT_TRUE(reader.Entry(2).Encrypted());
  reader.Password = "new";
  EXPECT_EQ(Extract(reader, "Icon").second, "secret icon");
  // Entries that are not replaced are copied in their encrypted form. The new password therefore
  // extracts nothing from LinksList, and the old one still works.
  EXPECT_EQ(Extract(reader, "LinksList").first, 0) << "a copy keeps its old password";
  reader.Password = "old";
  EXPECT_EQ(Extract(reader, "LinksList").second, "links");
}

// OnUpdate reports 0 when the entry is replaced and 1 when it is kept. zaReplace takes the file
// even if its time is unchanged, while zaUpdate needs a newer one.
TEST_F(ZipWriterTest, FilesReplaceOrKeepEntriesByAction) {
  struct Case {
    TZipAction action;
    bool rewrite_file;  // a newer file replaces under zaUpdate
    std::string expected;
    int ud_action;
  };
  const Case cases[] = {
      {TZipAction::zaReplace, false, "version 2", 0},
      {TZipAction::zaUpdate, false, "version 1", 1},
      {TZipAction::zaUpdate, true, "version 2", 0},
  };
  for (const Case& c : cases) {
    WriteFile("p.htm", "version 1");
    // An hour's distance keeps the two versions apart after rounding to DOS time, which would hide
    // a difference of a second.
    std::filesystem::last_write_time(
        PathOf("p.htm"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    TZipWriter writer;
    writer.SetZipName(PathOf("site.qvx"));
    writer.FilesList = {PathOf("p.htm")};
    ASSERT_EQ(writer.AddFiles(), 1);
    MemoryStream more(std::string_view("after"));
    // A second entry behind p.htm shows whether a replacement stays in place: appended at the end,
    // it would change the order checked below.
    ASSERT_EQ(writer.AddFromStream(&more, "after.htm"), 1);

    // Same length, so only the time can tell the versions apart.
    const auto old_time = std::filesystem::last_write_time(PathOf("p.htm"));
    WriteFile("p.htm", "version 2");
    // The new contents are on disk in each case, and writing them has moved the file's time.
    // Setting the old time back makes the file look untouched; otherwise it gets the present time.
    std::filesystem::last_write_time(
        PathOf("p.htm"), c.rewrite_file ? std::filesystem::file_time_type::clock::now() : old_time);
    writer.ZipAction = c.action;
    writer.FilesList = {PathOf("p.htm")};
    // -1 is neither action, so it reveals a handler that was not called.
    int ud_action = -1;
    writer.OnUpdate = [&](TZipWriter&, int action, int) { ud_action = action; };
    writer.AddFiles();
    EXPECT_EQ(ud_action, c.ud_action);

    TZipReader reader;
    reader.SetZipName(PathOf("site.qvx"));
    EXPECT_EQ(StoredNames(reader), (std::vector<std::string>{"p.htm", "after.htm"}));
    EXPECT_EQ(Extract(reader, "p.htm").second, c.expected);
    std::filesystem::remove(PathOf("site.qvx"));
  }
}

TEST_F(ZipWriterTest, MissingFileIsReportedAndDropped) {
  TZipWriter writer;
  writer.SetZipName(PathOf("m.zip"));
  writer.FilesList = {PathOf("nowhere.htm")};
  std::vector<std::string> missing;
  writer.OnNoSuchFile = [&](TZipWriter&, const std::string& name) { missing.push_back(name); };
  EXPECT_EQ(writer.AddFiles(), 0);
  EXPECT_EQ(missing, std::vector<std::string>{PathOf("nowhere.htm")});
  TZipReader reader;
  reader.SetZipName(PathOf("m.zip"));
  EXPECT_TRUE(StoredNames(reader).empty()) << "a run with nothing to add still writes an archive";
}

// The pattern matches a.GIF in spite of the case and overrides level 9 for that entry alone. A run
// of one letter would deflate to far less, so a size of 4000 proves that it was stored.
TEST_F(ZipWriterTest, NoCompressListStoresMatchingNames) {
  WriteFile("a.GIF", std::string(4000, 'g'));
  WriteFile("a.htm", std::string(4000, 'h'));
  TZipWriter writer;
  writer.PackLevel = 9;
  writer.NoCompressList = {"*.gif"};
  writer.SetZipName(PathOf("n.zip"));
  writer.FilesList = {PathOf("a.GIF"), PathOf("a.htm")};
  ASSERT_EQ(writer.AddFiles(), 2);
  TZipReader reader;
  reader.SetZipName(PathOf("n.zip"));
  reader.OpenArchive();
  EXPECT_EQ(reader.Entry(0).CompressionMethod, 0);
  EXPECT_EQ(reader.Entry(0).CompressedSize, 4000);
  EXPECT_EQ(reader.Entry(1).CompressionMethod, 8);
}

TEST_F(ZipWriterTest, DisposeDeletesAddedFilesUnlessTheOwnerKeepsThem) {
  WriteFile("keep.htm", "k");
  WriteFile("drop.htm", "d");
  TZipWriter writer;
  writer.Dispose = true;
  writer.OnDisposeFile = [](TZipWriter&, const std::string& name, bool& skip) {
    // The handler gets the path of the source file, not the stored name; true keeps the file on
    // disk. Both files are in the archive either way.
    skip = name.ends_with("keep.htm");
  };
  writer.SetZipName(PathOf("x.zip"));
  writer.FilesList = {PathOf("keep.htm"), PathOf("drop.htm")};
  ASSERT_EQ(writer.AddFiles(), 2);
  EXPECT_TRUE(std::filesystem::exists(PathOf("keep.htm")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("drop.htm")));
}

TEST_F(ZipWriterTest, FileEntriesTakeTheFilesTimeAndAttributes) {
  WriteFile("ro.htm", "read only");
  // Without write permission the entry gets the DOS read-only bit, 0x01, beside the archive bit
  // 0x20, hence 0x21 below. The time can still be set afterwards, since that takes ownership and
  // not write permission.
  ASSERT_EQ(chmod(PathOf("ro.htm").c_str(), 0444), 0);
  const std::time_t when = 1700000000;  // 2023-11-14
  std::filesystem::last_write_time(PathOf("ro.htm"),
                                   std::filesystem::file_time_type::clock::from_sys(
                                       std::chrono::system_clock::from_time_t(when)));
  TZipWriter writer;
  writer.SetZipName(PathOf("t.zip"));
  writer.FilesList = {PathOf("ro.htm")};
  ASSERT_EQ(writer.AddFiles(), 1);
  TZipReader reader;
  reader.SetZipName(PathOf("t.zip"));
  reader.OpenArchive();
  EXPECT_EQ(reader.Entry(0).DosDateTime, DosDateTimeFromTime(when));
  EXPECT_EQ(reader.Entry(0).ExternalAttributes, 0x21u);
}

TEST_F(ZipWriterTest, ProgressReachesOneHundredForEveryEntry) {
  WriteFile("a.bin", std::string(200 * 1024, 'a'));
  WriteFile("b.bin", std::string(100 * 1024, 'b'));
  TZipWriter writer;
  writer.SetZipName(PathOf("g.zip"));
  writer.FilesList = {PathOf("a.bin"), PathOf("b.bin")};
  std::vector<int> file_percent, total_percent;
  writer.OnFilePercentDone = [&](TZipReader&, int p) { file_percent.push_back(p); };
  writer.OnTotalPercentDone = [&](TZipReader&, int p) { total_percent.push_back(p); };
  ASSERT_EQ(writer.AddFiles(), 2);
  // The total is 200 KiB + 100 KiB, and the bytes done must reach it exactly.
  EXPECT_EQ(writer.TotalBytes(), 300u * 1024);
  EXPECT_EQ(writer.DoneBytes(), 300u * 1024);
  ASSERT_FALSE(total_percent.empty());
  // The total may repeat a value but must not fall back when the second file starts.
  EXPECT_TRUE(std::is_sorted(total_percent.begin(), total_percent.end()));
  EXPECT_EQ(total_percent.back(), 100);
  EXPECT_EQ(file_percent.back(), 100);
  // The percentage for a file starts again with each one. Two values of 100 for two files mean
  // that each finished and neither reported it twice.
  EXPECT_EQ(std::count(file_percent.begin(), file_percent.end(), 100), 2);
}

}  // namespace
}  // namespace quorvex
