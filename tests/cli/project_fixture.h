#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "archive/scoped_signatures.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "cli/cli_project_port.h"
#include "platform/work_dir.h"
#include "project/project_files.h"
#include "project/project_model.h"
#include "project/setting_keys.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/environment_override.h"

namespace quorvex::testing {

// Passwords of the projects that the tests make; no output may hold them.
inline constexpr const char* kSitePassword = "site-secret-417";
inline constexpr const char* kInstallerPassword = "installer-secret-902";
inline constexpr const char* kPagePassword = "page-secret-358";
inline constexpr const char* kNewPassword = "new-secret-771";

inline void ExpectNoPasswords(const Result& result) {
  for (const char* password : {kSitePassword, kInstallerPassword, kPagePassword, kNewPassword}) {
    EXPECT_EQ(result.out.find(password), std::string::npos) << password << " in " << result.out;
    EXPECT_EQ(result.err.find(password), std::string::npos) << password << " in " << result.err;
  }
}

// The lines of a settings list, LicencePath (which names a file of the
// working directory of one run) left out.
inline std::vector<std::string> LinesBesidesLicencePath(const SettingsList& settings) {
  std::vector<std::string> lines;
  for (const std::string& line : settings.Lines()) {
    if (!line.starts_with("LicencePath=")) lines.push_back(line);
  }
  return lines;
}

// Makes a directory the current one and goes back when it goes.
class CurrentDirectoryOverride {
 public:
  explicit CurrentDirectoryOverride(const std::filesystem::path& directory)
      : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  CurrentDirectoryOverride(const CurrentDirectoryOverride&) = delete;
  CurrentDirectoryOverride& operator=(const CurrentDirectoryOverride&) = delete;
  ~CurrentDirectoryOverride() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// The project operations as the window runs them, in a working directory of
// their own, for making the projects that commands work on and for reading
// back what the commands wrote.
class ProjectSession {
 public:
  explicit ProjectSession(const std::string& gui_program_path)
      : files_(model_, zip_, port_, work_dir_.Path(), GuiProgramFiles(gui_program_path).places) {}

  ProjectModel& Model() { return model_; }
  ProjectFiles& Files() { return files_; }
  const std::string& WorkDirPath() const { return work_dir_.Path(); }

 private:
  ScopedSignatures signatures_{ProjectSignatures};
  WorkDir work_dir_;
  ProjectModel model_;
  TZipWriter zip_;
  CliProjectPort port_;
  ProjectFiles files_;
};

// A site directory "site" with a project "p.qvx" for it, and quorvexc run with
// "bin/quorvex" for the GUI program and a temporary directory of the test's
// own ("tmp") for its working directories.
class ProjectCliTest : public CliTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_directories(dir_ / "site/sub");
    std::filesystem::create_directories(dir_ / "tmp");
  }

  std::string GuiProgram() const { return PathOf("bin/quorvex"); }
  std::string DefaultsFile() const { return PathOf("bin/quorvex.def"); }
  std::string Site() const { return PathOf("site"); }
  std::string Project() const { return PathOf("p.qvx"); }

  // The support archive beside bin/quorvex, with /bin/true for the viewer and
  // `installer` for the installer program.
  void WriteSupportArchive(const std::string& installer = "") const {
    const std::vector<uint8_t> stub = testing::ReadFileBytes("/bin/true");
    WriteArchive("bin/quorvex.dll",
                 {{"Project.bmp", "BM"},
                  {"Prefs.bmp", "BM"},
                  {"Pass.bmp", "BM"},
                  {"AddPass.bmp", "BM"},
                  {"def.avi", "RIFF default"},
                  {"[@@]header", std::string(stub.begin(), stub.end())},
                  {"2", ""},
                  {"[@@]Support", installer},
                  {"defaultlic", "Licence"}},
                 9, "", SupportSignatures);
  }

  // quorvexc with `args`, GuiProgram() for the GUI program.
  Result Run(const std::vector<std::string>& args, const std::string& input = "") const {
    return Quorvexc(args, input, GuiProgram());
  }

  // Writes the project `path` as the window would: a new project changed by
  // `fill`, then saved.
  void MakeProject(
      const std::string& path,
      const std::function<void(ProjectModel&)>& fill = [](ProjectModel&) {}) const {
    ProjectSession session(PathOf("bin/none"));
    session.Files().New();
    fill(session.Model());
    session.Files().Save(path);
  }

  // p.qvx for the site, with a password for the whole site, one for the
  // installer and one page protected.
  void MakeSiteProject() const {
    MakeProject(Project(), [&](ProjectModel& model) {
      model.Fields = {.web_dir = Site(),
                      .start_page = Site() + "/index.htm",
                      .title = "Our \"Site\"",
                      .output_file = PathOf("out/site")};
      model.PrefsList.SetValue(kWebPassword, kSitePassword);
      model.PrefsList.SetValue(kEncryptWholeSite, "1");
      model.PrefsList.SetValue("instpasswordstr", kInstallerPassword);
      model.PrefsList.SetValue(kLastCompiled, "2024-03-05 14:07");
      model.PagesForPasswords.Add(Site() + "/members.htm");
      model.PagePasswords.Add(kPagePassword);
    });
  }

  // The project `path` as the window opens it.
  ProjectModel OpenProject(const std::string& path) const {
    ProjectSession session(PathOf("bin/none"));
    session.Files().Open(path);
    return session.Model();
  }

  // The names of the entries of the project file `path`, in order.
  std::vector<std::string> EntryNames(const std::string& path) const {
    const ScopedSignatures signatures(ProjectSignatures);
    TZipReader reader;
    reader.SetZipName(path);
    reader.OpenArchive();
    std::vector<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i) names.push_back(reader.Entry(i).StoredName());
    return names;
  }

  // `text` with each working directory of a run, "tmp/" and a number, replaced
  // by "WORK/".
  std::string WithoutWorkDir(const std::string& text) const {
    std::string pattern;
    for (const char c : PathOf("tmp/")) {
      if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
      pattern += c;
    }
    return std::regex_replace(text, std::regex(pattern + "[0-9]+/"), "WORK/");
  }

  testing::EnvironmentOverride tmpdir_{"TMPDIR", (dir_ / "tmp").string()};
};

}  // namespace quorvex::testing
