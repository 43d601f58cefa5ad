// quorvexc zip test, cat and extract.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <streambuf>

#include "cli/ostream_target.h"
#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::BinaryData;
using testing::CentralHeaderAt;
using testing::CliTest;
using testing::Le32;
using testing::PutLe32;
using testing::Quorvexc;
using testing::ReadFileBytes;
using testing::Result;
using testing::WriteFileBytes;

namespace fs = std::filesystem;

// Reads archives back through the three commands and holds each run to its exit status, output and
// error text. Many tests start from WriteThree, whose entries keep the indexes 0, 1 and 2, then
// patch bytes found through CentralHeaderAt and write the file back before running the command.
// The damage decides what is expected: a bad checksum fails one entry and testing goes on, while
// unreadable data stops it. For cat the question is what reaches the output, and for extract which
// files are on disk afterwards.
const std::string kBinary = BinaryData(70000);  // more than one block of the reader

class QuorvexcZipReadTest : public CliTest {
 protected:
  // Three stored entries; "docs/b.txt" is encrypted with "secret" when
  // `password` says so.
  std::string WriteThree(const std::string& password = "") {
    // Each call adds to the same a.qvx, so the order of these lines fixes the entry indexes that
    // CorruptData and the header patches use.
    WriteArchive("a.qvx", {{"a.txt", "first"}});
    // With an empty password the entry is stored unencrypted.
    WriteArchive("a.qvx", {{"docs/b.txt", "second entry"}}, 0, password);
    return WriteArchive("a.qvx", {{"docs/deep/c.bin", kBinary}}, 9);
  }

  // Changes one byte of entry `index`'s data (stored, not encrypted).
  void CorruptData(const std::string& archive, int index) {
    std::vector<uint8_t> bytes = ReadFileBytes(archive);
    const size_t central = CentralHeaderAt(bytes, index);
    // Offset 42 of the central header holds where the entry's local header starts.
    const size_t local = Le32(bytes, central + 42);
    // The data follows the 30 fixed bytes and the name, whose length is the little-endian pair at
    // offset 26. The extra field's length is not added, so this fits entries that have none.
    const size_t data = local + 30 + (bytes[local + 26] | (bytes[local + 27] << 8));
    // The second byte is changed, so the entry needs at least two. XOR with a nonzero value is
    // sure to alter it: the "i" of "first", 0x69, becomes 0x3c. The size stays the same, which
    // leaves only the CRC to fail.
    bytes[data + 1] ^= 0x55;
    WriteFileBytes(archive, bytes);
  }
};

