// quorvexc zip against Info-ZIP's zip and unzip, under the standard set.
#include <cstdlib>
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace quorvex {
namespace {

using testing::BinaryData;
using testing::CliTest;
using testing::Quorvexc;
using testing::Result;
using testing::Rows;

// Exchanges archives between quorvexc and other zip tools in both directions: what one side
// writes, the other must list, test and extract to the same bytes. The tools run through Shell
// inside the fixture's temporary directory, so their commands use bare file names, while quorvexc
// gets full paths from PathOf. The quorvexc commands pass --signatures standard, the set these
// tools understand. Where a tool is not installed, the test is skipped and does not fail.
class QuorvexcZipInteropTest : public CliTest {
 protected:
  void SetUp() override {
    // The && makes the check fail if either tool is absent. A skip in SetUp keeps the test body
    // from running.
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) {
      GTEST_SKIP() << "zip and unzip are not installed (tools/bootstrap.sh installs them)";
    }
  }

  // Runs a shell command in the temporary directory; returns its exit status.
  int Shell(const std::string& command) const {
    // system starts a new shell for each call, so the change of directory never carries over and
    // has to be repeated. The quotes allow for spaces in the path.
    const int status = std::system(("cd '" + dir_.Path().string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(QuorvexcZipInteropTest, UnzipReadsWhatAddStreamWrites) {
  const std::string archive = PathOf("out.zip");
  const std::string data = BinaryData(80000);
  // The file ends in a newline but unzip is given plain "sesame", so this also shows that the line
  // end is no part of the password.
  WriteFile("pw", "sesame\n");
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "site/page.html", "--signatures", "standard"},
                     "<p>text</p>")
                .status,
            kExitOk);
  // Level 0 stores the data as it is, so unzip meets an uncompressed entry beside the compressed
  // one.
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "site/img/data.bin", "--signatures", "standard",
                      "--level", "0"},
                     data)
                .status,
            kExitOk);
  // Info-ZIP reads the traditional cipher only.
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "locked.bin", "--signatures", "standard",
                      "--password-file", PathOf("pw"), "--encryption", "zipcrypto"},
                     data)
                .status,
            kExitOk);

  // The password is given for the whole archive; the entries that are not encrypted must still
  // pass with it.
  EXPECT_EQ(Shell("unzip -tq -P sesame out.zip >/dev/null"), 0);
  EXPECT_EQ(Shell("unzip -q -P sesame out.zip -d x"), 0);
  EXPECT_EQ(ReadFile("x/site/page.html"), "<p>text</p>");
  EXPECT_EQ(ReadFile("x/site/img/data.bin"), data);
  EXPECT_EQ(ReadFile("x/locked.bin"), data);
}

TEST_F(QuorvexcZipInteropTest, ListTestAndCatReadWhatZipWrites) {
  std::filesystem::create_directories(PathOf("in/docs/deep"));
  WriteFile("in/a.txt", "alpha\n");
  const std::string data = BinaryData(50000);
  WriteFile("in/docs/deep/b.bin", data);
  // No newline this time: a password file must work with and without one.
  WriteFile("pw", "sesame");
  // Running zip inside "in" stores names without that prefix. With -r it also writes entries for
  // the directories, which the listing below expects.
  ASSERT_EQ(
      Shell("cd in && zip -qr ../made.zip a.txt docs && zip -q -P sesame ../locked.zip a.txt"), 0);

  const Result list = Quorvexc({"zip", "list", PathOf("made.zip"), "--signatures", "standard"});
  ASSERT_EQ(list.status, kExitOk) << list.err;
  std::vector<std::string> names;
  for (const auto& fields : Rows(list.out)) names.push_back(fields[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "docs/", "docs/deep/", "docs/deep/b.bin"}));
  // Row 3 is docs/deep/b.bin, and field 1 is its size before compression, the 50000 bytes written
  // above.
  EXPECT_EQ(Rows(list.out)[3][1], "50000");

  EXPECT_EQ(Quorvexc({"zip", "test", PathOf("made.zip"), "--signatures", "standard"}).status,
            kExitOk);
  EXPECT_TRUE(
      Quorvexc({"zip", "cat", PathOf("made.zip"), "docs/deep/b.bin", "--signatures", "standard"})
          .out == data);
  // No cipher is named for reading; cat has to find it from the entry.
  EXPECT_EQ(Quorvexc({"zip", "cat", PathOf("locked.zip"), "a.txt", "--signatures", "standard",
                      "--password-file", PathOf("pw")})
                .out,
            "alpha\n");
}

TEST_F(QuorvexcZipInteropTest, APasswordEncryptsWithAes256UnlessZipcryptoIsAsked) {
  // SetUp looks for zip and unzip alone. 7z is needed as well because the AES entry is beyond
  // Info-ZIP.
  if (Shell("command -v 7z >/dev/null") != 0) {
    GTEST_SKIP() << "7z is not installed (tools/bootstrap.sh installs it)";
  }
  const std::string archive = PathOf("locked.zip");
  const std::string data = BinaryData(70000);
  WriteFile("pw", "sesame\n");
  for (const auto& [name, cipher] :
       {std::pair{"strong.bin", "aes256"}, {"weak.bin", "zipcrypto"}}) {
    std::vector<std::string> words = {
        "zip",          "add-stream", archive,           name,
        "--signatures", "standard",   "--password-file", PathOf("pw")};
    // strong.bin gets no --encryption, so finding aes256 in the listing proves the default. The
    // conversion to std::string compares the text, where == on two char pointers would compare
    // addresses.
    if (std::string(cipher) == "zipcrypto") words.insert(words.end(), {"--encryption", cipher});
    ASSERT_EQ(Quorvexc(words, data).status, kExitOk) << name;
  }
  const Result list = Quorvexc({"zip", "list", archive, "--signatures", "standard", "--json"});
  // The JSON is searched as plain text, so these checks depend on its having no space after the
  // colon.
  EXPECT_NE(list.out.find("\"name\":\"strong.bin\""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"cipher\":\"aes256\""), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\"cipher\":\"zipcrypto\""), std::string::npos) << list.out;

  EXPECT_EQ(Shell("7z t -psesame locked.zip >/dev/null"), 0);
  // A wrong password has to fail, or the success above would not show that the data is encrypted
  // at all.
  EXPECT_NE(Shell("7z t -pwrong locked.zip >/dev/null 2>&1"), 0);
  EXPECT_EQ(Quorvexc({"zip", "test", archive, "--signatures", "standard", "--password-file",
                      PathOf("pw")})
                .status,
            kExitOk);
  // One command form reads both entries, though they were locked with different ciphers.
  for (const char* name : {"strong.bin", "weak.bin"}) {
    EXPECT_TRUE(Quorvexc({"zip", "cat", archive, name, "--signatures", "standard",
                          "--password-file", PathOf("pw")})
                    .out == data)
        << name;
  }
}

}  // namespace
}  // namespace quorvex
