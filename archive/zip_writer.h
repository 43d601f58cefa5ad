#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/stored_name.h"
#include "archive/zip_reader.h"

namespace quorvex {

enum class TZipAction { zaUpdate, zaReplace, zaFreshen };

// The cipher of the entries written while a password is set: the traditional
// one, or AES-256 in its standard form (AE-2).
enum class EntryCipher { kTraditional, kAes256 };

// The name of the executable assembled from `archive_path`: its extension
// replaced by ".EXE", or ".EXE" appended when it has none.
std::string ExecutableNameFor(const std::string& archive_path);

// The archive writer. Every run writes the whole archive into a new file
// beside it (platform/staged_file.h) that takes the name ZipName atomically
// once complete and synced: the file at ZipName is always the old archive or
// the new one, never part of one. A rewritten archive keeps its permission
// bits; an archive named through a link is rewritten where the link leads,
// and the link stays. A run that fails or is interrupted leaves the old
// archive untouched and no other file behind. Existing entries keep their
// order and their bytes; a replaced entry takes the place of the old one; new
// entries follow in FilesList order.
//
// Archives are limited to the classic format: at most 65535 entries and 4 GiB;
// a run that would pass either limit fails with a clear message.
class TZipWriter : public TZipReader {
 public:
  // An entry written from memory: its stored name ("\" separators) and the
  // stream whose whole content it holds.
  struct MemoryEntry {
    std::string name;
    Stream* stream = nullptr;
  };

  TZipWriter() = default;

  // --- Settings -----------------------------------------------------------

  // Deflate level 1..9; 0 stores every entry.
  int PackLevel = 6;
  // How entries are encrypted while Password is set.
  EntryCipher Cipher = EntryCipher::kTraditional;
  TZipAction ZipAction = TZipAction::zaUpdate;
  bool Recurse = false;
  bool StorePaths() const { return store_paths_; }
  bool RelativePaths() const { return relative_paths_; }
  bool StoreVolumes() const { return store_volumes_; }
  // Setting a value the property already has does nothing.
  // False also clears RelativePaths and StoreVolumes.
  void SetStorePaths(bool on);
  // True also sets StorePaths and Recurse.
  void SetRelativePaths(bool on);
  // True also sets StorePaths.
  void SetStoreVolumes(bool on);
  // Patterns of files to leave out: with a "\" against the whole path
  // (backslash form), else against the file name.
  std::vector<std::string> ExcludeList;
  // Linux files carry no archive attribute to test or reset: every regular
  // file counts as having it, and resetting it changes nothing.
  bool SkipIfArchiveBitNotSet = false;
  bool ResetArchiveBitOnZip = false;
  bool AddDirEntriesOnRecurse = false;
  // Patterns of file names that are stored without compression.
  std::vector<std::string> NoCompressList;
  // Delete each added disk file after a successful run.
  bool Dispose = false;
  // Permission bits of an archive the writer creates (less the umask); an
  // archive it rewrites keeps its own.
  mode_t NewArchivePermissions = 0666;
  // When set, every archive a run writes gets exactly these bits, new or
  // rewritten, whatever it had before (files that hold secrets).
  std::optional<mode_t> ArchivePermissions;

  // --- Operations -----------------------------------------------------------

  // Adds or replaces the files, directories ("/" at the end) and patterns
  // named in FilesList; returns the number of entries written. A name that
  // exists is that file even when it holds wildcard characters; only a name
  // that names nothing is a pattern.
  int AddFiles();
  // Adds one entry holding the whole of `stream` under `name` (a stored name,
  // "\" separators). Returns 1 when written; 0 for a blank name or no stream.
  int AddFromStream(Stream* stream, const std::string& name);
  // In one run, so that the archive holds all of the changes or none: adds or
  // replaces an entry for each of `entries` and drops the entries named in
  // `drop` (stored names, letter case ignored; a name with no entry is no
  // error). A replaced entry keeps its place and new entries follow in the
  // order given, as separate AddFromStream and RemoveEntries runs would leave
  // them; a name both written and dropped is written, a name written twice
  // keeps the first. Entries with a blank name or no stream are left out, and
  // with nothing left to write or drop the archive is not touched. Each entry
  // fires the events of AddFromStream, each dropped one OnDeleteEntry (whose
  // Skip keeps it); OnZipComplete fires once. Returns the entries written.
  int UpdateEntries(std::span<const MemoryEntry> entries,
                    const std::vector<std::string>& drop = {});
  // Rewrites the archive without the entries that FilesList names: an item
  // that is the name of an entry selects it alone, any other is a pattern.
  void RemoveEntries();