TEST_F(QuorvexcZipReadTest, TestPassesAGoodArchiveSilently) {
  const std::string archive = WriteThree("secret");
  WriteArchive("a.qvx", {{"empty/", ""}});  // a directory entry has no data to test
  // One entry is encrypted, so a silent pass also needs the right password.
  const Result run =
      Quorvexc({"zip", "test", archive, "--password-file", WriteFile("pw", "secret")});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST_F(QuorvexcZipReadTest, TestListsTheEntryWithACorruptedByte) {
  const std::string archive = WriteThree();
  CorruptData(archive, 1);
  const Result run = Quorvexc({"zip", "test", archive});
  EXPECT_EQ(run.status, kExitFailure);
  // Only the start is compared, since CRC values follow it.
  EXPECT_TRUE(run.out.starts_with("docs/b.txt: bad CRC ")) << run.out;
  // One line means the other two entries were tested and raised no complaint.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_EQ(run.err, "quorvexc: " + archive + ": 1 entry of 3 failed the test\n");
}

TEST_F(QuorvexcZipReadTest, TestShowsTheNameOfAFailingEntryEscaped) {
  // The name holds a screen-clearing sequence and a newline.
  const std::string archive = WriteArchive("a.qvx", {{"a\033[2J\nb.txt", "data"}});
  CorruptData(archive, 0);
  const Result run = Quorvexc({"zip", "test", archive});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_TRUE(run.out.starts_with("a\\x1b[2J\\nb.txt: bad CRC ")) << run.out;
  // A raw newline in the name would make this two lines.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
}

TEST_F(QuorvexcZipReadTest, TestNamesWhyEncryptedEntriesFail) {
  const std::string archive = WriteThree("secret");
  struct Case {
    std::vector<std::string> password_option;
    std::string out;
  };
  // The wrong password differs from the right one only in the case of its last letter, and it must
  // be reported differently from a missing one.
  const Case cases[] = {
      {{}, "docs/b.txt: encrypted, and no password was given\n"},
      {{"--password-file", WriteFile("wrong", "secreT\n")}, "docs/b.txt: wrong password\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"zip", "test", archive};
    args.insert(args.end(), c.password_option.begin(), c.password_option.end());
    const Result run = Quorvexc(args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << "no password is shown";
  }
}

TEST_F(QuorvexcZipReadTest, TestNamesAnUnsupportedCompressionMethod) {
  const std::string archive = WriteThree();
  std::vector<uint8_t> bytes = ReadFileBytes(archive);
  // Offset 10 of the central header is the low byte of the compression method; its high byte stays
  // 0. The local header is left alone, so the directory's value is the one that counts.
  bytes[CentralHeaderAt(bytes, 0) + 10] = 12;
  WriteFileBytes(archive, bytes);

  const Result run = Quorvexc({"zip", "test", archive});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.out, "a.txt: unsupported compression method 12\n");
}

// A failure here leaves no sound place to go on from, unlike a bad CRC, so entries behind it stay
// untested and the message has to say so. In the first case the damaged entry has moved to the end
// and nothing is left behind it.
TEST_F(QuorvexcZipReadTest, TestStopsAtAnEntryThatCannotBeReadAndSaysWhatItDidNotTest) {
  struct Case {
    const char* damage;
    int entry;
    size_t field;  // in the central header
    uint32_t value;
    std::string out;
    std::string err;
  };
  // Field 42 is the local header's offset, here set to 16,777,215 in a file far smaller. Field 20
  // is the compressed size: 5 is less than the 12 bytes an encryption header takes.
  const Case cases[] = {
      // The reader orders entries by their offset: this one moves last.
      {"local header past the end", 0, 42, 0xFFFFFF, "a.txt: Premature end of file reached\n",
       ": 1 entry of 3 failed the test\n"},
      {"encrypted data shorter than its header", 1, 20, 5,
       "docs/b.txt: Premature end of file reached\n",
       ": 1 entry of 3 failed the test; it stopped at docs/b.txt and did not test the 1 "
       "entry after it\n"},
  };
  for (const Case& c : cases) {
    const std::string archive = WriteThree("secret");
    std::vector<uint8_t> bytes = ReadFileBytes(archive);
    PutLe32(bytes, CentralHeaderAt(bytes, c.entry) + c.field, c.value);
    WriteFileBytes(archive, bytes);

    const Result run =
        Quorvexc({"zip", "test", archive, "--password-file", WriteFile("pw", "secret")});
    SCOPED_TRACE(c.damage);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "quorvexc: " + archive + c.err);
    // WriteArchive adds to an existing file, so the damaged archive has to go before the next case
    // builds its own.
    fs::remove(archive);
  }
}

TEST_F(QuorvexcZipReadTest, CatWritesTheEntryOrFailsWithOneLine) {
  const std::string archive = WriteThree("secret");
  // The CR and LF must not become part of the password, and the file below shows that a missing
  // line end is accepted too.
  const std::string right = WriteFile("right", "secret\r\n");
  const std::string wrong = WriteFile("wrong", "Secret");
  // The arguments follow "zip cat ARCHIVE", and err is the part after the archive's path.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  // Names match without regard to case, but as whole paths: b.txt does not find docs/b.txt, while
  // the star in *.txt also spans the slash. A password file counts by its first line alone, so a
  // blank one is an error even with a password on the second.
  const Case cases[] = {
      {{"docs/deep/c.bin"}, kExitOk, kBinary, ""},
      {{"DOCS/Deep/C.BIN"}, kExitOk, kBinary, ""},
      {{"a.txt", "--password-file", wrong}, kExitOk, "first", ""},  // not encrypted
      {{"docs/b.txt", "--password-file", right}, kExitOk, "second entry", ""},
      {{"docs/b.txt", "--password-file", wrong},
       kExitFailure,
       "",
       ": docs/b.txt: wrong password\n"},
      {{"docs/b.txt"}, kExitFailure, "", ": docs/b.txt: encrypted, and no password was given\n"},
      {{"b.txt"}, kExitFailure, "", ": No file entry matches b.txt\n"},
      {{"*.txt"}, kExitOk, "first", ""},  // the encrypted one fails, the count is 1
      {{"docs/b.txt", "--password-file", PathOf("none")},
       kExitFailure,
       "",
       ": Cannot open " + PathOf("none") + ": No such file or directory\n"},
      {{"docs/b.txt", "--password-file", WriteFile("blank", "\nsecret\n")},
       kExitFailure,
       "",
       ": No password in the first line of " + PathOf("blank") + "\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"zip", "cat", archive};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result run = Quorvexc(args);
    SCOPED_TRACE(c.args.front());
    EXPECT_EQ(run.status, c.status);
    // Compared as a condition so that a mismatch prints a size and not 70,000 bytes of binary
    // data.
    EXPECT_TRUE(run.out == c.out) << run.out.size() << " bytes";
    // An empty err stands for no error output at all, not for a bare prefix.
    EXPECT_EQ(run.err, c.err.empty() ? "" : "quorvexc: " + archive + c.err);
  }
}

TEST_F(QuorvexcZipReadTest, CatWritesNothingForAnEntryWithABadCrc) {
  const std::string archive = WriteThree();
  CorruptData(archive, 0);
  const Result run = Quorvexc({"zip", "cat", archive, "a.txt"});
  EXPECT_EQ(run.status, kExitFailure);
  // The CRC can be judged only after the entry's last byte, so empty output means nothing was
  // passed on before the check.
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("quorvexc: " + archive + ": a.txt: bad CRC ")) << run.err;
}

// Keeps what is written to it and the size of the largest single write.
class WriteRecorder : public std::streambuf {
 public:
  std::string data;
  std::streamsize largest = 0;

 protected:
  // Block writes to the stream arrive here, each counted as one write.
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    data.append(bytes, static_cast<size_t>(count));
    largest = std::max(largest, count);
    return count;
  }
  // The class sets up no buffer, so single characters come here. They go through xsputn to be
  // recorded as well, and the result must differ from eof or the stream would turn bad.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
    return traits_type::not_eof(c);
  }
};

