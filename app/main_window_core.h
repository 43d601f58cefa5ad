#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/main_port.h"
#include "app/program_files.h"
#include "app/run_state.h"
#include "archive/zip_writer.h"
#include "project/project_files.h"
#include "project/project_model.h"

namespace quorvex {

// Where a run finds its files: those that come with the program and the
// placement file.
struct RunFiles {
  ProgramFiles program;
  std::string placement_path;
};

// The files of a run of the GUI program at `program_path`
// (RunningProgramPath()), as the user's environment places them.
RunFiles RunFilesFor(const std::string& program_path);

// The main window's life without its drawing: the creation steps, the
// deferred start, the close request and the destruction. It owns what the
// window owns: the run's state with its working directory, the project model,
// the archive component (writing at kProgramPackLevel, as quorvexc does) and
// the project operations.
//
// The front end draws its own creation steps (the default icon, the empty
// page pictures, the installer and link controls) before Create().
// REQUIRES: `port` outlives this object. User-interface thread only.
class MainWindowCore {
 public:
  // `arguments` are the words after the program's own path.
  MainWindowCore(MainPort& port, RunFiles files, std::vector<std::string> arguments);
  MainWindowCore(const MainWindowCore&) = delete;
  MainWindowCore& operator=(const MainWindowCore&) = delete;
  // Destruction: the preview released first, then the working directory
  // removed with everything in it.
  ~MainWindowCore();

  // Runs the creation steps in order, up to posting the deferred start. An
  // error in a step is shown through ShowError and ends the creation there:
  // the later steps (placement restore and deferred start included) do not
  // run. Returns true when every step ran.
  bool Create();

  // The deferred start: reopens the last project, opens the one named on the
  // command line, or runs a batch compile. Errors propagate to the front
  // end's error box.
  void DeferredStart();

  // The close request: asks about unsaved changes, unapplied edits of the
  // front end counted (ProjectFiles::SettleUnsavedChanges: Yes saves, No
  // drops them, Cancel keeps them), records the open project as LastProject
  // and writes the placement file. Returns false, having written nothing,
  // when the user cancelled the question or the Save As it led to: the window
  // then stays open. An error of the save propagates and ends the request
  // before anything is written; the window then stays open too. A placement
  // file that cannot be written is reported through ShowError and does not
  // keep the window open.
  [[nodiscard]] bool CloseRequest();

  RunState& State() { return state_; }
  ProjectModel& Model() { return model_; }
  TZipWriter& Zip() { return zip_; }
  // The project operations; null until the working directory exists.
  ProjectFiles* Files() { return files_ ? &*files_ : nullptr; }

 private:
  void RestorePlacement();

  MainPort& port_;
  RunFiles run_files_;
  std::vector<std::string> arguments_;
  RunState state_;
  ProjectModel model_;
  TZipWriter zip_;
  std::optional<ProjectFiles> files_;
};

}  // namespace quorvex
