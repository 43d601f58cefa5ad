#pragma once

// The state of one writing run of TZipWriter, shared by the files that make
// up the writer (zip_writer.cpp, zip_expand.cpp, zip_assemble.cpp).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/deflater.h"
#include "archive/zip_aes.h"
#include "archive/zip_crypt.h"
#include "archive/zip_writer.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/staged_file.h"

namespace quorvex {

inline constexpr size_t kDataBlock = 32 * 1024;

// Raises a clear error for a size or offset past the format's 4 GiB.
void CheckArchiveLimit(int64_t value);

// The state of one writing run.
struct TZipWriter::Run {
  RunMode mode = RunMode::kFiles;
  // The entries of a memory run, and the names of the entries it drops.
  std::span<const MemoryEntry> memory;
  std::vector<std::string> drop;
  // The output, dropped unless the run put it in place, and its stream.
  std::optional<StagedFile> output;
  FileStream* out = nullptr;
  std::string output_name;  // what messages call the output: never a temporary file
  TEndCentral end;
  TSortedZip written{TZipSortMode::ByNone};
  TSortedZip written_by_name{TZipSortMode::ByName};
  int count = 0;
  std::vector<std::string> added_files;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kDataBlock);
  std::vector<uint8_t> encrypted;
  // The cipher of the entry being written, if it is encrypted.
  std::optional<ZipCipher> cipher;
  std::optional<ZipAesCipher> aes;
  bool assembling = false;  // no cancel checks
  std::unique_ptr<Deflater> deflater;

  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Starts the output that is to become `target`; a new file gets
  // `new_file_mode` less the umask, a replaced one keeps its mode.
  void StartOutput(const std::string& target, mode_t new_file_mode,
                   std::optional<mode_t> permissions) {
    output.emplace(target, new_file_mode);
    if (permissions) output->SetPermissions(*permissions);
    out = &output->Stream();
  }
  // Puts the finished output in place, whole.
  void PutInPlace() {
    Flushing([&] { output->Commit(); });
    out = nullptr;
  }
  // The stream of the memory entry named `name`.
  Stream& MemorySource(const std::string& name) const {
    return *std::find_if(memory.begin(), memory.end(), [&](const MemoryEntry& entry) {
              return entry.name == name;
            })->stream;
  }

  // Raises the error for output that did not reach the file, naming
  // output_name: ENotEnoughRoom when the system had no room (or gave no
  // reason), FileError otherwise.
  [[noreturn]] void OutputFailed(int error) const;
  // After a Write that came back short.
  [[noreturn]] void ShortWrite() const { OutputFailed(out->NoRoomError()); }
  // Runs `write_out` (a Seek, Sync or Close of the output, which write
  // pending bytes) and turns its FileError into OutputFailed.
  template <typename WriteOut>
  void Flushing(WriteOut write_out) {
    try {
      write_out();
    } catch (const FileError& error) {
      OutputFailed(error.Code());
    }
  }

  // Adds a written entry to both lists.
  void Joins(const TZipHeaderInfo& entry) {
    written.Add(entry);
    written_by_name.Add(entry);
  }
};

}  // namespace quorvex
