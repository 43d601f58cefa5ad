// A compile killed outright (SIGKILL, as a power loss would stop it) at
// moments spread over its run leaves no protected page's text on the disk:
// not in the working folder, the output's folder, the temporary folder or the
// project's folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "project/setting_keys.h"
#include "tests/compiler/compile_fixture.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How many compiles are killed.
constexpr int kRuns = 14;
// The site: protected pages and as many plain ones beside them, each large
// enough that writing it takes several blocks.
constexpr int kPages = 32;
constexpr size_t kPageBytes = 128 * 1024;

class CompileKilledTest : public testing::CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    // A marker of this run only, so that nothing else on the disk holds it.
    marker_ = "protected-page-marker-" + std::to_string(std::random_device()());
    for (int i = 0; i < kPages; ++i) {
      const std::string page = "site/members" + std::to_string(i) + ".htm";
      WriteText(page, PageText(marker_));
      Protect(Path(page), "password " + std::to_string(i));
      WriteText("site/public" + std::to_string(i) + ".htm", PageText("public page"));
    }
    // Stored, not deflated: a plain copy of a page anywhere would hold the
    // marker byte for byte.
    zip_.PackLevel = 0;
    model_.PrefsList.SetValue(kOverwrite, "1");
    for (const char* folder : {"out", "tmp", "project"}) fs::create_directories(Path(folder));
    SaveProject(Path("project/p.qvx"));
    model_.ProjectFileName = Path("project/p.qvx");
  }

  static std::string PageText(const std::string& words) {
    std::string text = "<html><body>\n";
    for (int line = 0; text.size() < kPageBytes; ++line) {
      text += "<p>" + words + " " + std::to_string(line) + "</p>\n";
    }
    return text + "</body></html>\n";
  }

  // Starts the compile in a child process whose temporary folder is "tmp".
  pid_t StartCompile() {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      setenv("TMPDIR", Path("tmp").c_str(), 1);
      try {
        _exit(compiler_.CompileBtnClick() ? 0 : 1);
      } catch (...) {
        _exit(2);
      }
    }
    return pid;
  }

  // Every file outside the web directory that holds the marker.
  std::vector<std::string> FilesHoldingTheMarker() const {
    std::vector<std::string> found;
    const fs::path site = Path("site");
    const std::boyer_moore_searcher searcher(marker_.begin(), marker_.end());
    for (auto item = fs::recursive_directory_iterator(dir_.Path());
         item != fs::recursive_directory_iterator(); ++item) {
      if (item->path() == site) {
        item.disable_recursion_pending();
        continue;
      }
      if (!item->is_regular_file()) continue;
      const std::string text = ReadText(item->path().string());
      if (std::search(text.begin(), text.end(), searcher) != text.end()) {
        found.push_back(item->path().string());
      }
    }
    return found;
  }

  // Removes what a killed compile left behind, so that each run starts clean.
  void RemoveLeftovers() const {
    for (const std::string& name : LeftInWorkDir()) fs::remove_all(Path("work/" + name));
    for (const char* folder : {"out", "tmp"}) {
      fs::remove_all(Path(folder));
      fs::create_directories(Path(folder));
    }
  }

  std::string marker_;
};

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_F(CompileKilledTest, NoProtectedPageTextIsLeftOnTheDisk) {
  // A whole compile first: it succeeds, and its length sets the moments.
  const Clock::time_point start = Clock::now();
  const int status = Wait(StartCompile());
  const Clock::duration length = Clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the compile failed: " << status;
  ASSERT_TRUE(fs::exists(Path("out/site")));
  EXPECT_EQ(FilesHoldingTheMarker(), std::vector<std::string>{});

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int killed = 0;
  for (int run = 0; run < kRuns; ++run) {
    RemoveLeftovers();
    // One moment in each of kRuns equal slices of the compile.
    const auto moment =
        std::chrono::duration_cast<Clock::duration>(length * ((run + within(random)) / kRuns));
    SCOPED_TRACE("killed " + std::to_string(std::chrono::duration<double>(moment).count()) +
                 " s into a compile of " +
                 std::to_string(std::chrono::duration<double>(length).count()) + " s");
    const pid_t pid = StartCompile();
    std::this_thread::sleep_until(Clock::now() + moment);
    kill(pid, SIGKILL);
    const int run_status = Wait(pid);
    if (WIFSIGNALED(run_status) && WTERMSIG(run_status) == SIGKILL) ++killed;
    EXPECT_EQ(FilesHoldingTheMarker(), std::vector<std::string>{});
  }
  EXPECT_GE(killed, kRuns / 2) << "most compiles must be killed while they run";
}

}  // namespace
}  // namespace quorvex
