// --password-file: the first line of a file, a pipe or a device.
#include "cli/password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/run_command.h"

namespace quorvex {
namespace {

using testing::CliTest;
using testing::Quoted;
using testing::RunCommand;

// A pipe whose written end is closed once `text` is in it: its read end,
// named "/dev/fd/N", is what the shell's "<(...)" gives.
class FilledPipe {
 public:
  // Nothing reads while the constructor writes, so the text has to fit in the pipe's buffer or the
  // write blocks for good. Closing the written end gives the reader an end of file after the text.
  explicit FilledPipe(const std::string& text) {
    EXPECT_EQ(pipe(fds_.data()), 0);
    EXPECT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fds_[1]);
  }
  // A copy would close the same descriptor a second time.
  FilledPipe(const FilledPipe&) = delete;
  FilledPipe& operator=(const FilledPipe&) = delete;
  ~FilledPipe() { close(fds_[0]); }

  std::string Path() const { return "/dev/fd/" + std::to_string(fds_[0]); }
  // What is left in the pipe after the reader took its part.
  std::string Rest() const {
    std::string rest;
    std::array<char, 256> block{};
    // The loop ends because the written end is closed: an empty pipe then gives 0 instead of
    // blocking.
    for (ssize_t n; (n = read(fds_[0], block.data(), block.size())) > 0;)
      rest.append(block.data(), n);
    return rest;
  }

 private:
  std::array<int, 2> fds_{};
};

class PasswordFileTest : public CliTest {};

TEST_F(PasswordFileTest, ReadsTheFirstLineOfAFileOrAPipe) {
  // The limit counts the password alone: a line of this length still passes with CR LF after it.
  const std::string longest(kMaxPasswordLineBytes, 'p');
  struct Case {
    const char* name;
    std::string text;
    std::string password;
  };
  const Case cases[] = {
      {"a line", "secret\nnext line\n", "secret"},
      {"a line ended by CR LF", "secret\r\nnext line\r\n", "secret"},
      {"no line end", "secret", "secret"},
      {"blanks kept", " sec ret \n", " sec ret "},
      {"the longest line", longest + "\r\n", longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPasswordFile(WriteFile("password", c.text)), c.password);
    const FilledPipe pipe(c.text);
    EXPECT_EQ(ReadPasswordFile(pipe.Path()), c.password);
  }
}

// Bytes taken from a pipe cannot be put back, so the reader has to stop right after the newline.
// Reading in larger blocks would swallow "the data", which another reader of the same pipe may
// need.
TEST_F(PasswordFileTest, APipeKeepsWhatFollowsTheLine) {
  const FilledPipe pipe("secret\nthe data\n");
  EXPECT_EQ(ReadPasswordFile(pipe.Path()), "secret");
  EXPECT_EQ(pipe.Rest(), "the data\n");
}

TEST_F(PasswordFileTest, ReadsANamedPipe) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the pipe has a writer while it is read.
  const int fd = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::string text = "secret\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // The descriptor `fd` still holds the pipe open for writing, so no end of file comes: a reader
  // that waited for more than the newline would hang here.
  EXPECT_EQ(ReadPasswordFile(fifo), "secret");
  close(fd);
}

TEST_F(PasswordFileTest, FailsWithAReasonThatNamesTheFile) {
  const std::string longest(kMaxPasswordLineBytes, 'p');
  // The number is spelled out here while the cases are built from kMaxPasswordLineBytes, so a
  // change of the limit has to be made in this text too.
  const std::string too_long =
      "The first line of PATH is longer than 4096 bytes: it is no password";
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // PATH stands for the file's path
  };
  // An empty first line is an error even when a later line has text: "secret" on the second line
  // is not taken.
  const Case cases[] = {
      {"an empty first line", "\nsecret\n", "No password in the first line of PATH"},
      {"an empty file", "", "No password in the first line of PATH"},
      {"a line one byte too long", longest + "q\n", too_long},
      {"a line one byte too long, CR LF", longest + "q\r\n", too_long},
      {"a long line without an end", std::string(100000, 'p'), too_long},
  };
  // A read that succeeds gives "no error", so it shows up as a mismatch in the comparison.
  auto error_of = [](const std::string& path) {
    try {
      ReadPasswordFile(path);
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // The text has to contain "PATH": without it find() gives npos and replace() throws.
  auto with_path = [](std::string text, const std::string& path) {
    return text.replace(text.find("PATH"), 4, path);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteFile("password", c.text);
    EXPECT_EQ(error_of(file), with_path(c.error, file));
    // Only the case of 100000 bytes is cut, and at 60000 it is still far over the limit, so the
    // same error is due.
    const FilledPipe pipe(c.text.substr(0, 60000));  // what a pipe holds unread
    EXPECT_EQ(error_of(pipe.Path()), with_path(c.error, pipe.Path()));
  }
  EXPECT_EQ(error_of(PathOf("none")),
            "Cannot open " + PathOf("none") + ": No such file or directory");
  std::filesystem::create_directories(PathOf("folder"));
  // A folder can be opened and fails only when it is read, hence "Cannot read" where the missing
  // file gives "Cannot open".
  EXPECT_EQ(error_of(PathOf("folder")), "Cannot read " + PathOf("folder") + ": Is a directory");
  // A device that never ends a line is read no further than a line can be.
  EXPECT_EQ(error_of("/dev/zero"), with_path(too_long, "/dev/zero"));
}

TEST_F(PasswordFileTest, QuorvexcTakesThePasswordFromTheShellsPipes) {
  const std::string archive = PathOf("a.qvx");
  struct Case {
    const char* name;
    std::string command;  // run by bash, after which "zip cat" reads with "good"
  };
  // Both cases go through bash because "<(...)" is not part of plain sh. In the second one the
  // password and the data share one pipe, so it works only if the password's reader leaves the
  // rest for the entry.
  const std::string add = Quoted(QUORVEXC_PATH) + " zip add-stream " + Quoted(archive) + " e.txt";
  const Case cases[] = {
      {"process substitution",
       "printf 'the data' | " + add + " --password-file <(printf 'good\\n')"},
      {"standard input, the data after the line",
       "printf 'good\\nthe data' | " + add + " --password-file /dev/stdin"},
  };
  const std::string good = WriteFile("good", "good\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would find the archive of the first, and its entry could hide a
    // failure.
    std::filesystem::remove(archive);
    const testing::CommandResult added = RunCommand("bash -c " + Quoted(c.command));
    ASSERT_EQ(added.status, kExitOk) << added.output;
    const testing::CommandResult read =
        RunCommand(Quoted(QUORVEXC_PATH) + " zip cat " + Quoted(archive) +
                   " e.txt --password-file " + Quoted(good));
    EXPECT_EQ(read.status, kExitOk) << read.output;
    // Equality shows that the password line did not end up in the entry's data.
    EXPECT_EQ(read.output, "the data");
  }
}

}  // namespace
}  // namespace quorvex
