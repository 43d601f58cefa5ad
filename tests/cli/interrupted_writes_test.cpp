// The real quorvexc stopped by a signal at random moments while it writes an
// archive or saves a project: afterwards the file is the old one or the new
// one, whole, and nothing else is left in its folder (nor, but for SIGKILL, a
// working directory of the command).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/project_fixture.h"

namespace quorvex {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// How many times each command is stopped.
constexpr int kRuns = 20;

// Every entry of an archive, in order, with its data.
using Contents = std::vector<std::pair<std::string, std::string>>;

// Runs the program as built with `args` in the background, its output
// dropped.
pid_t Start(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(QUORVEXC_PATH)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(QUORVEXC_PATH, argv.data());
    _exit(127);
  }
  return pid;
}

// The wait status of the process `pid`.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class InterruptedWritesTest : public testing::ProjectCliTest {
 protected:
  void SetUp() override {
    ProjectCliTest::SetUp();
    std::filesystem::create_directories(dir_ / "folder");
    std::filesystem::create_directories(dir_ / "in");
    // Data that deflates slowly enough for a signal to land while it is
    // written.
    std::mt19937 random(7);
    std::string data(512 << 10, '\0');
    for (char& c : data) c = static_cast<char>(random() % 64);
    WriteFile("in/big.bin", data);
    WriteFile("in/password", std::string(testing::kNewPassword) + "\n");
    WriteFile("site/index.htm", "<p>Home</p>");
    WriteFile("site/members.htm", "<p>Members</p>");
    WriteFile("site/club.htm", "<p>Club</p>");
  }

  std::string Target() const { return PathOf("folder/p.qvx"); }

  // The project file in the folder, with a large animation of its own.
  void MakeLargeProject() {
    MakeProject(Target(), [&](ProjectModel& model) {
      model.Fields = {.web_dir = Site(),
                      .start_page = Site() + "/index.htm",
                      .title = "Old",
                      .output_file = PathOf("out/site")};
      model.PagesForPasswords.Add(Site() + "/members.htm");
      model.PagePasswords.Add(testing::kPagePassword);
      model.PreviewFile = PathOf("in/big.bin");
    });
  }

  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir_ / "folder")) {
      names.push_back(item.path().filename().string());
    }
    return names;
  }

  // The entries of the archive at `path`, each read back whole with its CRC
  // checked; the settings line that names a working directory of one run left
  // out.
  static Contents ReadBack(const std::string& path) {
    const ScopedSignatures signatures(ProjectSignatures);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    Contents contents;
    for (int i = 0; i < reader.EntryCount(); ++i) {
      const std::string name = reader.Entry(i).StoredName();
      MemoryStream stream;
      EXPECT_EQ(reader.ExtractToStream(&stream, name), 1) << name << " does not read back";
      std::string data(stream.Text());
      if (name == kPrefsListEntry) {
        SettingsList settings;
        settings.SetText(data);
        data.clear();
        for (const std::string& line : testing::LinesBesidesLicencePath(settings)) data += line;
      }
      contents.emplace_back(name, data);
    }
    return contents;
  }

  // The file at Target() (none when it is missing) as it stands.
  std::optional<std::vector<uint8_t>> TargetBytes() const {
    if (!std::filesystem::exists(Target())) return std::nullopt;
    return ReadFileBytes(Target());
  }

  std::vector<std::string> AddArgs() const {
    return {"zip", "add", Target(), PathOf("in/big.bin")};
  }
  std::vector<std::string> SetArgs() const { return {"set", Target(), "Title=New"}; }
  std::vector<std::string> ProtectArgs() const {
    return {"protect", Target(), Site() + "/club.htm", "--password-file", PathOf("in/password")};
  }

  enum class Old { kNone, kArchive, kProject };
  struct Stopping {
    const char* what;
    Old old;  // what is at Target() before
    std::vector<std::string> args;
    int signal;
  };

  // Runs the command once to its end, then kRuns times stopped by the signal
  // after a random delay up to the time the whole run took, with the old file
  // put back each time.
  void RunStopped(const Stopping& c, std::mt19937& random) {
    std::filesystem::remove(Target());
    if (c.old == Old::kArchive) {
      WriteArchive("folder/p.qvx", {{"PrefsList", "Title=Old\r\n"}, {"Icon", "icon"}});
    }
    if (c.old == Old::kProject) MakeLargeProject();
    const std::optional<std::vector<uint8_t>> old_bytes = TargetBytes();
    const auto started = std::chrono::steady_clock::now();
    const int whole = Wait(Start(c.args));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << "the command fails by itself";
    const std::vector<uint8_t> new_bytes = *TargetBytes();
    const Contents new_contents = ReadBack(Target());
    // Archives of files have the same bytes from every run; a project's
    // entries carry the time of the save.
    const bool same_bytes = c.old != Old::kProject;

    std::uniform_int_distribution<int64_t> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    int stopped = 0;
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      std::filesystem::remove_all(dir_ / "folder");
      std::filesystem::create_directory(dir_ / "folder");
      if (old_bytes) WriteFileBytes(Target(), *old_bytes);
      const pid_t pid = Start(c.args);
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      kill(pid, c.signal);
      // Ended by the signal, or (a project command) stopped in order.
      const int status = Wait(pid);
      if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == kExitFailure)) {
        ++stopped;
      }
      if (c.signal != SIGKILL) {
        EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp")) << "a working directory is left";
      }

      const std::optional<std::vector<uint8_t>> bytes = TargetBytes();
      std::vector<std::string> beside = FolderFiles();
      std::erase(beside, "p.qvx");
      if (c.signal == SIGKILL && beside.size() == 1 && beside[0].starts_with(".qvx")) {
        // No call links a file over another: the finished archive is linked
        // in under a hidden name and renamed over the old one at once, and
        // only SIGKILL can come between the two. The old file is then whole
        // and the hidden one is the whole new archive.
        EXPECT_TRUE(bytes == old_bytes);
        EXPECT_EQ(ReadBack(PathOf("folder/" + beside[0])), new_contents);
        continue;
      }
      EXPECT_EQ(beside, std::vector<std::string>{}) << "files left beside it";
      if (!bytes) {
        EXPECT_FALSE(old_bytes) << "the old file is gone";
      } else if (bytes == old_bytes) {
        continue;
      } else if (same_bytes) {
        EXPECT_TRUE(*bytes == new_bytes) << "neither the old file nor the new one";
      } else {
        EXPECT_EQ(ReadBack(Target()), new_contents) << "neither the old file nor the new one";
      }
    }
    EXPECT_GT(stopped, 0) << "no run was stopped while it worked";
  }

  void RunAll(std::span<const Stopping> cases) {
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    for (const Stopping& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      RunStopped(c, random);
    }
  }
};

TEST_F(InterruptedWritesTest, CtrlCLeavesTheOldFileOrTheNewOneAndNothingElse) {
  const Stopping cases[] = {
      {"zip add rewriting an archive", Old::kArchive, AddArgs(), SIGINT},
      {"zip add making a new archive", Old::kNone, AddArgs(), SIGINT},
      {"set saving a project", Old::kProject, SetArgs(), SIGINT},
      {"protect saving a project", Old::kProject, ProtectArgs(), SIGINT},
  };
  RunAll(cases);
}

TEST_F(InterruptedWritesTest, SigkillLeavesTheOldProjectOrTheNewOne) {
  const Stopping cases[] = {
      {"set saving a project", Old::kProject, SetArgs(), SIGKILL},
      {"protect saving a project", Old::kProject, ProtectArgs(), SIGKILL},
  };
  RunAll(cases);
}

}  // namespace
}  // namespace quorvex