TEST_F(QuorvexcZipReadTest, CatPassesALargeEntryOnInBlocks) {
  // 3 << 20 is 3,145,728 bytes.
  const std::string data = BinaryData(3 << 20);
  const std::string archive = WriteArchive("big.qvx", {{"big.bin", data}}, 1);
  WriteRecorder recorder;
  std::ostream out(&recorder);
  std::istringstream in;
  std::ostringstream err;
  // RunQuorvexc is called directly because the recorder has to be the output stream; a collected
  // string would hide the sizes of the writes.
  EXPECT_EQ(RunQuorvexc({"zip", "cat", archive, "big.bin"}, in, out, err,
                        testing::GuiProgramFiles(testing::kNoGuiProgram)),
            kExitOk)
      << err.str();
  // Together with the size limit below this shows that the blocks are complete and in order.
  EXPECT_TRUE(recorder.data == data) << recorder.data.size() << " bytes";
  EXPECT_LE(recorder.largest, static_cast<std::streamsize>(OstreamTarget::kBlockBytes))
      << "the entry is not held whole";
}

TEST_F(QuorvexcZipReadTest, ExtractThatFailsWithinAnEntryRemovesItsPartialFile) {
  // The entry's stated sizes reach past the end of the file: the reader
  // writes what there is, then fails.
  const std::string archive = WriteArchive("a.qvx", {{"ok.txt", "fine"}, {"big.bin", kBinary}});
  std::vector<uint8_t> bytes = ReadFileBytes(archive);
  const size_t central = CentralHeaderAt(bytes, 1);
  // Offsets 20 and 24 are the compressed and uncompressed sizes. Both grow by 1,048,576, so for
  // this stored entry they stay equal at 1,118,576 and the mismatch shows only when the file runs
  // out.
  for (const size_t field : {20, 24}) {
    PutLe32(bytes, central + field, Le32(bytes, central + field) + (1 << 20));
  }
  WriteFileBytes(archive, bytes);
  const std::string dest = PathOf("out");

  const Result run = Quorvexc({"zip", "extract", archive, dest});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err, "quorvexc: " + archive + ": Cannot extract big.bin to " + dest +
                         "/big.bin: Premature end of file reached; the partial file was removed\n");
  EXPECT_FALSE(fs::exists(dest + "/big.bin"));
  // The file finished before the failure stays.
  EXPECT_EQ(ReadFile("out/ok.txt"), "fine");
}

