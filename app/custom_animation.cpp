#include "app/custom_animation.h"

#include <filesystem>
#include <system_error>

#include "media/avi_reader.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "project/project_files.h"

namespace quorvex {

AnimationSize UseCustomAnimation(ProjectModel& model, const std::string& work_dir,
                                 const std::string& source) {
  const AviAnimation animation = ReadAviFile(source);
  const std::string target = work_dir + kAnimationEntry;
  const std::string partial = target + ".partial";
  std::error_code error;
  std::filesystem::copy_file(source, partial, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error) {
    RemoveFile(partial);
    throw FileError("Cannot copy " + source + ": " + error.message(), error.value());
  }
  try {
    RenameFile(partial, target);
  } catch (...) {
    RemoveFile(partial);
    throw;
  }
  model.PreviewFile = target;
  return {animation.width, animation.height};
}

void ClearCustomAnimation(ProjectModel& model, const std::string& work_dir) {
  const std::string own = work_dir + kAnimationEntry;
  if (FileExists(own) && !RemoveFile(own)) throw FileError("Cannot delete " + own);
  model.PreviewFile = work_dir + kDefaultAnimationFile;
}

}  // namespace quorvex
