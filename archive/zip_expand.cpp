// Turning FilesList into the files a run adds: explicit files, directory
// entries, and patterns expanded by walking directories.
#include <algorithm>
#include <optional>

#include "archive/ascii.h"
#include "archive/dir_search.h"
#include "archive/stored_name.h"
#include "archive/wildcard.h"
#include "archive/zip_writer.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// Whether `path` names something on disk, a link that leads nowhere included.
bool PathExists(const std::string& path) { return StatPath(path) || IsSymbolicLink(path); }

}  // namespace

bool TZipWriter::Excluded(const std::string& path) const {
  const std::string stored_path = AsciiLowered(StoredFormOfPath(path));
  const std::string file_name = stored_path.substr(stored_path.rfind('\\') + 1);
  return std::any_of(ExcludeList.begin(), ExcludeList.end(), [&](const std::string& pattern) {
    const std::string lowered = AsciiLowered(pattern);
    const bool whole_path = lowered.find('\\') != std::string::npos;
    return WildcardMatch(lowered, whole_path ? stored_path : file_name);
  });
}

bool TZipWriter::Storable(const std::string& path) {
  if (KeepsNativeNames(path, StoredNameFor(StoredFormOfPath(path), NameRule()))) return true;
  bool retry = false;
  if (OnSkippingFile) OnSkippingFile(*this, kSkipUnstorableName, path, -1, retry);
  return false;
}

void TZipWriter::ExpandFileList() {
  // With zaFreshen only files that already have an entry are taken.
  std::optional<TSortedZip> existing_by_name;
  if (ZipAction == TZipAction::zaFreshen) {
    existing_by_name.emplace(TZipSortMode::ByName);
    if (FileExists(ZipName())) {
      OpenAndLoad();
      *existing_by_name = TSortedZip::ViewOf(Directory(), TZipSortMode::ByName);
    }
  }
  auto fresh_enough = [&](const std::string& path) {
    return !existing_by_name ||
           existing_by_name->FindName(StoredNameOf(path, RunMode::kFiles)) >= 0;
  };

  std::vector<std::string> expanded;
  std::vector<std::string> patterns;
  for (const std::string& name : FilesList) {
    if (name.ends_with('/')) {  // a directory entry
      if (Storable(name)) expanded.push_back(name);
      continue;
    }
    const std::string path = name.find('/') == std::string::npos ? RootDir() + name : name;
    // Linux names may hold the wildcard characters: a name that exists is
    // that file, and only one that names nothing is a pattern.
    if (HasWildcards(name) && !PathExists(path)) {
      patterns.push_back(name);
      continue;
    }
    if (Excluded(path)) continue;
    const std::optional<FileStatus> status = StatPath(path);
    if (!status && !IsSymbolicLink(path)) {
      if (OnNoSuchFile) OnNoSuchFile(*this, name);
      continue;
    }
    if (!Storable(path) || !fresh_enough(path)) continue;
    expanded.push_back(path);
    if (status && status->is_regular) total_bytes_ += static_cast<uint64_t>(status->size);
  }

  for (std::string pattern : patterns) {
    bool recurse = Recurse;
    if (pattern.front() == '|' || pattern.front() == '>') {
      recurse = pattern.front() == '>';
      pattern.erase(0, 1);
    }
    const size_t last = pattern.rfind('/');
    // The start directory keeps the "/" of the root.
    std::string start =
        last == std::string::npos ? RootDir() : pattern.substr(0, last == 0 ? 1 : last);
    const std::string mask = pattern.substr(last == std::string::npos ? 0 : last + 1);
    // Files found from the current directory are named without "./".
    const bool from_current = start.empty();
    if (from_current) start = "./";
    // A start directory with wildcard characters in its name is walked when it
    // exists; otherwise it names no directory and the pattern adds nothing.
    if (!DirectoryExists(start)) continue;

    TDirSearch walk(start, recurse, mask);
    for (;;) {
      int64_t size = 0;
      std::string path = walk.NextFile(size);
      if (path.empty()) break;
      if (from_current) path.erase(0, 2);
      if (path.ends_with('/')) {
        if (recurse && AddDirEntriesOnRecurse && Storable(path)) expanded.push_back(path);
        continue;
      }
      if (Excluded(path)) continue;
      if (path == ZipName() || SameFile(path, ZipName())) continue;  // never into itself
      if (!Storable(path) || !fresh_enough(path)) continue;
      expanded.push_back(path);
      total_bytes_ += static_cast<uint64_t>(size);
    }
  }
  FilesList = std::move(expanded);
}

}  // namespace quorvex
