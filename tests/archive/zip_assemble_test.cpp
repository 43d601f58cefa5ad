// Joining an archive behind a program.
#include <sys/stat.h>

#include <cstdio>

#include "archive/byte_order.h"
#include "archive/end_central.h"
#include "archive/zip_errors.h"
#include "platform/file_system.h"
#include "tests/archive/archive_fixture.h"

namespace quorvex {
namespace {

using testing::ArchiveTest;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class ZipAssembleTest : public ArchiveTest {
 protected:
  // Fills the stub with a fixed pattern (3, 10, 17 and so on, modulo 256), so two calls with one
  // size give the same bytes. The file is always named "viewer", which the directory listings
  // below rely on.
  std::string MakeStub(size_t size) {
    std::vector<uint8_t> stub(size);
    for (size_t i = 0; i < size; ++i) stub[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteFileBytes(dir_ / "viewer", stub);
    return PathOf("viewer");
  }
};

TEST_F(ZipAssembleTest, StubShiftsEveryOffset) {
  const std::string archive =
      WriteArchive("site.web", {{"WebPrefs", "Title=Site"}, {"index.htm", std::string(5000, 'i')}});
  const std::string stub = MakeStub(100000);
  // Read before assembling, to show later that the source archive was not touched.
  const auto source_bytes = ReadFileBytes(archive);

  TZipWriter writer;
  writer.SetZipName(archive);
  writer.OpenArchive();
  writer.AssembleExecutable(stub);
  const std::string output = PathOf("site.EXE");

  const auto bytes = ReadFileBytes(output);
  // Must stop the test on failure, since the comparison below reads 100000 bytes from the output
  // without a check of its own.
  ASSERT_EQ(bytes.size(), source_bytes.size() + 100000);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 100000, ReadFileBytes(stub).begin()));

  TZipReader source;
  source.SetZipName(archive);
  source.OpenArchive();
  TZipReader assembled;
  assembled.SetZipName(output);
  assembled.OpenArchive();
  // Also fatal, because the loop indexes both entries.
  ASSERT_EQ(assembled.EntryCount(), 2);
  for (int i = 0; i < 2; ++i) {
    // Offsets count from the start of the file, so each one grows by the length of the stub. The
    // first entry goes from 0 to 100000.
    EXPECT_EQ(assembled.Entry(i).LocalHeaderOffset, source.Entry(i).LocalHeaderOffset + 100000);
  }
  EXPECT_EQ(assembled.Entry(0).LocalHeaderOffset, 100000);
  EXPECT_EQ(Extract(assembled, "index.htm").second, std::string(5000, 'i'));

