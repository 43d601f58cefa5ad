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

// Makes the AVI file at `source` the project's own animation: "def.avi" in
// `work_dir` (ending with "/"), which the preview plays and save and the
// compile take, and model.PreviewFile names it. The file is checked first and
// copied whole (platform/staged_file.h), so a file the preview cannot play
// (AviError, "Cannot open AVI") or a failed copy (FileError) leaves the
// animation as it was. Returns the new animation's frame size.
AnimationSize UseCustomAnimation(ProjectModel& model, const std::string& work_dir,
                                 const std::string& source);

// Deletes the project's own animation; model.PreviewFile names the default
// one ("default.avi" in `work_dir`) again.
void ClearCustomAnimation(ProjectModel& model, const std::string& work_dir);

}  // namespace quorvex
