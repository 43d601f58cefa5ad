// The first-run record that expiry counts from.
#include "viewer/expiry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/environment_override.h"
#include "tests/support/temp_dir.h"

namespace quorvex::viewer {
namespace {

using testing::EnvironmentOverride;
using testing::TempDir;

// Checks where the viewer's state directory lies, how an ID becomes a file name, how a day count
// is parsed and when a site counts as expired, then runs the record itself in temporary
// directories. The parts meet in RecordFirstRun, whose time goes into IsExpired: a time starts the
// count, while an absent one means expired. ReadText shows what is really on disk, so a test can
// compare it with the value returned; a file that cannot be opened reads as an empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ExpiryStoreTest, StateDirectoryFromTheEnvironment) {
  // An absolute XDG_STATE_HOME wins. A relative or empty one is passed over for .local/state under
  // HOME, and with neither variable set there is no directory at all.
  const struct {
    std::optional<std::string> state, home, expected;
  } cases[] = {
      {"/s", "/h", "/s/quorvex-viewer"},
      {std::nullopt, "/h", "/h/.local/state/quorvex-viewer"},
      {"relative", "/h", "/h/.local/state/quorvex-viewer"},
      {"", "/h", "/h/.local/state/quorvex-viewer"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EnvironmentOverride state("XDG_STATE_HOME", c.state);
    EnvironmentOverride home("HOME", c.home);
    EXPECT_EQ(StateDirectory(), c.expected);
  }
}

TEST(ExpiryStoreTest, IdsNameFilesInsideTheDirectoryOnly) {
  EXPECT_EQ(StateFileName("1234567"), "1234567");
  EXPECT_EQ(StateFileName("2147483646"), "2147483646");
  // Anything but a short run of digits becomes an x followed by two hex digits per byte: the bytes
  // of "../x" are 2e, 2e, 2f and 78.
  EXPECT_EQ(StateFileName("../x"), "x2e2e2f78");
  EXPECT_EQ(StateFileName("/etc/passwd").find('/'), std::string::npos);
  EXPECT_EQ(StateFileName(""), "x");
  // Ten digits pass unchanged, but eleven are encoded like any other text.
  EXPECT_EQ(StateFileName("12345678901"), "x3132333435363738393031");
}

TEST(ExpiryStoreTest, DaysAndTheBoundary) {
  // Whole days from 1 to 36500 are accepted, leading zeros included. Signs, spaces and fractions
  // are refused, and so is a number too large for 64 bits.
  const struct {
    const char* text;
    std::optional<int64_t> days;
  } cases[] = {
      {"7", 7},
      {"1", 1},
      {"36500", 36500},
      {"030", 30},
      {"0", std::nullopt},
      {"36501", std::nullopt},
      {"", std::nullopt},
      {"-3", std::nullopt},
      {"+3", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"2.5", std::nullopt},
      {"1e9", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DaysOf(c.text), c.days) << '"' << c.text << '"';
  // A day is 86400 seconds, so a first run at 1000 is still good at 87399 and expired at 87400.
  EXPECT_FALSE(IsExpired(1000, 1, 1000 + 86399));
  EXPECT_TRUE(IsExpired(1000, 1, 1000 + 86400));
  EXPECT_TRUE(IsExpired(std::nullopt, 1000, 0));
  // A clock set back before the first run does not expire the site.
  EXPECT_FALSE(IsExpired(5000, 1, 10));
}

TEST(ExpiryStoreTest, RecordsTheFirstRunAndKeepsIt) {
  TempDir dir;
  // Neither "a" nor the directory below it exists yet, so recording has to create both.
  const std::string directory = (dir.Path() / "a" / "quorvex-viewer").string();
  const FirstRun first = RecordFirstRun(directory, "42", 1'700'000'000);
  EXPECT_EQ(first.time, 1'700'000'000);
  EXPECT_EQ(first.problem, "");
  EXPECT_EQ(ReadText(directory + "/42"), "1700000000\n");
  struct stat status {};
  ASSERT_EQ(::stat(directory.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // A later run gets the stored time back, not the one it passes in; another ID starts its own
  // count.
  EXPECT_EQ(RecordFirstRun(directory, "42", 1'800'000'000).time, 1'700'000'000);
  EXPECT_EQ(ReadText(directory + "/42"), "1700000000\n");
  EXPECT_EQ(RecordFirstRun(directory, "43", 1'800'000'000).time, 1'800'000'000);
}

TEST(ExpiryStoreTest, RecordThatCannotBeReadCountsAsExpiredAndStays) {
  TempDir dir;
  const std::string directory = (dir.Path() / "quorvex-viewer").string();
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a directory in its place",
       [](const std::filesystem::path& path) { std::filesystem::create_directories(path); }},
      {"too long to be a time",
       [](const std::filesystem::path& path) {
         std::ofstream(path) << std::string(100000, '1') << "\n";
       }},
      {"something else",
       [](const std::filesystem::path& path) { std::ofstream(path) << "soon\n"; }},
  };
  for (const auto& c : cases) {
    // One case leaves a directory named 42, so the whole tree is cleared before the next.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    const std::filesystem::path path = std::filesystem::path(directory) / "42";
    c.make(path);
    const auto before = std::filesystem::last_write_time(path);
    const FirstRun first = RecordFirstRun(directory, "42", 1'700'000'000);
    EXPECT_EQ(first.time, std::nullopt) << c.what;
    // The clock stands at the very time passed to RecordFirstRun, so a fresh record would not be
    // expired here.
    EXPECT_TRUE(IsExpired(first.time, 30, 1'700'000'000)) << c.what;
    // Not replaced by a fresh record.
    EXPECT_EQ(std::filesystem::last_write_time(path), before) << c.what;
  }
}

TEST(ExpiryStoreTest, UnwritableDirectoryServesFromNowAndSaysWhy) {
  TempDir dir;
  // A plain file in the middle of the path makes creating the directory fail, even for root, whom
  // permission bits would not stop.
  std::ofstream(dir.Path() / "file") << "x";
  const FirstRun first = RecordFirstRun((dir.Path() / "file" / "sub").string(), "42", 77);
  EXPECT_EQ(first.time, 77);
  EXPECT_NE(first.problem.find("cannot record the first run"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::viewer
