/*
 * Checks that a buffered FileStream behaves like the plain file beneath it, at sizes around that
 * of its buffer. Two views are kept apart: Position, Size and Read include bytes still in the
 * buffer, while SizeOnDisk and ReadFileBytes see only what has reached the file. The script tests
 * run the same operations on a MemoryStream and compare after each one. The rest covers the open
 * modes, the error texts, and a file size limit under which the stream must either return a short
 * count or throw, and must not lose accepted bytes without an error.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "tests/support/case_name.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::CaseName;

// The boundary cases are given in terms of this, so they stay on the boundary if the buffer size
// changes. The small fixed sizes, up to the 5000 bytes of the no-room tests, have to fit in one
// buffer.
constexpr size_t kBuffer = FileStream::kBufferSize;

// Bytes that do not repeat with any short period, so that a piece read from
// the wrong offset never matches by chance.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed;
  for (auto& byte : bytes) {
    // A linear congruential step, wrapping modulo 2^32. The bytes depend on the seed alone, so
    // Pattern(10) is the start of Pattern(100) and a failure repeats exactly.
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, the lowest every two steps, so the byte is
    // taken from bits 16 to 23.
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

// Asks the file system and not the stream, so buffered bytes are not counted. A failed stat gives
// -1, which differs from the 0 of an empty file.
int64_t SizeOnDisk(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return -1;
  return status.st_size;
}

// --- Round trips in pieces that do and do not match the buffer -------------

struct PieceCase {
  const char* name;
  // Neither piece may be zero: the write loop would never advance, and the read loop would end at
  // once.
  size_t write_piece;
  size_t read_piece;
};

class FileStreamPiecesTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(FileStreamPiecesTest, ReadsBackWhatWasWrittenInPieces) {
  const PieceCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "data";
  // Three full buffers and a remainder, so the data ends in the middle of a buffer.
  const std::vector<uint8_t> data = Pattern(3 * kBuffer + 1001);

  FileStream stream(path, FileStream::Mode::kCreate);
  for (size_t done = 0; done < data.size();) {
    // The last piece is cut to what is left: with pieces of kBuffer, three full ones are followed
    // by one of 1001 bytes.
    const size_t n = std::min(c.write_piece, data.size() - done);
    ASSERT_EQ(stream.Write(data.data() + done, n), n);
    done += n;
    ASSERT_EQ(stream.Position(), static_cast<int64_t>(done));
  }
  EXPECT_EQ(stream.Size(), static_cast<int64_t>(data.size()));

  stream.Seek(0);
  std::vector<uint8_t> back;
  std::vector<uint8_t> piece(c.read_piece);
  // A count of zero marks the end and stops the loop. Only the n bytes just read are kept, because
  // the rest of the piece still holds older data.
  while (const size_t n = stream.Read(piece.data(), piece.size())) {
    back.insert(back.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(n));
  }
  EXPECT_TRUE(back == data) << "read back " << back.size() << " bytes";
  // The file is read again by its path below, so every byte has to have left the buffer first.
  stream.Close();
  EXPECT_TRUE(ReadFileBytes(path) == data);
}

// Whole does everything in one call each way, as 4 * kBuffer is more than the data holds. The
// sizes kBuffer and kBuffer + 1 lie on the two sides of the point where a piece no longer fits in
// the buffer.
INSTANTIATE_TEST_SUITE_P(Pieces, FileStreamPiecesTest,
                         ::testing::Values(PieceCase{"Bytes", 1, 1},
                                           PieceCase{"OddAndPage", 31, 4097},
                                           PieceCase{"PageAndOdd", 4097, 31},
                                           PieceCase{"BufferPlusOneAndByte", kBuffer + 1, 1},
                                           PieceCase{"ByteAndBufferPlusOne", 1, kBuffer + 1},
                                           PieceCase{"ExactBuffer", kBuffer, kBuffer},
                                           PieceCase{"Whole", 4 * kBuffer, 4 * kBuffer}),
                         CaseName());

// --- Mixed reads, writes and seeks, checked against a memory stream ---------

struct Op {
  enum Kind { kRead, kWrite, kSeek } kind;
  int64_t value;  // byte count, or the position of a seek
};

struct ScriptCase {
  const char* name;
  size_t initial_size;  // bytes of the file before the script runs
  std::vector<Op> ops;
};

class FileStreamScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FileStreamScriptTest, BehavesLikeAMemoryStream) {
  const ScriptCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> initial = Pattern(c.initial_size);
  WriteFileBytes(path, initial);

  // Starts from the same bytes as the file, so a later difference comes from the operations.
  MemoryStream model(initial);
  FileStream stream(path, FileStream::Mode::kReadWrite);
  // Goes up with each write, so every write has its own bytes, and they also differ from the
  // initial contents made with seed 1. A write that lands in the wrong place or is lost then
  // shows.
  uint32_t seed = 100;
  for (size_t i = 0; i < c.ops.size(); ++i) {
    const Op& op = c.ops[i];
    SCOPED_TRACE("operation " + std::to_string(i));
    // For a seek the value is a position, and the count goes unused.
    const size_t count = static_cast<size_t>(op.value);
    switch (op.kind) {
      case Op::kRead: {
        std::vector<uint8_t> expected(count), actual(count);
        // Both vectors shrink to what was really read, since a read near the end may be short.
        // Comparing the sizes first shows a wrong count as two numbers.
        expected.resize(model.Read(expected.data(), count));
        actual.resize(stream.Read(actual.data(), count));
        ASSERT_EQ(actual.size(), expected.size());
        ASSERT_TRUE(actual == expected);
        break;
      }
      case Op::kWrite: {
        const std::vector<uint8_t> data = Pattern(count, seed++);
        model.Write(data.data(), count);
        ASSERT_EQ(stream.Write(data.data(), count), count);
        break;
      }
      case Op::kSeek:
        model.Seek(op.value);
        stream.Seek(op.value);
        break;
    }
    // Checked after every operation, so a failure points to the step that went wrong and not to a
    // later one that happens to reveal it.
    ASSERT_EQ(stream.Position(), model.Position());
    ASSERT_EQ(stream.Size(), model.Size());
  }
  stream.Close();
  EXPECT_TRUE(ReadFileBytes(path) == model.Bytes());
}

// Signed like Op::value, so that expressions such as kB - 2 need no cast.
constexpr int64_t kB = static_cast<int64_t>(kBuffer);

// OverwriteInsideReadAhead changes bytes 50 to 52 after they were read, and the read of 20 from 40
// must show the new ones. WriteAcrossBufferBoundary puts two bytes before kB and three after it.
// SeekPastEndThenWriteLeavesZeros has 10 bytes at first: reading at 1000 gives nothing, and
// writing there leaves bytes 10 to 999 zero. RewriteWhilePending ends with 105 bytes, so its read
// of 200 comes back short.
INSTANTIATE_TEST_SUITE_P(Scripts, FileStreamScriptTest,
                         ::testing::Values(ScriptCase{"OverwriteInsideReadAhead",
                                                      300000,
                                                      {{Op::kRead, 100},
                                                       {Op::kSeek, 50},
                                                       {Op::kWrite, 3},
                                                       {Op::kSeek, 40},
                                                       {Op::kRead, 20},
                                                       {Op::kRead, 200000},
                                                       {Op::kWrite, 10},
                                                       {Op::kSeek, 0},
                                                       {Op::kRead, 300100}}},
                                           ScriptCase{"AlternateWithoutSeeking",
                                                      1000,
                                                      {{Op::kWrite, 10},
                                                       {Op::kRead, 20},
                                                       {Op::kWrite, 5},
                                                       {Op::kRead, 5},
                                                       {Op::kWrite, 2000},
                                                       {Op::kRead, 1}}},
                                           ScriptCase{"WriteAcrossBufferBoundary",
                                                      200000,
                                                      {{Op::kSeek, kB - 2},
                                                       {Op::kWrite, 5},
                                                       {Op::kSeek, kB - 4},
                                                       {Op::kRead, 10},
                                                       {Op::kWrite, kB + 1},
                                                       {Op::kRead, 100},
                                                       {Op::kSeek, 0},
                                                       {Op::kRead, 3 * kB}}},
                                           ScriptCase{"SeekAroundInsideReadAhead",
                                                      1000,
                                                      {{Op::kRead, 500},
                                                       {Op::kSeek, 100},
                                                       {Op::kRead, 50},
                                                       {Op::kSeek, 900},
                                                       {Op::kRead, 200},
                                                       {Op::kSeek, 0},
                                                       {Op::kRead, 1}}},
                                           ScriptCase{"LargeReadsAfterReadAhead",
                                                      500000,
                                                      {{Op::kRead, 1},
                                                       {Op::kRead, 400000},
                                                       {Op::kSeek, 3},
                                                       {Op::kRead, kB},
                                                       {Op::kWrite, 1},
                                                       {Op::kRead, kB + 1},
                                                       {Op::kRead, kB}}},
                                           ScriptCase{"SeekPastEndThenWriteLeavesZeros",
                                                      10,
                                                      {{Op::kSeek, 1000},
                                                       {Op::kRead, 5},
                                                       {Op::kWrite, 7},
                                                       {Op::kSeek, 3 * kB},
                                                       {Op::kWrite, 1},
                                                       {Op::kSeek, 0},
                                                       {Op::kRead, 4 * kB}}},
                                           ScriptCase{"RewriteWhilePending",
                                                      0,
                                                      {{Op::kWrite, 100},
                                                       {Op::kSeek, 10},
                                                       {Op::kWrite, 20},
                                                       {Op::kSeek, 100},
                                                       {Op::kWrite, 5},
                                                       {Op::kSeek, 0},
                                                       {Op::kRead, 200}}}),
                         CaseName());

// --- Pending writes ---------------------------------------------------------

TEST(FileStreamTest, PositionAndSizeCountPendingWrites) {
  TempDir dir;
  const std::string path = dir / "data";
  FileStream stream(path, FileStream::Mode::kCreate);
  const std::vector<uint8_t> data = Pattern(30);

  stream.Write(data.data(), 10);
  EXPECT_EQ(SizeOnDisk(path), 0) << "the bytes should still be in the buffer";
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Size(), 10);

  // Seek writes the ten pending bytes out, and the next twenty start at 3. The file then ends at
  // 10 and the buffer at 23, and Size is the larger of the two.
  stream.Seek(3);
  stream.Write(data.data(), 20);  // pending bytes end past the file
  EXPECT_EQ(stream.Position(), 23);
  EXPECT_EQ(stream.Size(), 23);

  // Now the file ends at 23 and the pending byte at 2. Taking the end of the pending bytes alone
  // would give a size of 2.
  stream.Seek(1);
  stream.Write(data.data(), 1);  // the file ends past the pending bytes
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(stream.Size(), 23);
}

TEST(FileStreamTest, FlushSyncAndTheDestructorWritePendingBytes) {
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> data = Pattern(100);
  {
    FileStream stream(path, FileStream::Mode::kCreate);
    stream.Write(data.data(), 10);
    stream.Flush();
    EXPECT_EQ(SizeOnDisk(path), 10);
    stream.Write(data.data() + 10, 10);
    stream.Sync();
    EXPECT_EQ(SizeOnDisk(path), 20);
    // Left pending for the destructor at the end of this block. Without its write the file would
    // stop at 20 bytes.
    stream.Write(data.data() + 20, 80);
  }
  EXPECT_TRUE(ReadFileBytes(path) == data);
}

TEST(FileStreamTest, CloseTwiceIsFine) {
  TempDir dir;
  const std::string path = dir / "data";
  FileStream stream(path, FileStream::Mode::kCreate);
  stream.Write("abc", 3);
  stream.Close();
  EXPECT_EQ(stream.Descriptor(), -1);
  // The first Close gave up the descriptor. Closing the same number again could hit another file
  // that has been given it since.
  EXPECT_NO_THROW(stream.Close());
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST(FileStreamTest, TruncateEndsTheFileAtThePositionAfterPendingBytes) {
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> data = Pattern(1000);
  FileStream stream(path, FileStream::Mode::kCreate);
  stream.Write(data.data(), data.size());
  stream.Seek(400);
  stream.Write("0123456789", 10);  // pending in the buffer
  // The cut is at the current position, 410, and not at the 400 the seek went to. The ten pending
  // bytes must survive it, and the old bytes from 410 on must not.
  stream.Truncate();
  EXPECT_EQ(stream.Size(), 410);
  // Reading back stops at the new end.
  stream.Seek(0);
  std::vector<uint8_t> back(2000);
  // 2000 bytes are asked for, so neither the old length of 1000 nor anything buffered earlier may
  // show.
  EXPECT_EQ(stream.Read(back.data(), back.size()), 410u);
  stream.Close();
  std::vector<uint8_t> expected(data.begin(), data.begin() + 400);
  for (char digit : std::string("0123456789")) expected.push_back(static_cast<uint8_t>(digit));
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// --- Open modes ---------------------------------------------------------------

TEST(FileStreamTest, CreateTruncatesAnExistingFile) {
  TempDir dir;
  const std::string path = dir / "data";
  WriteFileBytes(path, Pattern(1000));
  FileStream stream(path, FileStream::Mode::kCreate);
  // Opening alone empties the file, before anything is written.
  EXPECT_EQ(stream.Size(), 0);
  stream.Write("xy", 2);
  stream.Close();
  EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'x', 'y'}));
}

TEST(FileStreamTest, CreateGivesANewFileItsPermissions) {
  TempDir dir;
  const std::string path = dir / "data";
  // The process umask can only take permission bits away, and the usual ones take none from the
  // owner, so 0600 comes through whole.
  FileStream stream(path, FileStream::Mode::kCreate, 0600);
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // st_mode also holds the file type, which the mask removes.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(FileStreamTest, ReadWriteKeepsTheContents) {
  TempDir dir;
  const std::string path = dir / "data";
  std::vector<uint8_t> data = Pattern(1000);
  WriteFileBytes(path, data);
  FileStream stream(path, FileStream::Mode::kReadWrite);
  EXPECT_EQ(stream.Size(), 1000);
  // The position starts at 0 and the write replaces bytes in place, so two bytes change and the
  // length stays 1000.
  stream.Write("xy", 2);
  stream.Close();
  data[0] = 'x';
  data[1] = 'y';
  EXPECT_TRUE(ReadFileBytes(path) == data);
}

TEST(FileStreamTest, WritingAReadOnlyStreamFailsAtFlush) {
  TempDir dir;
  const std::string path = dir / "data";
  WriteFileBytes(path, Pattern(10));
  FileStream stream(path, FileStream::Mode::kRead);
  // This only fills the buffer, so the wrong mode does not show until Flush passes the byte to the
  // system, which refuses it with EBADF.
  stream.Write("x", 1);
  try {
    // The stream is destroyed after this failure, and an exception that left its destructor would
    // end the whole test program.
    stream.Flush();
    FAIL() << "Flush should throw";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + path + ": Bad file descriptor");
  }
}

// --- Errors name the file and the reason --------------------------------------

struct OpenErrorCase {
  const char* name;
  const char* file;  // relative to a fresh directory
  FileStream::Mode mode;
  const char* message;  // after the full path
};

class FileStreamOpenErrorTest : public ::testing::TestWithParam<OpenErrorCase> {};

TEST_P(FileStreamOpenErrorTest, ThrowsWithThePathAndTheReason) {
  const OpenErrorCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / c.file;
  try {
    FileStream stream(path, c.mode);
    FAIL() << "opening should throw";
  } catch (const FileError& error) {
    // The message field comes first, then the path, then the system's text for ENOENT.
    EXPECT_EQ(std::string(error.what()), c.message + path + ": No such file or directory");
  }
}

// Creating makes a missing file, so that mode needs a missing parent directory to fail with the
// same reason.
INSTANTIATE_TEST_SUITE_P(
    Errors, FileStreamOpenErrorTest,
    ::testing::Values(
        OpenErrorCase{"ReadMissing", "missing", FileStream::Mode::kRead, "Cannot open "},
        OpenErrorCase{"ReadWriteMissing", "missing", FileStream::Mode::kReadWrite, "Cannot open "},
        OpenErrorCase{"CreateInMissingDirectory", "missing/data", FileStream::Mode::kCreate,
                      "Cannot create "}),
    CaseName());

TEST(FileStreamTest, ReadingADirectoryThrowsWithThePathAndTheReason) {
  TempDir dir;
  const std::string path = dir.Path();
  // A directory can be opened for reading; it is the read that the system refuses, with EISDIR.
  // The constructor stands outside the try, so an error thrown already here fails the test.
  FileStream stream(path, FileStream::Mode::kRead);
  char byte;
  try {
    stream.Read(&byte, 1);
    FAIL() << "Read should throw";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read " + path + ": Is a directory");
  }
}

// --- No room: a file size limit -----------------------------------------------

using testing::FileSizeLimit;

// Takes the call as a function so that it runs inside the try. Both the text and the code are
// compared, and exceptions of other types pass through and fail the test.
void ExpectFileTooLarge(const std::function<void()>& action, const std::string& path) {
  try {
    action();
    ADD_FAILURE() << "FileError expected";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + path + ": File too large");
    EXPECT_EQ(error.Code(), EFBIG);
  }
}

TEST(FileStreamNoRoomTest, LargeWriteReturnsTheBytesThatFit) {
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> data = Pattern(3 * kBuffer);
  {
    // Declared before the stream and so destroyed after it: the limit still holds while the stream
    // closes.
    FileSizeLimit limit(1000);
    FileStream stream(path, FileStream::Mode::kCreate);
    EXPECT_EQ(stream.NoRoomError(), 0);
    // A write larger than the buffer reports the lack of room through its count and not by
    // throwing. The caller has to compare the count and can then ask NoRoomError for the reason.
    EXPECT_EQ(stream.Write(data.data(), data.size()), 1000u);
    EXPECT_EQ(stream.NoRoomError(), EFBIG) << "the reason of the short write";
    EXPECT_EQ(stream.Position(), 1000);
    EXPECT_NO_THROW(stream.Close()) << "nothing is left pending";
  }
  EXPECT_TRUE(ReadFileBytes(path) == std::vector<uint8_t>(data.begin(), data.begin() + 1000));
}

TEST(FileStreamNoRoomTest, BufferedBytesThatDoNotFitMakeFlushAndCloseThrow) {
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> data = Pattern(5000);
  {
    FileSizeLimit limit(1000);
    FileStream stream(path, FileStream::Mode::kCreate);
    EXPECT_EQ(stream.Write(data.data(), data.size()), data.size()) << "the buffer takes them";
    // The first 1000 bytes go into the file and 4000 stay pending. Flush, Seek and Close each have
    // to write them out first, so each one fails again; an error that has been reported once does
    // not discard the bytes.
    ExpectFileTooLarge([&] { stream.Flush(); }, path);
    ExpectFileTooLarge([&] { stream.Seek(0); }, path);
    // Close throws but still lets go of the file and the pending bytes. Otherwise the second call
    // would fail in the same way.
    ExpectFileTooLarge([&] { stream.Close(); }, path);
    EXPECT_NO_THROW(stream.Close()) << "the stream is closed even so";
  }
  EXPECT_TRUE(ReadFileBytes(path) == std::vector<uint8_t>(data.begin(), data.begin() + 1000));
}

TEST(FileStreamNoRoomTest, PendingBytesReachTheFileOnceThereIsRoom) {
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> data = Pattern(5000);
  // Declared outside the block of the limit, so the stream is still open when the limit ends.
  FileStream stream(path, FileStream::Mode::kCreate);
  stream.Write(data.data(), data.size());
  {
    FileSizeLimit limit(1000);
    ExpectFileTooLarge([&] { stream.Flush(); }, path);
  }
  // The failed Flush already put 1000 bytes into the file, so Close has to go on from there with
  // the other 4000. Writing all 5000 again at that point would repeat the start.
  stream.Close();
  EXPECT_TRUE(ReadFileBytes(path) == data);
}

TEST(FileStreamNoRoomTest, PieceThatFindsTheBufferUnwritableIsShort) {
  TempDir dir;
  const std::string path = dir / "data";
  // One and a half buffers: the first full buffer fits, the second only by half.
  const size_t file_limit = kBuffer + kBuffer / 2;
  const std::vector<uint8_t> data = Pattern(4 * kBuffer);
  {
    FileSizeLimit limit(file_limit);
    FileStream stream(path, FileStream::Mode::kCreate);
    constexpr size_t kPiece = 4097;
    size_t accepted = 0;
    size_t last = kPiece;
    // Ends at the first short write. The second condition keeps the pointer inside the data and
    // also ends the loop if every piece is taken, which the ASSERT below then reports.
    while (last == kPiece && accepted + kPiece <= data.size()) {
      last = stream.Write(data.data() + accepted, kPiece);
      accepted += last;
    }
    ASSERT_LT(last, kPiece) << "no Write came back short";
    // Accepted bytes include those still in the buffer, so the count may go past what the file can
    // hold.
    EXPECT_GE(accepted, file_limit);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(accepted));
    // Accepted bytes that do not fit are still pending, and Close is the last call that can report
    // them.
    ExpectFileTooLarge([&] { stream.Close(); }, path);
  }
  // The bytes up to the limit arrive in order and without a gap, although the failing write
  // stopped in the middle of a buffer.
  EXPECT_TRUE(ReadFileBytes(path) == std::vector<uint8_t>(data.begin(), data.begin() + file_limit));
}

// --- Large files ----------------------------------------------------------------

TEST(FileStreamTest, ReadsSeveralMegabytesExactly) {
  TempDir dir;
  const std::string path = dir / "data";
  const std::vector<uint8_t> data = Pattern(5 * 1024 * 1024 + 3);
  WriteFileBytes(path, data);

  FileStream stream(path, FileStream::Mode::kRead);
  // Ten bytes more than the file has, so that the count returned shows where the end was found.
  std::vector<uint8_t> back(data.size() + 10);
  // One Read has to gather the whole file, however many system reads that takes; only the end of
  // the file may make it short.
  EXPECT_EQ(stream.Read(back.data(), back.size()), data.size());
  back.resize(data.size());
  EXPECT_TRUE(back == data);
  // At the end Read returns 0 and does not throw.
  EXPECT_EQ(stream.Read(back.data(), 1), 0u);
}

}  // namespace
}  // namespace quorvex
