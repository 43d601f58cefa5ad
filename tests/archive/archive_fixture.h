#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/signatures.h"
#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace quorvex::testing {

// The descriptors of this process that a program it started would inherit
// (open and not close-on-exec).
inline std::set<int> InheritedDescriptors() {
  std::set<int> inherited;
  for (const auto& item : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(item.path().filename().string());
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) inherited.insert(fd);
  }
  return inherited;
}

struct NamedData {
  std::string name;  // stored name, "\" separators
  std::string data;

  bool operator==(const NamedData&) const = default;
};

inline void PrintTo(const NamedData& entry, std::ostream* out) {
  *out << entry.name << "=\"" << entry.data << "\"";
}

// A temporary directory and archives in it, written and read by the engine
// under the project's signature set.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { SetArchiveSignatures(ProjectSignatures); }
  void TearDown() override { SetArchiveSignatures(StandardSignatures); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Adds each entry from memory, one run per entry, as the program saves a
  // project.
  void AddEntries(TZipWriter& writer, const std::vector<NamedData>& entries) {
    for (const NamedData& entry : entries) {
      MemoryStream stream(entry.data);
      ASSERT_EQ(writer.AddFromStream(&stream, entry.name), 1) << entry.name;
    }
  }

  std::string WriteArchive(const std::string& name, const std::vector<NamedData>& entries,
                           int level = 9) {
    TZipWriter writer;
    writer.PackLevel = level;
    writer.SetStorePaths(true);
    writer.SetZipName(PathOf(name));
    AddEntries(writer, entries);
    return PathOf(name);
  }

  // The entry's data as ExtractToStream gives it, and how many entries it took.
  static std::pair<int, std::string> Extract(TZipReader& reader, const std::string& name) {
    MemoryStream stream;
    const int count = reader.ExtractToStream(&stream, name);
    return {count, std::string(stream.Text())};
  }

  static std::vector<std::string> StoredNames(TZipReader& reader) {
    reader.OpenArchive();
    std::vector<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i) names.push_back(reader.Entry(i).StoredName());
    return names;
  }

  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir_.Path())) {
      names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
};

}  // namespace quorvex::testing
