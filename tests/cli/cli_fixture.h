#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_files.h"
#include "archive/signatures.h"
#include "archive/zip_writer.h"
#include "cli/quorvexc.h"
#include "platform/memory_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace quorvex::testing {

// What one run of quorvexc gave.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A GUI program with no defaults file beside it, for runs that start no new
// project.
inline constexpr const char* kNoGuiProgram = "/nonexistent/quorvex";

// The files of the GUI program at `gui_program_path`, found as quorvexc finds
// them; a user configuration directory that does not exist.
inline ProgramFiles GuiProgramFiles(const std::string& gui_program_path) {
  return FindProgramFiles(gui_program_path, "/nonexistent/config/quorvex/");
}

inline Result Quorvexc(const std::vector<std::string>& args, const std::string& input = "",
                       const std::string& gui_program_path = kNoGuiProgram) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = RunQuorvexc(args, in, out, err, GuiProgramFiles(gui_program_path));
  return {status, out.str(), err.str()};
}

// The fields of each line of `text`, split at tabs.
inline std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// 2024-03-05 14:07:08 as a DOS date and time.
inline constexpr uint32_t kEntryTime =
    (44u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | (8u / 2);
inline constexpr const char* kEntryTimeText = "2024-03-05 14:07:08";

struct NamedData {
  std::string name;  // with "/"
  std::string data;
};

// Every byte value, line ends and zero bytes included, repeated.
inline std::string BinaryData(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return data;
}

inline uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

inline uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline void PutLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the central header of entry `index` starts, in an archive without a
// comment.
inline size_t CentralHeaderAt(const std::vector<uint8_t>& archive, int index) {
  size_t at = Le32(archive, archive.size() - 22 + 16);
  for (int i = 0; i < index; ++i) {
    at += 46 + Le16(archive, at + 28) + Le16(archive, at + 30) + Le16(archive, at + 32);
  }
  return at;
}

// A temporary directory, and archives in it written by the engine with
// entries of a fixed time.
class CliTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteFile(const std::string& name, const std::string& data) const {
    WriteFileBytes(dir_ / name, std::vector<uint8_t>(data.begin(), data.end()));
    return PathOf(name);
  }

  std::string ReadFile(const std::string& name) const {
    const std::vector<uint8_t> bytes = ReadFileBytes(dir_ / name);
    return std::string(bytes.begin(), bytes.end());
  }

  // Writes the entries, in order, one run each, under `signatures`.
  std::string WriteArchive(const std::string& name, const std::vector<NamedData>& entries,
                           int level = 0, const std::string& password = "",
                           const SignatureSet& signatures = ProjectSignatures) const {
    SetArchiveSignatures(signatures);
    TZipWriter writer;
    writer.PackLevel = level;
    writer.Password = password;
    writer.SetStorePaths(true);
    writer.SetZipName(PathOf(name));
    writer.OnStartZip = [](TZipWriter&, const std::string&, TZipHeaderInfo& header, bool&) {
      header.DosDateTime = kEntryTime;
    };
    for (const NamedData& entry : entries) {
      MemoryStream data(entry.data);
      std::string stored = entry.name;
      std::replace(stored.begin(), stored.end(), '/', '\\');
      EXPECT_EQ(writer.AddFromStream(&data, stored), 1) << entry.name;
    }
    SetArchiveSignatures(StandardSignatures);
    return PathOf(name);
  }

  TempDir dir_;
};

}  // namespace quorvex::testing
