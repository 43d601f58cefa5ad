#include "app/custom_animation.h"

#include <system_error>
#include <vector>

#include "media/avi_reader.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"
#include "project/project_files.h"
#include "project/setting_keys.h"

namespace quorvex {
namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr size_t kCopyBlock = 128 * 1024;

// Copies `source` to `target` whole: a failed copy leaves `target` as it was.
void CopyWhole(const std::string& source, const std::string& target) {
  FileStream in(source, FileStream::Mode::kRead);
  StagedFile copy(target, kOwnerOnly);
  std::vector<uint8_t> block(kCopyBlock);
  for (size_t n; (n = in.Read(block.data(), block.size())) > 0;) {
    if (copy.Stream().Write(block.data(), n) != n) {
      throw FileError("Cannot write " + target, copy.Stream().NoRoomError());
    }
  }
  copy.Commit();
}

}  // namespace

AnimationSize UseCustomAnimation(ProjectModel& model, const std::string& work_dir,
                                 const std::string& source) {
  const AviAnimation animation = ReadAviFile(source);
  const std::string target = work_dir + kStagedAnimationFile;
  try {
    CopyWhole(source, target);
  } catch (const FileError& error) {
    throw FileError("Cannot copy " + source + ": " + std::generic_category().message(error.Code()),
                    error.Code());
  }
  model.PreviewFile = target;
  return {animation.width, animation.height};
}

void ClearCustomAnimation(ProjectModel& model, const std::string& work_dir) {
  const std::string staged = work_dir + kStagedAnimationFile;
  if (FileExists(staged) && !RemoveFile(staged)) throw FileError("Cannot delete " + staged);
  model.PreviewFile = work_dir + kDefaultAnimationFile;
}

namespace {

// The animation the project has now, staged changes left out.
std::string ProjectAnimation(const std::string& work_dir) {
  const std::string own = work_dir + kAnimationEntry;
  return FileExists(own) ? own : work_dir + kDefaultAnimationFile;
}

void Remove(const std::string& path) {
  if (FileExists(path) && !RemoveFile(path)) throw FileError("Cannot delete " + path);
}

}  // namespace

bool HoldsStagedFiles(const ProjectModel& model, const std::string& work_dir) {
  return model.PreviewFile != ProjectAnimation(work_dir) ||
         FileExists(work_dir + kStagedLicenceFile);
}

void ApplyStagedFiles(ProjectModel& model, const std::string& work_dir) {
  const std::string own = work_dir + kAnimationEntry;
  const std::string staged_animation = work_dir + kStagedAnimationFile;
  if (model.PreviewFile == staged_animation) {
    RenameFile(staged_animation, own);
    model.PreviewFile = own;
  } else if (model.PreviewFile == work_dir + kDefaultAnimationFile) {
    Remove(own);
  }
  const std::string staged_licence = work_dir + kStagedLicenceFile;
  if (model.PrefsList.Value(kLicencePath) == staged_licence) {
    RenameFile(staged_licence, work_dir + kLicenceEntry);
    model.PrefsList.SetValue(kLicencePath, work_dir + kLicenceEntry);
  }
  Remove(staged_licence);  // saved in an editor whose page was cancelled
}

void DropStagedFiles(ProjectModel& model, const std::string& work_dir) {
  Remove(work_dir + kStagedAnimationFile);
  Remove(work_dir + kStagedLicenceFile);
  model.PreviewFile = ProjectAnimation(work_dir);
}

}  // namespace quorvex
