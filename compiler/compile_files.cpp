/*
 * Names a compile's working files and copies finished files to their destinations in two phases.
 * StageCopy writes and syncs a complete copy while the destination stays untouched, and CommitCopy
 * then puts it in place. CopyFileKeepingTime runs both at once, whereas StagedOutputs collects
 * staged copies until its Commit. Lower-level file errors are replaced by a few fixed messages on
 * the way.
 */
#include "compiler/compile_files.h"

#include <sys/types.h>

#include <optional>
#include <vector>

#include "archive/zip_writer.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"

namespace quorvex {
namespace {

constexpr const char* kViewerStubFile = "[@@]header";
constexpr size_t kCopyBlock = 128 * 1024;

}  // namespace

// With "/tmp/w/" and "/home/site.exe" the archive is "/tmp/w/site.web" and the stub copy
// "/tmp/w/[@@]header.bin". The directory is joined as it stands, so it must bring its own final
// slash.
CompileFiles CompileFiles::For(const std::string& work_dir, const std::string& output_path) {
  CompileFiles files;
  files.work_archive = WithExtension(work_dir + FileNameOf(output_path), ".web");
  files.viewer_stub = work_dir + kViewerStubFile;
  files.stub_copy = files.viewer_stub + ".bin";
  files.executable = ExecutableNameFor(files.work_archive);
  return files;
}

std::unique_ptr<StagedFile> StageCopy(const std::string& from, const std::string& to, mode_t mode,
                                      const CopyProgress& progress) {
  std::optional<FileStream> in;
  std::optional<FileStatus> source;
  try {
    in.emplace(from, FileStream::Mode::kRead);
    source = StatPath(from);
  } catch (const FileError&) {
  }
  // Checked before any directory is made, so an unreadable source changes nothing at the
  // destination.
  if (!in || !source) throw FileError("Cannot open file " + from);

  const std::string directory = DirectoryOf(to);
  try {
    if (!directory.empty()) MakeDirectories(directory);
  } catch (const FileError&) {
    throw FileError("Cannot create file " + to);
  }
  // A folder in the way would refuse the file only when it is put in place,
  // after the outputs staged with it may have taken their places.
  if (DirectoryExists(to)) throw FileError("Cannot create file " + to);
  std::unique_ptr<StagedFile> copy;
  try {
    copy = std::make_unique<StagedFile>(to, mode);
  } catch (const FileError&) {
    throw FileError("Cannot create file " + to);
  }
  copy->SetPermissions(mode);
  copy->SetModificationTime(source->modified.tv_sec);
  std::vector<uint8_t> block(kCopyBlock);
  int64_t done = 0;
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
      // A short write counts as a failure, just like a thrown error.
      written = copy->Stream().Write(block.data(), n) == n;
    } catch (const FileError&) {
    }
    if (!written) throw FileError("Stream write error");
    done += static_cast<int64_t>(n);
    // What this callback throws is not caught here, so it ends the copy and drops the uncommitted
    // file. The total was taken before reading; an empty source brings no call at all.
    if (progress) progress(done, source->size);
  }
  try {
    // Syncing here reports a late write failure while the destination still has its old content.
    copy->Stream().Sync();
  } catch (const FileError&) {
    throw FileError("Stream write error");
  }
  return copy;
}

namespace {

void CommitCopy(StagedFile& copy, const std::string& to) {
  try {
    copy.Commit();
  } catch (const FileError&) {
    throw FileError("Cannot create file " + to);
  }
}

}  // namespace

void CopyFileKeepingTime(const std::string& from, const std::string& to, mode_t mode) {
  CommitCopy(*StageCopy(from, to, mode), to);
}

void StagedOutputs::Add(const std::string& from, const std::string& to, mode_t mode,
                        const CopyProgress& progress) {
  // StageCopy runs first, so a copy that throws adds no entry to the list.
  files_.emplace_back(to, StageCopy(from, to, mode, progress));
}

void StagedOutputs::Commit() {
  for (auto& [to, copy] : files_) CommitCopy(*copy, to);
  files_.clear();
}

}  // namespace quorvex
