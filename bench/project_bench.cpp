// Opening and saving a large project: a 1 MiB custom animation and 1 000
// protected pages. A save rewrites the project file once per entry it writes,
// so its time grows with the size of the whole file.
//
//   build/bench/project_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
//
// Files go to the system's temporary folder (TMPDIR).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "project/project_files.h"
#include "project/project_model.h"
#include "tests/support/temp_dir.h"

namespace quorvex {
namespace {

class SilentPort : public ProjectPort {
 public:
  MessageAnswer Ask(MessageKind, std::string_view, std::string_view, MessageButtons) override {
    return MessageAnswer::kNo;
  }
  std::optional<std::string> ChooseSaveFile(const FileDialogOptions&) override { return {}; }
  std::optional<std::string> ChooseOpenFile(const FileDialogOptions&) override { return {}; }
};

// A working directory with a 1 MiB animation and a project that uses it.
struct LargeProject {
  testing::TempDir dir;
  ProjectModel model;
  TZipWriter zip;
  SilentPort port;
  ProjectFiles files{model, zip, port, (dir / "work").string() + "/", ProgramPlaces{}};
  std::string path = (dir / "large.qvx").string();

  LargeProject() {
    std::filesystem::create_directories(dir / "work");
    std::ofstream(dir / "work/default.avi") << "default";
    files.New();  // before the animation: a new project clears the old one away
    std::string animation(1 << 20, '\0');
    uint32_t state = 1;
    for (char& c : animation) {
      state = state * 1664525 + 1013904223;
      c = static_cast<char>(state >> 24);
    }
    std::ofstream(dir / "work/def.avi", std::ios::binary) << animation;
    model.PreviewFile = (dir / "work/def.avi").string();
    model.Fields = {.web_dir = "/srv/site",
                    .start_page = "/srv/site/index.htm",
                    .title = "Large",
                    .output_file = "/srv/large"};
    for (int i = 0; i < 1000; ++i) {
      model.PagesForPasswords.Add("/srv/site/members/page" + std::to_string(i) + ".htm");
      model.PagePasswords.Add("password " + std::to_string(i));
    }
    files.Save(path);
  }
};

void SaveLargeProject(benchmark::State& state) {
  LargeProject project;
  for (auto _ : state) project.files.Save(project.path);
}

void OpenLargeProject(benchmark::State& state) {
  LargeProject project;
  for (auto _ : state) project.files.Open(project.path);
}

BENCHMARK(SaveLargeProject)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex

BENCHMARK_MAIN();