  // The source and the writer are as they were.
  EXPECT_EQ(ReadFileBytes(archive), source_bytes);
  // The writer goes on describing the source archive, not the program it has just written.
  EXPECT_EQ(writer.ZipName(), archive);
  EXPECT_EQ(writer.EntryCount(), 2);
  EXPECT_EQ(writer.Entry(0).LocalHeaderOffset, 0);
  EXPECT_NE(StatPath(output)->mode & 0100, 0u) << "the output is a program";
  // The whole listing is compared, so a temporary file left behind would fail here. Upper case
  // sorts first, which puts site.EXE before site.web.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"site.EXE", "site.web", "viewer"}));
}

TEST_F(ZipAssembleTest, EncryptedEntriesStayReadable) {
  TZipWriter writer;
  writer.SetZipName(PathOf("site.web"));
  // The password in force when an entry is added encrypts that entry, so one archive can hold
  // entries under different passwords.
  writer.Password = "site";
  AddEntries(writer, {{"WebPrefs", "prefs"}});
  writer.Password = "page";
  AddEntries(writer, {{"secret.htm", "members"}});
  // Assembling needs no password: the entries are carried over still encrypted, and each opens
  // below with its own.
  writer.Password.clear();
  writer.AssembleExecutable(MakeStub(1234));

  TZipReader reader;
  reader.SetZipName(PathOf("site.EXE"));
  reader.Password = "site";
  EXPECT_EQ(Extract(reader, "WebPrefs").second, "prefs");
  reader.Password = "page";
  EXPECT_EQ(Extract(reader, "secret.htm").second, "members");
}

TEST_F(ZipAssembleTest, EmptyArchiveGivesStubAndEndRecord) {
  // Creates a file of zero bytes for the writer to start from.
  std::FILE* empty = std::fopen(PathOf("empty.web").c_str(), "wb");
  ASSERT_NE(empty, nullptr);
  std::fclose(empty);
  TZipWriter writer;
  writer.SetZipName(PathOf("empty.web"));
  writer.RemoveEntries();  // an archive without entries: one end record
  writer.AssembleExecutable(MakeStub(777));
  const auto bytes = ReadFileBytes(PathOf("empty.EXE"));
  // An end record without a comment is 22 bytes long, so nothing else may follow the stub.
  ASSERT_EQ(bytes.size(), 777u + 22);
  const uint8_t* end = bytes.data() + 777;
  EXPECT_EQ(GetU32(end), ProjectSignatures.end);
  EXPECT_EQ(GetU16(end + 10), 0) << "entries";
  EXPECT_EQ(GetU32(end + 12), 0u) << "directory size";
  // Even an empty directory has a position: it would start right behind the stub, where the end
  // record now stands.
  EXPECT_EQ(GetU32(end + 16), 777u) << "directory offset";
}

TEST_F(ZipAssembleTest, AssemblingTwiceGivesTheSameFile) {
  const std::string archive = WriteArchive("site.web", {{"a", "alpha"}, {"b", "beta"}});
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.AssembleExecutable(MakeStub(4096));
  const auto first = ReadFileBytes(PathOf("site.EXE"));
  // The second run meets the output of the first. It must replace that file, as appending to it or
  // shifting the offsets again would change the bytes.
  writer.AssembleExecutable(MakeStub(4096));
  EXPECT_EQ(ReadFileBytes(PathOf("site.EXE")), first);
}

TEST_F(ZipAssembleTest, OutputNameTakesAnUpperCaseExe) {
  struct Case {
    const char* archive;
    const char* output;
  };
  // Only the last extension is replaced, so site.tar.web keeps its ".tar". A dot in a folder name,
  // as in /w.d/site, does not count as an extension, and a lower-case ".exe" is replaced too.
  const Case cases[] = {
      {"/w/site.web", "/w/site.EXE"}, {"/w/site.exe", "/w/site.EXE"},   {"/w/site", "/w/site.EXE"},
      {"/w.d/site", "/w.d/site.EXE"}, {"site.tar.web", "site.tar.EXE"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExecutableNameFor(c.archive), c.output) << c.archive;
}

TEST_F(ZipAssembleTest, MissingStubWritesNothing) {
  const std::string archive = WriteArchive("site.web", {{"a", "alpha"}});
  TZipWriter writer;
  writer.SetZipName(archive);
  EXPECT_THROW(writer.AssembleExecutable(PathOf("no-viewer")), FileError);
  // The failure must leave no output behind, not even an empty or partial one.
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"site.web"});
}

TEST_F(ZipAssembleTest, NoEventsAndNoCancelChecks) {
  const std::string archive = WriteArchive("site.web", {{"a", std::string(100000, 'a')}});
  TZipWriter writer;
  writer.SetZipName(archive);
  int events = 0;
  writer.OnFilePercentDone = [&](TZipReader&, int) { ++events; };
  writer.OnEndZip = [&](TZipWriter&, const std::string&, int64_t, int64_t, int64_t) { ++events; };
  // Asks for a cancel whenever messages are pumped. If assembling pumped them and obeyed, the
  // output checked at the end would be missing.
  writer.PumpMessages = [&] { writer.RequestCancel(); };
  writer.AssembleExecutable(MakeStub(10));
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(std::filesystem::exists(PathOf("site.EXE")));
}

TEST_F(ZipAssembleTest, UnzipAcceptsTheProgramWithoutWarnings) {
  // unzip knows only the standard signatures, so they must be in force before the archive is
  // written.
  SetArchiveSignatures(StandardSignatures);
  const std::string archive =
      WriteArchive("site.web", {{"index.htm", "<html>hello</html>"}, {"img\\a.gif", "GIF89a"}});
  TZipWriter writer;
  writer.SetZipName(archive);
  writer.AssembleExecutable(MakeStub(50000));
  // popen reads standard output only, so standard error is joined to it to catch the warnings as
  // well.
  const std::string command = "unzip -t '" + PathOf("site.EXE") + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose gives the wait status of the command, which is zero only when unzip ended normally with
  // exit code 0.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  // unzip reports extra bytes when the recorded offsets do not account for the data in front of
  // the archive.
  EXPECT_EQ(output.find("extra bytes"), std::string::npos) << output;
  EXPECT_EQ(output.find("warning"), std::string::npos) << output;
  EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
}

}  // namespace
}  // namespace quorvex
