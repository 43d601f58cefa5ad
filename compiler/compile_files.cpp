#include "compiler/compile_files.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

#include "archive/zip_writer.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

constexpr const char* kViewerStubFile = "[@@]header";
constexpr size_t kCopyBlock = 128 * 1024;

// A file being written beside its target; removed unless it was renamed into
// place.
class PendingCopy {
 public:
  explicit PendingCopy(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    try {
      auto [fd, path] = CreateUniqueFile(directory.empty() ? "./" : directory, ".copy");
      path_ = path;
      out_ = std::make_unique<FileStream>(fd, path);
    } catch (const FileError&) {
      throw FileError("Cannot create file " + target);
    }
  }
  PendingCopy(const PendingCopy&) = delete;
  PendingCopy& operator=(const PendingCopy&) = delete;
  ~PendingCopy() {
    if (path_.empty()) return;
    out_.reset();
    RemoveFile(path_);
  }

  FileStream& Out() { return *out_; }
  const std::string& Path() const { return path_; }
  // The file is in place: nothing to remove any more.
  void Keep() { path_.clear(); }

 private:
  std::string path_;
  std::unique_ptr<FileStream> out_;
};

}  // namespace

CompileFiles CompileFiles::For(const std::string& work_dir, const std::string& output_path) {
  CompileFiles files;
  files.work_archive = WithExtension(work_dir + FileNameOf(output_path), ".web");
  files.viewer_stub = work_dir + kViewerStubFile;
  files.stub_copy = files.viewer_stub + ".bin";
  files.executable = ExecutableNameFor(files.work_archive);
  return files;
}

void CopyFileKeepingTime(const std::string& from, const std::string& to, mode_t mode) {
  std::optional<FileStream> in;
  std::optional<FileStatus> source;
  try {
    in.emplace(from, FileStream::Mode::kRead);
    source = StatPath(from);
  } catch (const FileError&) {
  }
  if (!in || !source) throw FileError("Cannot open file " + from);

  const std::string directory = DirectoryOf(to);
  try {
    if (!directory.empty()) MakeDirectories(directory);
  } catch (const FileError&) {
    throw FileError("Cannot create file " + to);
  }
  PendingCopy copy(to);
  std::vector<uint8_t> block(kCopyBlock);
  for (;;) {
    size_t n = 0;
    try {
      n = in->Read(block.data(), block.size());
    } catch (const FileError&) {
      throw FileError("Stream read error");
    }
    if (n == 0) break;
    bool written = false;
    try {
      written = copy.Out().Write(block.data(), n) == n;
    } catch (const FileError&) {
    }
    if (!written) throw FileError("Stream write error");
  }
  try {
    copy.Out().Sync();
    copy.Out().Close();
  } catch (const FileError&) {
    throw FileError("Stream write error");
  }
  try {
    SetPermissions(copy.Path(), mode);
    SetModificationTime(copy.Path(), source->modified.tv_sec);
    RenameFile(copy.Path(), to);
  } catch (const FileError&) {
    throw FileError("Cannot create file " + to);
  }
  copy.Keep();
}

}  // namespace quorvex
