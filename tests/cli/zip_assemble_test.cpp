// quorvexc zip assemble: an archive joined behind a program.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::BinaryData;
using testing::CliTest;
using testing::Quorvexc;
using testing::ReadFileBytes;
using testing::Result;

// A program that prints a line and stops before the archive's bytes.
constexpr const char* kStubScript = "#!/bin/sh\necho hello from the stub\nexit 0\n";

// Joins archives behind a small shell script with zip assemble, then checks the result both as an
// archive and as a program. The tests build an archive through the command line or the fixture,
// assemble it, and read the output back with quorvexc, the shell or unzip. The output takes the
// archive's path with the extension .EXE, so the tests derive its name from the archive's. An
// archive has to be read under the signature set it was written with, which is why --signatures is
// repeated through a chain of commands.
class QuorvexcZipAssembleTest : public CliTest {
 protected:
  // The stub: the script, then binary bytes that a loader would carry.
  std::string WriteStub() const { return WriteFile("stub", kStubScript + BinaryData(3000)); }

  // Runs a shell command; gives its standard output and error, and sets `status`.
  static std::string Shell(const std::string& command, int& status) {
    std::string output;
    // popen passes on standard output alone, so the redirection brings error text into the same
    // string. It is appended to the end and so applies to the last command in the string.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // `status` is not set on this path. Callers start it at -1, so a shell that could not be
    // started does not pass for success.
    if (pipe == nullptr) return output;
    char block[4096];
    // fread returns 0 at the end of the output. The count goes to append because a block may be
    // partly filled and has no terminating NUL.
    for (size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, n);
    const int result = pclose(pipe);
    // pclose gives a wait status, not an exit code: a shell that exits with 3 yields 3 here, and
    // one ended by a signal yields -1.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
  }
};

TEST_F(QuorvexcZipAssembleTest, WritesTheStubThenAnArchiveTheZipCommandsRead) {
  const std::string stub = WriteStub();
  for (const char* set : {"standard", "project", "support"}) {
    SCOPED_TRACE(set);
    // A name per set keeps the outputs apart: "project.zip" becomes "project.EXE".
    const std::string archive = PathOf(std::string(set) + ".zip");
    const std::string data = BinaryData(40000);
    ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "site/index.html", "--signatures", set},
                       "<p>home</p>")
                  .status,
              kExitOk);
    ASSERT_EQ(
        Quorvexc({"zip", "add-stream", archive, "site/data.bin", "--signatures", set}, data).status,
        kExitOk);
    // Taken before assembling, to show later that the input archive is read and not rewritten.
    const std::vector<uint8_t> archive_bytes = ReadFileBytes(archive);

    const Result run = Quorvexc({"zip", "assemble", archive, stub, "--signatures", set});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const std::string output = PathOf(std::string(set) + ".EXE");
    EXPECT_EQ(run.out, output + "\n");
    EXPECT_EQ(run.err, "");

    // The stub must sit unchanged at the very start, where the system looks for the program.
    EXPECT_TRUE(ReadFile(std::string(set) + ".EXE").starts_with(ReadFile("stub")));
    EXPECT_EQ(ReadFileBytes(archive), archive_bytes) << "the archive stays as it was";
    const Result list = Quorvexc({"zip", "list", output, "--signatures", set});
    EXPECT_EQ(list.out, Quorvexc({"zip", "list", archive, "--signatures", set}).out);
    EXPECT_EQ(Quorvexc({"zip", "test", output, "--signatures", set}).status, kExitOk);
    EXPECT_EQ(Quorvexc({"zip", "cat", output, "site/index.html", "--signatures", set}).out,
              "<p>home</p>");
    // Comparing inside EXPECT_TRUE keeps a failure from printing 40000 binary bytes.
    EXPECT_TRUE(Quorvexc({"zip", "cat", output, "site/data.bin", "--signatures", set}).out == data);
  }
}

TEST_F(QuorvexcZipAssembleTest, OutputRunsAsAProgramAndReplacesAnOlderOne) {
  const std::string archive = WriteArchive("site.qvx", {{"index.html", "<p>home</p>"}});
  // Occupies the output path beforehand. If assemble appended to this file, the check for the
  // script at the start would fail.
  WriteFile("site.EXE", "an older output");
  ASSERT_EQ(Quorvexc({"zip", "assemble", archive, WriteStub()}).status, kExitOk);

  EXPECT_TRUE(ReadFile("site.EXE").starts_with(kStubScript));
  struct stat info {};
  ASSERT_EQ(stat(PathOf("site.EXE").c_str(), &info), 0);
  // Without the owner's execute bit the shell could not start the file by its path.
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  int status = -1;
  // Error text is merged into the result, so a complaint from the shell about the bytes behind the
  // script would break this equality too.
  EXPECT_EQ(Shell("'" + PathOf("site.EXE") + "'", status), "hello from the stub\n");
  EXPECT_EQ(status, 0);
}

TEST_F(QuorvexcZipAssembleTest, UnzipTestsTheOutputWithoutWarnings) {
  int status = -1;
  Shell("command -v unzip", status);
  if (status != 0) GTEST_SKIP() << "unzip is not installed (tools/bootstrap.sh installs it)";
  const std::string archive = PathOf("site.zip");
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "site/index.html", "--signatures", "standard"},
                     BinaryData(30000))
                .status,
            kExitOk);
  ASSERT_EQ(Quorvexc({"zip", "assemble", archive, WriteStub(), "--signatures", "standard"}).status,
            kExitOk);

  // unzip reports extra bytes when the archive's offsets do not count the data in front of it, and
  // it exits with 1 for mere warnings. A clean report therefore needs offsets that fit the whole
  // program file, not the bare archive.
  const std::string report = Shell("unzip -t '" + PathOf("site.EXE") + "'", status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
  EXPECT_EQ(report.find("warning"), std::string::npos) << report;
  EXPECT_EQ(report.find("extra bytes"), std::string::npos) << report;
}

TEST_F(QuorvexcZipAssembleTest, FailuresExitWithOneAndOneLine) {
  const std::string archive = WriteArchive("site.qvx", {{"index.html", "x"}});
  const std::string stub = WriteStub();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases cover a missing stub, a missing archive, and an archive read under another set than
  // its own. In the first, the message names the archive and then the stub that could not be
  // opened.
  const Case cases[] = {
      {{"zip", "assemble", archive, PathOf("no-stub")},
       "quorvexc: " + archive + ": Cannot open file " + PathOf("no-stub") +
           ": No such file or directory\n"},
      {{"zip", "assemble", PathOf("none.qvx"), stub},
       "quorvexc: Cannot open " + PathOf("none.qvx") + ": No such file or directory\n"},
      {{"zip", "assemble", archive, stub, "--signatures", "standard"},
       "quorvexc: " + archive + ": Not a valid zip file!\n"},
  };
  for (const Case& c : cases) {
    const Result run = Quorvexc(c.args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // Output names follow the archive, so "site.qvx" would have given site.EXE and "none.qvx"
  // none.EXE. A failed run must leave neither behind.
  EXPECT_FALSE(std::filesystem::exists(PathOf("site.EXE")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("none.EXE")));
}

}  // namespace
}  // namespace quorvex
