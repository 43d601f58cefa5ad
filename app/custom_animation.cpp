#include "app/custom_animation.h"

#include <system_error>
#include <vector>

#include "media/avi_reader.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"
#include "project/project_files.h"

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
  const std::string target = work_dir + kAnimationEntry;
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
  const std::string own = work_dir + kAnimationEntry;
  if (FileExists(own) && !RemoveFile(own)) throw FileError("Cannot delete " + own);
  model.PreviewFile = work_dir + kDefaultAnimationFile;
}

}  // namespace quorvex
