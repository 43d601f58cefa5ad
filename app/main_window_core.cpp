#include "app/main_window_core.h"

#include <exception>
#include <utility>

#include "app/deferred_start.h"
#include "app/pack_level.h"
#include "app/placement_file.h"
#include "app/support_archive.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// The deferred start's operations on the main window: project files through
// the core, the compile and the close through the front end.
class WindowStartActions final : public StartActions {
 public:
  WindowStartActions(ProjectFiles& files, MainPort& port) : files_(files), port_(port) {}

  void Open(const std::string& path) override { files_.Open(path); }
  void New() override { files_.New(); }
  void Compile() override { port_.Compile(); }
  void PostClose() override { port_.PostClose(); }

 private:
  ProjectFiles& files_;
  MainPort& port_;
};

}  // namespace

RunFiles RunFilesFor(const std::string& program_path) {
  return {.program = FindProgramFiles(program_path, UserConfigDirectory()),
          .placement_path = DefaultPlacementFilePath()};
}

MainWindowCore::MainWindowCore(MainPort& port, RunFiles files, std::vector<std::string> arguments)
    : port_(port), run_files_(std::move(files)), arguments_(std::move(arguments)) {
  zip_.PackLevel = kProgramPackLevel;
}

MainWindowCore::~MainWindowCore() {
  files_.reset();
  port_.ReleasePreview();
  state_.RemoveWorkDir();
}

bool MainWindowCore::Create() {
  try {
    const std::string& manual = run_files_.program.manual;
    if (FileExists(manual)) port_.SetHelpFile(manual);
    state_.SeedRandom();
    state_.BatchMode = false;
    model_.ProjectFileName = kUntitledProject;
    port_.ProjectChanged();
    state_.CreateWorkDir();
    files_.emplace(model_, zip_, port_, state_.WorkDir(), run_files_.program.places);
    LoadSupportArchive(run_files_.program.support_archive, state_.WorkDir(), port_);
    state_.AbortRequested = false;
    RestorePlacement();
    if (arguments_.size() < 2) port_.AnimateProjectPage();
    port_.PostDeferredStart();
    return true;
  } catch (const std::exception& error) {
    port_.ShowError(error.what());
    return false;
  }
}

void MainWindowCore::RestorePlacement() {
  const std::optional<StoredPlacement> stored = ReadPlacementFile(run_files_.placement_path);
  // The window's version is 0: a file of version 0 or more is restored.
  if (!stored || stored->form_version < 0) return;
  if ((stored->norm_pos || stored->min_max_pos) &&
      stored->pixels_per_inch == port_.ScreenPixelsPerInch()) {
    port_.RestoreWindowPosition(*stored);
  }
  if (stored->action_caption && *stored->action_caption != kPreparingForCompilation) {
    state_.LastProject = stored->action_caption;
  }
}

void MainWindowCore::DeferredStart() {
  if (!files_) return;  // the creation ended before the working directory existed
  WindowStartActions actions(*files_, port_);
  HandleDeferredStart(arguments_, state_, actions);
}

bool MainWindowCore::CloseRequest() {
  if (files_ && !files_->SettleUnsavedChanges()) return false;
  const std::string& name = model_.ProjectFileName;
  state_.LastProject = name.empty() || name == kUntitledProject ? std::string() : name;
  try {
    WritePlacementFile(run_files_.placement_path, port_.CurrentPlacement(), *state_.LastProject);
  } catch (const std::exception& error) {
    port_.ShowError(error.what());
  }
  return true;
}

}  // namespace quorvex
