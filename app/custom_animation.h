#pragma once

#include <string>

#include "project/project_model.h"

namespace quorvex {

// The frame size of an animation, in pixels.
struct AnimationSize {
  int width = 0;
  int height = 0;
};

// The size of animation the viewer's corner shows without scaling.
inline constexpr AnimationSize kCornerAnimationSize{60, 39};

// The preferences pages change the project's files (its animation "def.avi"
// and licence text "deflic" in the working directory) only by their OK:
// until then a fetched animation and a saved licence text wait under these
// names beside them, and a cleared animation is only the preview pointing at
// the default one.
inline constexpr const char* kStagedAnimationFile = "staged-def.avi";
inline constexpr const char* kStagedLicenceFile = "staged-deflic";

// Stages the AVI file at `source` as the project's next animation: it is
// checked, copied whole (platform/staged_file.h) to kStagedAnimationFile in
// `work_dir` (ending with "/"), and model.PreviewFile names the copy, which
// the preview plays and Save As Default takes. A file the preview cannot play
// (AviError, "Cannot open AVI") or a failed copy (FileError) leaves the
// animation as it was. Returns the new animation's frame size.
AnimationSize UseCustomAnimation(ProjectModel& model, const std::string& work_dir,
                                 const std::string& source);

// Stages the removal of the project's own animation: a staged one is deleted
// and model.PreviewFile names the default one ("default.avi") again.
void ClearCustomAnimation(ProjectModel& model, const std::string& work_dir);

// True when the preferences hold a staged change of the project's files.
bool HoldsStagedFiles(const ProjectModel& model, const std::string& work_dir);

// OK of the preferences, after ProjectModel::CommitPreferences: the staged
// animation becomes "def.avi" (or a cleared one is deleted), and a staged
// licence text that the project's LicencePath names becomes "deflic", which
// LicencePath then names. Errors of the file system propagate.
void ApplyStagedFiles(ProjectModel& model, const std::string& work_dir);

// Cancel of the preferences, and Open or New while they are open: the staged
// files are deleted and model.PreviewFile names the project's animation as it
// was ("def.avi" when it exists, else "default.avi").
void DropStagedFiles(ProjectModel& model, const std::string& work_dir);

}  // namespace quorvex