TEST_F(QuorvexcZipReadTest, ExtractRecreatesDirectoriesAndSelectsByPattern) {
  const std::string archive = WriteThree();
  struct Case {
    std::vector<std::string> patterns;
    std::vector<std::string> files;
  };
  // No pattern selects everything, several patterns add up, and case is ignored. A star reaches
  // into subdirectories, while a question mark takes one character.
  const Case cases[] = {
      {{}, {"a.txt", "docs/b.txt", "docs/deep/c.bin"}},
      {{"docs/*"}, {"docs/b.txt", "docs/deep/c.bin"}},
      {{"A.TXT", "*.bin"}, {"a.txt", "docs/deep/c.bin"}},
      {{"docs/?.txt"}, {"docs/b.txt"}},
  };
  int run_number = 0;
  for (const Case& c : cases) {
    // Each case gets its own directory, so files from an earlier one cannot be counted.
    const std::string dest = PathOf("out" + std::to_string(++run_number));
    // The slash at the end of the destination must make no difference.
    std::vector<std::string> args = {"zip", "extract", archive, dest + "/"};
    args.insert(args.end(), c.patterns.begin(), c.patterns.end());
    const Result run = Quorvexc(args);
    EXPECT_EQ(run.status, kExitOk) << run.err;

    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dest)) {
      // Directories are left out and paths are taken relative to the destination, to match the
      // form of the expected lists.
      if (item.is_regular_file()) files.push_back(fs::relative(item.path(), dest).string());
    }
    // Directory iteration has no fixed order; the expected lists are written sorted.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files) << run_number;
  }
  // out1 belongs to the first case, which extracted everything.
  EXPECT_EQ(ReadFile("out1/docs/deep/c.bin"), kBinary);
  EXPECT_EQ(ReadFile("out1/a.txt"), "first");
}

TEST_F(QuorvexcZipReadTest, ExtractOverwritesExistingFiles) {
  const std::string archive = WriteThree();
  fs::create_directories(PathOf("out/docs"));
  // The old text has 29 bytes and the entry 12, so a file not cut to length would keep 17 old
  // bytes at its end.
  WriteFile("out/docs/b.txt", "old and longer than the entry");

  EXPECT_EQ(Quorvexc({"zip", "extract", archive, PathOf("out"), "docs/b.txt"}).status, kExitOk);
  EXPECT_EQ(ReadFile("out/docs/b.txt"), "second entry");
}

// Fails for now: TZipReader::ExtractEntry asks ExtractionTarget for the file
// name "." of a directory entry, which ExtractionTarget refuses, so the
// directory is never made.
TEST_F(QuorvexcZipReadTest, ExtractRecreatesEmptyDirectoryEntries) {
  const std::string archive = WriteArchive("a.qvx", {{"site/empty/", ""}, {"site/a.txt", "a"}});

  EXPECT_EQ(Quorvexc({"zip", "extract", archive, PathOf("out")}).status, kExitOk);
  EXPECT_TRUE(fs::is_directory(PathOf("out/site/empty")));
}

TEST_F(QuorvexcZipReadTest, ExtractFailsForEntriesItCannotWrite) {
  // The first entry would land beside the destination directory; the second shows that extraction
  // goes on after the refusal.
  const std::string archive = WriteArchive("a.qvx", {{"../escape.txt", "x"}, {"ok.txt", "y"}});
  const std::string dest = PathOf("out");

  const Result run = Quorvexc({"zip", "extract", archive, dest});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err,
            "quorvexc: " + archive + ": Not extracted: ../escape.txt: cannot create its file\n");
  EXPECT_FALSE(fs::exists(PathOf("escape.txt")));
  EXPECT_EQ(ReadFile("out/ok.txt"), "y");
}

TEST_F(QuorvexcZipReadTest, ExtractFailsWhenNoEntryMatches) {
  const std::string archive = WriteThree("secret");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Two different failures: patterns that match nothing, which are all repeated in the message,
  // and an entry that matches but cannot be decrypted.
  const Case cases[] = {
      {{"nothing", "neither/*"}, ": No entry matches nothing neither/*\n"},
      {{"docs/b.txt"}, ": Not extracted: docs/b.txt: encrypted, and no password was given\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"zip", "extract", archive, PathOf("out")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result run = Quorvexc(args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, "quorvexc: " + archive + c.err);
  }
}

}  // namespace
}  // namespace quorvex