  // Writes the executable ExecutableNameFor(ZipName()): the stub's bytes
  // unchanged, then every entry of the archive copied unchanged with offsets
  // that count from the start of the new file, its central directory and its
  // end record (comment kept). The output replaces any file of that name
  // atomically, as a run's archive does, and may be executed. The archive and
  // this writer's state stay as they were; no events fire and no cancel
  // request is looked at. Does nothing when ZipName is empty. Throws FileError
  // ("Cannot open file PATH: reason") when the stub cannot be read, and the
  // writer's exceptions.
  void AssembleExecutable(const std::string& stub_path);

  // Byte counters of the last run: the sizes of the files it accepted, and
  // the input bytes read so far.
  uint64_t TotalBytes() const { return total_bytes_; }
  uint64_t DoneBytes() const { return done_bytes_; }

  // --- Events ---------------------------------------------------------------

  std::function<void(TZipWriter& sender, int num_files, int64_t total_bytes,
                     const TEndCentral& end_central_record, bool& stop_now)>
      OnStartZipInfo;
  // Fires before each new entry is written, none of its data read yet; the
  // entry is written with the Password and Cipher in force when it returns,
  // so a handler may give each entry its own password.
  std::function<void(TZipWriter& sender, const std::string& fname, TZipHeaderInfo& zip_header,
                     bool& skip)>
      OnStartZip;
  std::function<void(TZipWriter& sender, const std::string& fname, int64_t uncompressed_size,
                     int64_t compressed_size, int64_t current_zip_size)>
      OnEndZip;
  std::function<void(TZipWriter& sender, int file_count)> OnZipComplete;
  std::function<void(TZipWriter& sender, const std::string& fname, bool& skip)> OnDeleteEntry;
  std::function<void(TZipWriter& sender, int ud_action, int file_index)> OnUpdate;
  std::function<void(TZipWriter& sender, const std::string& fname)> OnNoSuchFile;
  std::function<void(TZipWriter& sender, const std::string& fname, bool& skip)> OnDisposeFile;

 private:
  enum class RunMode { kFiles, kMemory, kRemove };
  struct Run;

  // One run; `memory` and `drop` as UpdateEntries takes them, for kMemory.
  int Write(RunMode mode, std::span<const MemoryEntry> memory = {},
            const std::vector<std::string>& drop = {});
  // Starts the new end record from the loaded archive's (counts 0, comment
  // kept).
  void StartFromExistingArchive(Run& run);
  // Writes the central directory and the end record; the output is then
  // complete, ready to be put in place.
  void FinishArchive(Run& run);
  // Whether a memory run drops `entry`, after OnDeleteEntry.
  bool Drops(Run& run, const TZipHeaderInfo& entry);
  void ExpandFileList();
  bool Excluded(const std::string& path) const;
  // False, after OnSkippingFile with kSkipUnstorableName, when the stored
  // name of `path` would split one of its names at a "\".
  bool Storable(const std::string& path);
  StoredNameRule NameRule() const;
  std::string StoredNameOf(const std::string& name, RunMode mode) const;
  void HandleExistingEntries(Run& run);
  // True when the name to remove `name` selects `entry`: `exact` when it is
  // the name of an entry, else as a pattern.
  bool RemovalMatches(const std::string& name, bool exact, const TZipHeaderInfo& entry) const;
  bool KeepsExisting(const TZipHeaderInfo& entry, const std::string& name, RunMode mode) const;
  void CopyEntry(Run& run, TZipHeaderInfo entry);
  bool WriteEntry(Run& run, const std::string& name);
  // What writing an entry's data found.
  struct EntryData {
    uint32_t crc = 0;
    int64_t size = 0;        // bytes read from the source
    int64_t compressed = 0;  // bytes written, without an encryption header
    bool text = true;
  };
  // Reads `source` to its end and writes it, stored or deflated, through
  // Output; `expected_size` is what the percentages count against.
  EntryData WriteData(Run& run, Stream& source, int64_t expected_size, bool store);
  void Output(Run& run, std::span<const uint8_t> block, bool encrypt);

  bool store_paths_ = false;
  bool relative_paths_ = false;
  bool store_volumes_ = false;
  uint64_t total_bytes_ = 0;
  uint64_t done_bytes_ = 0;
};

}  // namespace quorvex
