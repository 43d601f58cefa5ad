#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/work_dir.h"

namespace quorvex {

// The designed caption of the compile page's status label, which stands for
// "no last project" while the label carries LastProject to the deferred start.
inline constexpr char kPreparingForCompilation[] = "Preparing For Compilation";

// The state of one run that the start-up, the deferred start, the compile and
// the close share. Owned by the main window's core; user-interface thread
// only.
class RunState {
 public:
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // This run's working directory, ending with "/"; empty until
  // CreateWorkDir() succeeded and after RemoveWorkDir().
  const std::string& WorkDir() const;
  // Creates the working directory (platform/work_dir.h). Throws FileError.
  void CreateWorkDir();
  // Removes the working directory with everything in it, ignoring errors.
  void RemoveWorkDir() { work_dir_.reset(); }

  // Seeds the run's pseudo-random numbers from the time of day.
  void SeedRandom();
  // A pseudo-random integer from 0 to 2147483646.
  int32_t RandomNumber();

  // Set for a command-line compile; stays set until exit.
  bool BatchMode = false;
  // Set while the user has asked a running compile to stop.
  bool AbortRequested = false;
  // The project that was open at the last exit, from restore to the deferred
  // start; none stands for the caption kPreparingForCompilation. At the close
  // it is the open project's path, or "" for an untitled one.
  std::optional<std::string> LastProject;
  // The caption that carries LastProject.
  std::string ActionCaption() const { return LastProject.value_or(kPreparingForCompilation); }

 private:
  std::optional<quorvex::WorkDir> work_dir_;
  std::mt19937 random_;
};

}  // namespace quorvex
