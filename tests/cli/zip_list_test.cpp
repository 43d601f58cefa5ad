// quorvexc zip list, and the signature sets every zip command reads under.
#include <zlib.h>

#include <cstdio>

#include "tests/cli/cli_fixture.h"
#include "tests/support/terminal_session.h"

namespace quorvex {
namespace {

using testing::BinaryData;
using testing::CentralHeaderAt;
using testing::CliTest;
using testing::kEntryTimeText;
using testing::NamedData;
using testing::PutLe32;
using testing::Quorvexc;
using testing::ReadFileBytes;
using testing::Result;

// Builds small archives, runs quorvexc zip list on them and compares exit status, listing and
// error text. Crc supplies the checksum column from the same bytes the archive was given, so the
// expected lines are worked out independently of the reader. The last part varies what surrounds
// the listing: the signature set an archive is written and read under, a file that does not exist,
// and names with control characters shown on a pipe, in JSON and on a terminal. The signature set
// in force outlives a single call, so a test that changes it also has to set it again.
std::string Crc(std::string_view data) {
  // Eight hex digits and the terminating NUL.
  char text[9];
  // Zero padding keeps the column eight digits wide; no data gives a CRC of 0, hence 00000000 for
  // the empty entry below.
  std::snprintf(
      text, sizeof text, "%08lx",
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return text;
}

class QuorvexcZipListTest : public CliTest {};

TEST_F(QuorvexcZipListTest, PlainListingHasOneLineOfTabbedFieldsPerEntryInDirectoryOrder) {
  const std::string page = "<html>hello</html>\n";
  const std::string logo = BinaryData(300);
  // The names are not in alphabetical order, so a listing that sorted them would fail.
  const std::string archive =
      WriteArchive("a.qvx", {{"site/index.html", page}, {"img/logo.png", logo}, {"a", ""}});

  const Result run = Quorvexc({"zip", "list", archive});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  // Stored entries have equal sizes in both columns: the page is 6 + 5 + 7 + 1 = 19 bytes.
  EXPECT_EQ(run.out, "site/index.html\t19\t19\tstored\t" + Crc(page) + "\t0x0000\t" +
                         kEntryTimeText + "\nimg/logo.png\t300\t300\tstored\t" + Crc(logo) +
                         "\t0x0000\t" + kEntryTimeText + "\na\t0\t0\tstored\t00000000\t0x0000\t" +
                         kEntryTimeText + "\n");
  EXPECT_TRUE(run.err.empty());
}

TEST_F(QuorvexcZipListTest, JsonListingHasTheKeysInOrderAndEscapesNames) {
  // Quotes and the tab must come out escaped, while the two UTF-8 bytes of the accented letter
  // pass through unchanged.
  const std::string name = "say \"hi\"\t\xc3\xa9.txt";
  const std::string data = "0123456789";
  const std::string archive = WriteArchive("a.qvx", {{"d/" + name, data}, {"e", "x"}});
  // Writing to the same archive name again adds to it, so this becomes the third entry, and the
  // only encrypted one.
  WriteArchive("a.qvx", {{"secret", "abc"}}, 0, "pass");

  const Result run = Quorvexc({"zip", "list", archive, "--json"});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  // A local header has 30 fixed bytes, then the name, then the data: 30 + 2 + 15 + 10 puts the
  // second entry at 57, and the third at 57 + 30 + 1 + 1 = 89.
  const std::string second_offset = std::to_string(30 + 2 + name.size() + data.size());
  const std::string third_offset = std::to_string(std::stoi(second_offset) + 30 + 1 + 1);
  // The encrypted entry's csize is 15 because 12 bytes of encryption header precede its 3 bytes of
  // data.
  EXPECT_EQ(run.out,
            "[\n"
            "  {\"name\":\"d/say \\\"hi\\\"\\t\xc3\xa9.txt\",\"size\":10,\"csize\":10,\"method\":0,"
            "\"crc\":\"" +
                Crc(data) + "\",\"flags\":0,\"encrypted\":false,\"cipher\":\"none\",\"time\":\"" +
                kEntryTimeText +
                "\",\"offset\":0},\n"
                "  {\"name\":\"e\",\"size\":1,\"csize\":1,\"method\":0,\"crc\":\"" +
                Crc("x") + "\",\"flags\":0,\"encrypted\":false,\"cipher\":\"none\",\"time\":\"" +
                kEntryTimeText + "\",\"offset\":" + second_offset +
                "},\n"
                "  {\"name\":\"secret\",\"size\":3,\"csize\":15,\"method\":0,\"crc\":\"" +
                Crc("abc") +
                "\",\"flags\":1,\"encrypted\":true,\"cipher\":\"zipcrypto\",\"time\":\"" +
                kEntryTimeText + "\",\"offset\":" + third_offset +
                "}\n"
                "]\n");
}

TEST_F(QuorvexcZipListTest, EmptyArchiveListsNothing) {
  const std::string archive = WriteArchive("a.qvx", {{"only", "x"}});
  // Removing the sole entry leaves a file that still opens as an archive; without this step
  // succeeding the listings below would prove nothing.
  ASSERT_EQ(Quorvexc({"zip", "remove", archive, "only"}).status, kExitOk);

  EXPECT_EQ(Quorvexc({"zip", "list", archive}).out, "");
  EXPECT_EQ(Quorvexc({"zip", "list", archive, "--json"}).out, "[]\n");
}

TEST_F(QuorvexcZipListTest, TimeThatNamesNoRealDayShowsItsFields) {
  const std::string archive = WriteArchive("a.qvx", {{"a", "x"}});
  std::vector<uint8_t> bytes = ReadFileBytes(archive);
  // DOS time packs years since 1980, month, day, hour, minute and two-second units: 44 is 2024,
  // and 58 seconds are stored as 29.
  const uint32_t february_30 =
      (44u << 25) | (2u << 21) | (30u << 16) | (23u << 11) | (59u << 5) | (58u / 2);
  // Offset 12 of a central header holds the time and, in the next two bytes, the date. The local
  // header keeps its old time, so the listing must come from the directory.
  PutLe32(bytes, CentralHeaderAt(bytes, 0) + 12, february_30);
  testing::WriteFileBytes(archive, bytes);

  EXPECT_EQ(Quorvexc({"zip", "list", archive}).out,
            "a\t1\t1\tstored\t" + Crc("x") + "\t0x0000\t2024-02-30 23:59:58\n");
}

TEST_F(QuorvexcZipListTest, ArchiveIsReadOnlyUnderTheSetItWasWrittenUnder) {
  struct Set {
    const char* name;
    SignatureSet signatures;
  };
  const Set sets[] = {{"standard", StandardSignatures},
                      {"project", ProjectSignatures},
                      {"support", SupportSignatures}};
  // All nine pairs of writing and reading set are tried; only the three equal pairs may succeed.
  for (const Set& written : sets) {
    const std::string archive =
        WriteArchive(std::string(written.name) + ".zip", {{"a", "x"}}, 0, "", written.signatures);
    for (const Set& read : sets) {
      const Result run = Quorvexc({"zip", "list", archive, "--signatures", read.name});
      SCOPED_TRACE(std::string(written.name) + " read as " + read.name);
      // Comparing addresses works because both loops take references into the same array; a copy
      // in either loop would make each pair look different.
      if (&read == &written) {
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_TRUE(run.out.starts_with("a\t1\t")) << run.out;
      } else {
        EXPECT_EQ(run.status, kExitFailure);
        EXPECT_EQ(run.err, "quorvexc: " + archive + ": Not a valid zip file!\n");
        EXPECT_TRUE(run.out.empty());
      }
    }
  }
}

TEST_F(QuorvexcZipListTest, ProjectSetIsTheDefault) {
  const std::string project = WriteArchive("p.qvx", {{"a", "x"}});
  // The same content under another set shows that the default is a definite choice and not a
  // search through the sets.
  const std::string standard = WriteArchive("s.zip", {{"a", "x"}}, 0, "", StandardSignatures);

  EXPECT_EQ(Quorvexc({"zip", "list", project}).status, kExitOk);
  EXPECT_EQ(Quorvexc({"zip", "list", standard}).status, kExitFailure);
}

TEST_F(QuorvexcZipListTest, CommandLeavesTheSignatureSetInForceAsItWas) {
  // Support is neither the command's default nor the set named in its option, so either one left
  // behind would show. The archive is missing, which makes this the failing path.
  SetArchiveSignatures(SupportSignatures);
  Quorvexc({"zip", "list", PathOf("missing.zip"), "--signatures", "standard"});
  EXPECT_EQ(ArchiveSignatures(), SupportSignatures);
  // Later tests in this process must not start under the support set.
  SetArchiveSignatures(StandardSignatures);
}

TEST_F(QuorvexcZipListTest, MissingArchiveFailsWithTheSystemsReason) {
  const Result run = Quorvexc({"zip", "list", PathOf("missing.qvx")});
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err,
            "quorvexc: Cannot open " + PathOf("missing.qvx") + ": No such file or directory\n");

  // The name carries a terminal title sequence; the error line must show its ESC and BEL as text.
  const Result named = Quorvexc({"zip", "list", PathOf("\033]0;pwned\a.qvx")});
  EXPECT_EQ(named.status, kExitFailure);
  EXPECT_EQ(named.err, "quorvexc: Cannot open " + PathOf("\\x1b]0;pwned\\x07.qvx") +
                           ": No such file or directory\n");
}

// A name's control characters and bytes that are no UTF-8 show escaped where
// the listing is on a terminal; a script reading it from a pipe gets the
// names as they are, and JSON escapes them by its own rules.
TEST_F(QuorvexcZipListTest, NamesWithControlCharactersAreEscapedOnATerminalOnly) {
  const std::string name = "a\033[2Jb\tc\xff.txt";
  const std::string archive = WriteArchive("a.qvx", {{name, "x"}});
  // Stops before the flags and the time, which do not matter here.
  const std::string fields = "\t1\t1\tstored\t" + Crc("x") + "\t";

  const Result piped = Quorvexc({"zip", "list", archive});
  EXPECT_EQ(piped.status, kExitOk) << piped.err;
  EXPECT_TRUE(piped.out.starts_with(name + fields)) << piped.out;
  const Result json = Quorvexc({"zip", "list", archive, "--json"});
  EXPECT_NE(json.out.find("{\"name\":\"a\\u001b[2Jb\\tc\xff.txt\","), std::string::npos)
      << json.out;

  testing::TerminalSession terminal(QUORVEXC_PATH, {"zip", "list", archive}, "");
  // The marker never occurs in the listing, so reading goes on until the output ends.
  const std::string shown = terminal.ReadUntil("no end of the output");
  EXPECT_EQ(terminal.ExitStatus(), kExitOk) << shown;
  EXPECT_TRUE(shown.starts_with("a\\x1b[2Jb\\tc\\xff.txt" + fields)) << shown;
  // No raw ESC may reach the terminal anywhere, not just in the name column.
  EXPECT_EQ(shown.find('\033'), std::string::npos) << shown;
}

}  // namespace
}  // namespace quorvex
