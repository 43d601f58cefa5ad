// quorvexc zip extract: entries to files under a directory.
#include <optional>
#include <stdexcept>
#include <string>

#include "archive/stored_name.h"
#include "cli/entry_failures.h"
#include "cli/zip_invocation.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// True when `path` was made or rewritten since its status was `before`.
bool WasWritten(const std::string& path, const std::optional<FileStatus>& before) {
  const std::optional<FileStatus> now = StatPath(path);
  // A path that is now missing or no regular file counts as not written, so the caller does not
  // try to remove it.
  if (!now || !now->is_regular) return false;
  return !before || now->size != before->size || now->modified.tv_sec != before->modified.tv_sec ||
         now->modified.tv_nsec != before->modified.tv_nsec;
}

}  // namespace

void RunZipExtract(const ZipInvocation& call) {
  const std::vector<std::string>& operands = call.arguments.Operands();
  const std::string& dest_dir = operands[1];
  if (dest_dir.empty()) throw UsageError("DESTDIR is empty");
  // With just ARCHIVE and DESTDIR everything is selected. This also presets matched at the end, so
  // an archive without entries is no error then.
  const bool all = operands.size() == 2;

  TZipReader reader;
  call.PrepareReader(reader);
  reader.SetDestDir(dest_dir);
  reader.RecreateDirs = true;
  reader.OverwriteMode = TUZOverwriteMode::Always;
  reader.DoAll = all;
  for (size_t i = 2; i < operands.size(); ++i) {
    reader.FilesList.push_back(StoredFormOfPath(operands[i]));
  }
  EntryFailures failures(reader);
  // The entry begun last, its file, and that file as it was before.
  struct Writing {
    int index;
    std::string file;
    std::optional<FileStatus> before;
  };
  // OnStartUnZip fills this and OnEndUnZip clears it, so after an exception it tells which entry
  // was begun and not ended.
  std::optional<Writing> writing;
  reader.OnStartUnZip = [&](TZipReader&, int index, std::string& file, bool&) {
    // The status is taken here, at the start of the entry, to give WasWritten something to compare
    // with.
    writing = Writing{index, file, StatPath(file)};
  };
  reader.OnEndUnZip = [&](TZipReader&, int, const std::string&) { writing.reset(); };
  try {
    reader.ExtractFiles();
  } catch (const std::exception& error) {
    // The error ended the entry begun last, unless that one was passed over.
    if (!writing || (!failures.Empty() && failures.List().back().index == writing->index)) throw;
    std::string what = "Cannot extract " +
                       StoredNameToDisk(reader.Entry(writing->index).StoredName()) + " to " +
                       writing->file + ": " + error.what();
    // A file is removed just when this run changed it. If the error came before the first write,
    // an older file of that name stays.
    if (WasWritten(writing->file, writing->before)) {
      RemoveFile(writing->file);
      what += "; the partial file was removed";
    }
    throw std::runtime_error(what);
  }

  if (!failures.Empty()) {
    std::string report;
    for (const EntryFailure& failure : failures.List()) {
      report += (report.empty() ? "" : "; ") + Describe(failure);
    }
    throw std::runtime_error("Not extracted: " + report);
  }
  bool matched = all;
  // Read after ExtractFiles. One marked entry is enough, so a pattern without a match goes
  // unreported when another pattern has one.
  for (int i = 0; i < reader.EntryCount() && !matched; ++i) {
    matched = reader.Entry(i).MarkedForExtract;
  }
  if (!matched) throw std::runtime_error("No entry matches " + call.OperandsFrom(2));
}

}  // namespace quorvex
