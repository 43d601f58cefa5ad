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

class QuorvexcZipInteropTest : public CliTest {
 protected:
  void SetUp() override {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) {
      GTEST_SKIP() << "zip and unzip are not installed (tools/bootstrap.sh installs them)";
    }
  }

  // Runs a shell command in the temporary directory; returns its exit status.
  int Shell(const std::string& command) const {
    const int status = std::system(("cd '" + dir_.Path().string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(QuorvexcZipInteropTest, UnzipReadsWhatAddStreamWrites) {
  const std::string archive = PathOf("out.zip");
  const std::string data = BinaryData(80000);
  WriteFile("pw", "sesame\n");
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "site/page.html", "--signatures", "standard"},
                     "<p>text</p>")
                .status,
            kExitOk);
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "site/img/data.bin", "--signatures", "standard",
                      "--level", "0"},
                     data)
                .status,
            kExitOk);
  ASSERT_EQ(Quorvexc({"zip", "add-stream", archive, "locked.bin", "--signatures", "standard",
                      "--password-file", PathOf("pw")},
                     data)
                .status,
            kExitOk);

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
  WriteFile("pw", "sesame");
  ASSERT_EQ(
      Shell("cd in && zip -qr ../made.zip a.txt docs && zip -q -P sesame ../locked.zip a.txt"), 0);

  const Result list = Quorvexc({"zip", "list", PathOf("made.zip"), "--signatures", "standard"});
  ASSERT_EQ(list.status, kExitOk) << list.err;
  std::vector<std::string> names;
  for (const auto& fields : Rows(list.out)) names.push_back(fields[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "docs/", "docs/deep/", "docs/deep/b.bin"}));
  EXPECT_EQ(Rows(list.out)[3][1], "50000");

  EXPECT_EQ(Quorvexc({"zip", "test", PathOf("made.zip"), "--signatures", "standard"}).status,
            kExitOk);
  EXPECT_TRUE(
      Quorvexc({"zip", "cat", PathOf("made.zip"), "docs/deep/b.bin", "--signatures", "standard"})
          .out == data);
  EXPECT_EQ(Quorvexc({"zip", "cat", PathOf("locked.zip"), "a.txt", "--signatures", "standard",
                      "--password-file", PathOf("pw")})
                .out,
            "alpha\n");
}

}  // namespace
}  // namespace quorvex
