/*
 * Adds, replaces and removes entries by writing a whole new archive and then putting it in place.
 * The public operations lead to Write, which keeps the state of one pass in a Run: the output, the
 * headers written so far, the ciphers and the deflater. HandleExistingEntries walks the old
 * directory and copies, drops or rewrites entries, taking the names it has matched for adding out
 * of FilesList; WriteEntry then appends the names that are left, and FinishArchive writes the
 * central directory from the headers collected. Data for a new entry flows from its source through
 * WriteData to Output, which encrypts it when a cipher is set.
 */
#include "archive/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

#include "archive/ascii.h"
#include "archive/byte_order.h"
#include "archive/deflater.h"
#include "archive/dos_time.h"
#include "archive/wildcard.h"
#include "archive/writer_run.h"
#include "archive/zip_crypt.h"
#include "archive/zip_errors.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

constexpr size_t kCrcBlock = 128 * 1024;
constexpr int64_t kMaxArchiveOffset = 0xFFFFFFFF;
constexpr size_t kMaxEntries = 0xFFFF;
// How often an encrypted entry is written before a source that keeps
// changing fails the run.
constexpr int kEncryptionAttempts = 3;

uint32_t Crc32Of(uint32_t crc, std::span<const uint8_t> block) {
  return static_cast<uint32_t>(crc32(crc, block.data(), static_cast<uInt>(block.size())));
}

// The CRC and length of what a source holds from its position on.
struct SourceSum {
  uint32_t crc = 0;
  int64_t size = 0;
};

SourceSum SumOf(Stream& source) {
  std::vector<uint8_t> block(kCrcBlock);
  SourceSum sum{Crc32Of(0, {}), 0};
  for (size_t n; (n = source.Read(block.data(), block.size())) > 0;) {
    sum.crc = Crc32Of(sum.crc, std::span(block.data(), n));
    sum.size += static_cast<int64_t>(n);
  }
  return sum;
}

// Deflated data is marked as text when binary bytes (0..6, 128..255) are
// no more than a quarter as many as text bytes (7..127) in the first block.
bool LooksLikeText(std::span<const uint8_t> block) {
  size_t binary = 0;
  size_t text = 0;
  for (uint8_t b : block) {
    if (b <= 6 || b >= 128) {
      ++binary;
    } else {
      ++text;
    }
  }
  // The division rounds down: 100 text bytes allow 25 binary ones, while 3 text bytes allow none.
  return binary <= text / 4;
}

// The length of the data descriptor that follows an entry's data (flag bit
// 3): CRC and two sizes, 4 bytes each or 8 when the local extra field holds
// the large-size field (ID 1), after an optional signature. `extra_start` is
// where the local extra field begins; the stream position is left anywhere.
int64_t DataDescriptorSize(Stream& in, int64_t extra_start, const TZipHeaderInfo& entry) {
  std::vector<uint8_t> extra(entry.LocalExtraLength);
  in.Seek(extra_start);
  bool large_sizes = false;
  if (in.Read(extra.data(), extra.size()) == extra.size()) {
    // Each record is a 2-byte ID and a 2-byte length ahead of its data, so a step is at least 4
    // bytes and the loop ends even when records are empty.
    for (size_t at = 0; at + 4 <= extra.size(); at += 4 + GetU16(&extra[at + 2])) {
      if (GetU16(&extra[at]) == zip_format::kExtraLargeSizes) large_sizes = true;
    }
  }
  std::array<uint8_t, 4> signature{};
  in.Seek(extra_start + entry.LocalExtraLength + entry.CompressedSize);
  const bool signed_descriptor = in.Read(signature.data(), signature.size()) == signature.size() &&
                                 GetU32(signature.data()) == zip_format::kDataDescriptorSignature;
  // With a signature and 4-byte sizes this is 4 + 4 + 8 = 16; without a signature and with 8-byte
  // sizes it is 0 + 4 + 16 = 20.
  return (signed_descriptor ? 4 : 0) + 4 + (large_sizes ? 16 : 8);
}

}  // namespace

// Offsets and sizes become 32-bit fields on disk, where a larger value would lose its upper bits;
// 0xFFFFFFFF itself is still accepted. During Write the exception comes before PutInPlace.
void CheckArchiveLimit(int64_t value) {
  if (value > kMaxArchiveOffset) {
    throw std::runtime_error("The archive would be larger than 4 GiB, the most its format holds");
  }
}

void TZipWriter::Run::OutputFailed(int error) const {
  if (error == 0 || IsNoRoomError(error)) throw ENotEnoughRoom(output_name, error);
  throw FileError(MessageAbout("Cannot write", output_name, error), error);
}

std::string ExecutableNameFor(const std::string& archive_path) {
  return WithExtension(archive_path, ".EXE");
}

// Relative paths and volumes need stored paths. The three setters keep that rule: turning paths
// off turns both off, and turning either on turns paths on. Turning one of them off again leaves
// paths and Recurse as they are.
void TZipWriter::SetStorePaths(bool on) {
  if (on == store_paths_) return;
  store_paths_ = on;
  if (!on) relative_paths_ = store_volumes_ = false;
}

void TZipWriter::SetRelativePaths(bool on) {
  if (on == relative_paths_) return;
  relative_paths_ = on;
  if (on) store_paths_ = Recurse = true;
}

void TZipWriter::SetStoreVolumes(bool on) {
  if (on == store_volumes_) return;
  store_volumes_ = on;
  if (on) store_paths_ = true;
}

int TZipWriter::AddFiles() {
  const int count = Write(RunMode::kFiles);
  if (OnZipComplete) OnZipComplete(*this, count);
  return count;
}

int TZipWriter::AddFromStream(Stream* stream, const std::string& name) {
  const MemoryEntry entry{name, stream};
  return UpdateEntries(std::span(&entry, 1));
}

// Names travel in FilesList as those of files do, while the Run finds each stream by its name.
// Entries with no stream or a blank name are left out, and with nothing to write or drop the
// archive is not touched.
int TZipWriter::UpdateEntries(std::span<const MemoryEntry> entries,
                              const std::vector<std::string>& drop) {
  std::vector<MemoryEntry> written;
  for (const MemoryEntry& entry : entries) {
    if (entry.stream != nullptr && !TrimmedBlanks(entry.name).empty()) written.push_back(entry);
  }
  if (written.empty() && drop.empty()) return 0;
  // A cancel requested before this call must not stop it.
  ClearCancel();
  FilesList.clear();
  for (const MemoryEntry& entry : written) {
    entry.stream->Seek(0);
    FilesList.push_back(entry.name);
  }
  int count = 0;
  try {
    count = Write(RunMode::kMemory, written, drop);
  } catch (...) {
    CloseFile();
    throw;
  }
  CloseFile();
  if (OnZipComplete) OnZipComplete(*this, count);
  return count;
}

void TZipWriter::RemoveEntries() { Write(RunMode::kRemove); }

StoredNameRule TZipWriter::NameRule() const {
  return StoredNameRule{.store_paths = store_paths_,
                        .relative_paths = relative_paths_,
                        .store_volumes = store_volumes_,
                        .root_dir = StoredFormOfPath(RootDir())};
}

// Names of memory entries are in stored form already; those of files are converted first.
// HandleExistingEntries and WriteEntry both use this, so a name matches the entry it would create.
std::string TZipWriter::StoredNameOf(const std::string& name, RunMode mode) const {
  const std::string stored = mode == RunMode::kMemory ? name : StoredFormOfPath(name);
  StoredNameParts parts = StoredNameFor(stored, NameRule());
  return parts.directory + parts.file_name;
}

int TZipWriter::Write(RunMode mode, std::span<const MemoryEntry> memory,
                      const std::vector<std::string>& drop) {
  if (TrimmedBlanks(ZipName()).empty()) return 0;
  const TZipSortMode sort_mode = SortMode();
  const bool keep_open = KeepZipOpen;
  KeepZipOpen = true;
  SetSortMode(TZipSortMode::ByNone);
  total_bytes_ = done_bytes_ = 0;

  Run run;
  run.mode = mode;
  run.memory = memory;
  run.drop = drop;
  run.output_name = ZipName();
  auto restore = [&] {
    SetSortMode(sort_mode);
    KeepZipOpen = keep_open;
    if (!KeepZipOpen) CloseFile();
    FilesList.clear();
  };
  try {
    if (mode == RunMode::kFiles && !FilesList.empty()) ExpandFileList();

    if (!StatPath(ZipName())) {
      // A file kept open from an archive of this name that has gone since
      // would outlive the run and hold the deleted file.
      CloseFile();
      run.StartOutput(ZipName(), NewArchivePermissions, ArchivePermissions);
    } else {
      // While the mode is not izAssumeBad, a file without an end record makes OpenAndLoad throw
      // before any output is started, so an unrelated file is not replaced by an archive.
      OpenAndLoad();
      StartFromExistingArchive(run);
      run.StartOutput(ZipName(), NewArchivePermissions, ArchivePermissions);
      HandleExistingEntries(run);
    }

    if (mode != RunMode::kRemove && !FilesList.empty()) {
      bool stop_now = false;
      if (OnStartZipInfo) {
        OnStartZipInfo(*this, static_cast<int>(FilesList.size()),
                       static_cast<int64_t>(total_bytes_), run.end, stop_now);
      }
      if (stop_now) throw EUserCanceled(EUserCanceled::kZipCanceled);
      for (const std::string& name : FilesList) {
        if (WriteEntry(run, name)) ++run.count;
      }
    }

    FinishArchive(run);
    // Copying from the old archive is finished once FinishArchive has run, so its file can be
    // closed before the new one takes its place.
    CloseFile();
    run.PutInPlace();

    // Source files are removed only after the new archive is in place; an earlier failure leaves
    // them untouched. added_files lacks directories, entries from memory and files whose existing
    // entry was kept.
    if (Dispose) {
      for (const std::string& file : run.added_files) {
        bool skip = false;
        if (OnDisposeFile) OnDisposeFile(*this, file, skip);
        if (!skip) RemoveFile(file);
      }
    }
    AdoptDirectory(std::move(run.written), run.end);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return run.count;
}

// The old end record carries the archive comment over, so the comment is loaded while the old file
// is still open. The counts start at 0 and are set by FinishArchive.
void TZipWriter::StartFromExistingArchive(Run& run) {
  run.end = EndRecord();
  run.end.EntriesThisDisk = run.end.TotalEntries = 0;
  if (run.end.CommentLength != 0 && !run.end.Comment().has_value() &&
      !run.end.LoadComment(ArchiveFile())) {
    run.end.CommentLength = 0;  // a comment that is not there is not carried
  }
}

void TZipWriter::FinishArchive(Run& run) {
  FileStream& out = *run.out;
  // Checked before the count is narrowed to 16 bits below, where 65536 would become 0.
  if (run.written.Count() > kMaxEntries) {
    throw std::runtime_error(
        "The archive would hold more than 65535 entries, the most its format holds");
  }
  // The output has to stand right behind the last entry here; WriteEntry returns to that place
  // after rewriting its header.
  run.end.CentralOffset = out.Position();
  run.end.CentralStartDisk = 0;
  for (size_t i = 0; i < run.written.Count(); ++i) {
    if (!run.written[i].WriteCentral(out)) run.ShortWrite();
  }
  run.end.CentralSize = out.Position() - run.end.CentralOffset;
  CheckArchiveLimit(out.Position());
  run.end.ThisDisk = 0;
  run.end.EntriesThisDisk = run.end.TotalEntries = static_cast<uint16_t>(run.written.Count());
  if (!run.end.Write(out)) run.ShortWrite();
  // An entry written again may have left longer data behind.
  run.Flushing([&] { out.Truncate(); });
}

bool TZipWriter::Drops(Run& run, const TZipHeaderInfo& entry) {
  const auto name = std::find_if(run.drop.begin(), run.drop.end(), [&](const std::string& drop) {
    return AsciiEqualIgnoreCase(drop, entry.StoredName());
  });
  if (name == run.drop.end()) return false;
  // Each name drops one entry, as RemoveEntries takes it.
  run.drop.erase(name);
  // The name is already used up when the handler is asked, so a drop it refuses is not offered
  // again for a second entry of that name.
  bool skip = false;
  if (OnDeleteEntry) OnDeleteEntry(*this, entry.StoredName(), skip);
  return !skip;
}

// A pattern with a backslash is held against the whole stored name, any other against the file
// name alone: "docs\*.txt" is compared with "docs\a.txt", but "*.txt" with "a.txt".
bool TZipWriter::RemovalMatches(const std::string& name, bool exact,
                                const TZipHeaderInfo& entry) const {
  const std::string pattern = AsciiLowered(name);
  if (exact || !HasWildcards(pattern)) return pattern == AsciiLowered(entry.StoredName());
  const bool whole_name = pattern.find('\\') != std::string::npos;
  return WildcardMatch(pattern, whole_name ? entry.StoredName() : entry.FileName());
}

// Packed DOS times compare as plain numbers, since the date sits above the time. They count in
// steps of two seconds, and an equal time keeps the entry, so a change within the stored step does
// not cause an update.
bool TZipWriter::KeepsExisting(const TZipHeaderInfo& entry, const std::string& name,
                               RunMode mode) const {
  if (mode == RunMode::kMemory || ZipAction == TZipAction::zaReplace) return false;
  const std::optional<FileStatus> status = StatPath(name);
  const uint32_t file_time =
      DosDateTimeFromTime(status ? status->modified.tv_sec : std::time(nullptr));
  return entry.DosDateTime >= file_time;
}

// keys runs parallel to FilesList, and so does exact when removing: what is erased from one must
// be erased from the other at the same place, or later names would be paired with the wrong item.
void TZipWriter::HandleExistingEntries(Run& run) {
  // Stored names of the names to add, computed once.
  std::vector<std::string> keys;
  if (run.mode != RunMode::kRemove) {
    for (const std::string& name : FilesList) keys.push_back(StoredNameOf(name, run.mode));
  }
  TSortedZip& directory = Directory();
  // A name to remove that is the name of an entry is that entry, even with
  // wildcard characters in it; any other is a pattern.
  std::vector<bool> exact;
  if (run.mode == RunMode::kRemove) {
    const TSortedZip by_name = TSortedZip::ViewOf(directory, TZipSortMode::ByName);
    for (const std::string& name : FilesList) exact.push_back(by_name.FindName(name) >= 0);
  }
  for (size_t i = 0; i < directory.Count(); ++i) {
    TZipHeaderInfo entry = directory[i];
    // WriteCentral writes a comment only when it is loaded, so it is fetched from the old archive
    // now. An unreadable one becomes "", and SetComment brings CommentLength down to match.
    if (entry.CommentLength != 0 && !entry.Comment().has_value()) {
      entry.SetComment(ReadEntryComment(entry));
    }
    if (run.mode == RunMode::kRemove) {
      size_t match = 0;
      while (match < FilesList.size() && !RemovalMatches(FilesList[match], exact[match], entry)) {
        ++match;
      }
      if (match == FilesList.size()) {
        CopyEntry(run, entry);
        continue;
      }
      bool skip = false;
      if (OnDeleteEntry) OnDeleteEntry(*this, entry.StoredName(), skip);
      // A pattern stays for further entries until the handler refuses one of its matches; a plain
      // name serves for one entry.
      const bool used_up = skip || exact[match] || !HasWildcards(FilesList[match]);
      if (used_up) {
        FilesList.erase(FilesList.begin() + static_cast<std::ptrdiff_t>(match));
        exact.erase(exact.begin() + static_cast<std::ptrdiff_t>(match));
      }
      if (skip) {
        CopyEntry(run, entry);
      } else {
        ++run.count;
      }
      continue;
    }
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) {
      return AsciiEqualIgnoreCase(k, entry.StoredName());
    });
    if (key == keys.end()) {
      if (!Drops(run, entry)) CopyEntry(run, entry);
      continue;
    }
    const auto position = key - keys.begin();
    const std::string name = FilesList[static_cast<size_t>(position)];
    FilesList.erase(FilesList.begin() + position);
    keys.erase(key);
    if (KeepsExisting(entry, name, run.mode)) {
      if (OnUpdate) OnUpdate(*this, 1, static_cast<int>(i));
      CopyEntry(run, entry);
    } else {
      if (OnUpdate) OnUpdate(*this, 0, static_cast<int>(i));
      // Written at once, so the new version takes the old one's place in the order of entries.
      if (WriteEntry(run, name)) ++run.count;
    }
  }
}

void TZipWriter::Output(Run& run, std::span<const uint8_t> block, bool encrypt) {
  std::span<const uint8_t> data = block;
  // The block is const and may be the read buffer, so a copy is encrypted. CopyEntry passes false
  // because its data is already in final form, and run.cipher may still be set from an entry
  // written before.
  if (encrypt && (run.cipher || run.aes)) {
    run.encrypted.assign(block.begin(), block.end());
    if (run.cipher) run.cipher->Encrypt(run.encrypted);
    if (run.aes) run.aes->Encrypt(run.encrypted);
    data = run.encrypted;
  }
  if (run.out->Write(data.data(), data.size()) != data.size()) run.ShortWrite();
  if (!run.assembling) CheckCancel();
}

// Moves an entry over as raw bytes, without unpacking it. It is taken by value because WriteLocal
// replaces LocalHeaderOffset with the new position; the old offset has to be used before that.
void TZipWriter::CopyEntry(Run& run, TZipHeaderInfo entry) {
  FileStream& in = ArchiveFile();
  const std::optional<LocalHeaderLayout> layout =
      ReadLocalHeaderLayout(in, entry.LocalHeaderOffset);
  if (!layout) throw EFatalUnzipError();
  // The local extra field may differ in length from the central one, and the bytes copied below
  // are the local ones, so the new header must state their length.
  entry.LocalExtraLength = layout->extra_length;
  const int64_t data_start = layout->extra_start;
  if (!entry.WriteLocal(*run.out)) run.ShortWrite();
  CheckArchiveLimit(entry.LocalHeaderOffset);

  int64_t remaining = entry.LocalExtraLength + entry.CompressedSize;
  // Extra field, data and descriptor are copied in one piece: 10 + 500 + 16 bytes make 526.
  // Measuring the descriptor moves the input, hence the seek that follows.
  if (entry.HasDataDescriptor()) remaining += DataDescriptorSize(in, data_start, entry);
  in.Seek(data_start);
  while (remaining > 0) {
    const size_t size = static_cast<size_t>(std::min<int64_t>(remaining, kDataBlock));
    if (in.Read(run.buffer.data(), size) != size) throw EFatalUnzipError();
    Output(run, std::span(run.buffer.data(), size), /*encrypt=*/false);
    remaining -= static_cast<int64_t>(size);
  }
  run.Joins(entry);
}

TZipWriter::EntryData TZipWriter::WriteData(Run& run, Stream& source, int64_t expected_size,
                                            bool store) {
  // One deflater serves the whole run and is reset for each entry, so its level is fixed by the
  // first entry that is packed. Levels above 9 are taken as 9, the highest of zlib.
  if (!store && !run.deflater) run.deflater = std::make_unique<Deflater>(std::min(PackLevel, 9));
  if (!store) run.deflater->Reset();
  EntryData data;
  data.crc = Crc32Of(0, {});
  const ByteSink sink = [&](std::span<const uint8_t> block) {
    Output(run, block, /*encrypt=*/true);
    data.compressed += static_cast<int64_t>(block.size());
  };
  for (;;) {
    const size_t n = source.Read(run.buffer.data(), run.buffer.size());
    if (n == 0) break;
    const std::span<const uint8_t> block(run.buffer.data(), n);
    if (data.size == 0) data.text = LooksLikeText(block);
    data.crc = Crc32Of(data.crc, block);
    data.size += static_cast<int64_t>(n);
    done_bytes_ += n;
    if (store) {
      sink(block);
    } else {
      run.deflater->Deflate(block, /*finish=*/false, sink);
    }
    ReportPercent(data.size, expected_size, static_cast<int64_t>(done_bytes_),
                  static_cast<int64_t>(total_bytes_));
  }
  if (!store) run.deflater->Deflate({}, /*finish=*/true, sink);
  return data;
}

// The header is written twice: first to hold the place, then, once the data has passed through,
// with its real sizes and CRC. Each return of false comes before the first write, so a name that
// is passed over leaves no bytes in the output.
bool TZipWriter::WriteEntry(Run& run, const std::string& name) {
  const bool memory = run.mode == RunMode::kMemory;
  const bool directory_entry = memory ? name.ends_with('\\') : name.ends_with('/');
  TZipHeaderInfo header;
  std::unique_ptr<FileStream> file_source;
  Stream* source = nullptr;

  // Source, time stamp and attributes.
  if (memory || directory_entry) {
    const std::optional<FileStatus> status = memory ? std::nullopt : StatPath(name);
    header.DosDateTime = DosDateTimeFromTime(status ? status->modified.tv_sec : std::time(nullptr));
    header.ExternalAttributes = zip_format::kAttrArchive;
    if (memory) source = &run.MemorySource(name);
  } else {
    const std::optional<FileStatus> status = StatPath(name);
    if (status ? status->is_directory : !IsSymbolicLink(name))
      return false;  // a directory, or gone
    header.ExternalAttributes = DosAttributes(name);
    for (;;) {
      try {
        file_source = std::make_unique<FileStream>(name, FileStream::Mode::kRead);
        break;
      } catch (const FileError&) {
        bool retry = false;
        if (OnSkippingFile) OnSkippingFile(*this, kSkipSourceUnreadable, name, -1, retry);
        if (!retry) return false;
      }
    }
    header.DosDateTime = DosDateTimeFromTime(status->modified.tv_sec);
    source = file_source.get();
  }
  header.UncompressedSize = directory_entry ? 0 : source->Size();

  const StoredNameParts parts = SplitStoredName(StoredNameOf(name, run.mode));
  header.SetFileName(directory_entry ? "" : parts.file_name);
  header.SetDirectory(parts.directory);
  // A directory named without its path would be an entry without a name.
  if (header.StoredName().empty()) return false;
  FileStream& out = *run.out;
  header.LocalHeaderOffset = out.Position();
  header.InternalAttributes = zip_format::kInternalNew;
  header.DiskNumberStart = 0;
  if (directory_entry) {
    header.CompressionMethod = zip_format::kMethodStored;
    header.Crc32 = 0;
  }

  if (run.written_by_name.FindName(header.StoredName()) >= 0) {
    bool retry = false;
    if (OnSkippingFile) OnSkippingFile(*this, kSkipTargetExists, name, -1, retry);
    // A duplicate will not be read, so its size leaves the total; min keeps the unsigned total
    // from wrapping when the size is larger.
    total_bytes_ -= std::min(total_bytes_, static_cast<uint64_t>(header.UncompressedSize));
    return false;
  }
  bool skip = false;
  if (OnStartZip) OnStartZip(*this, name, header, skip);
  if (skip) return false;

  const bool store =
      PackLevel <= 0 ||
      std::any_of(NoCompressList.begin(), NoCompressList.end(), [&](const std::string& pattern) {
        return WildcardMatch(pattern, header.FileName());
      });
  // The strong cipher's entries carry its record in their extra field.
  const bool aes = !directory_entry && !Password.empty() && Cipher == EntryCipher::kAes256;
  std::optional<AesExtraRecord> aes_record;
  if (aes) {
    header.Aes = AesExtraField{kAesVendorVersion, kAesStrength256,
                               store ? zip_format::kMethodStored : zip_format::kMethodDeflated};
    aes_record = EncodeAesExtra(*header.Aes);
    // Set before write_local, since the header states the length of the record that follows the
    // name. Both calls of write_local then write the same number of bytes, and the second does not
    // run into the data.
    header.LocalExtraLength = static_cast<uint16_t>(aes_record->size());
  }
  const auto write_local = [&] {
    if (!header.WriteLocal(out)) run.ShortWrite();
    if (aes_record && out.Write(aes_record->data(), aes_record->size()) != aes_record->size())
      run.ShortWrite();
  };
  write_local();
  CheckArchiveLimit(header.LocalHeaderOffset);
  if (directory_entry) {
    if (OnEndZip) OnEndZip(*this, name, 0, 0, 0);
    run.Joins(header);
    return true;
  }

  const int64_t data_start = out.Position();
  const uint64_t done_before = done_bytes_;
  EntryData data;
  for (int attempt = 1;; ++attempt) {
    run.cipher.reset();
    run.aes.reset();
    std::optional<SourceSum> first;
    if (aes) {
      // A random salt, then the password verifier; the code follows the data.
      std::array<uint8_t, kAesSaltSize> salt{};
      FillRandom(salt);
      const ZipAesKeys keys(Password, salt);
      run.aes.emplace(keys);
      if (out.Write(salt.data(), salt.size()) != salt.size() ||
          out.Write(keys.Verifier().data(), kAesVerifierSize) != kAesVerifierSize) {
        run.ShortWrite();
      }
    } else if (!Password.empty()) {
      // The header carries CRC bytes, so the CRC comes first.
      first = SumOf(*source);
      source->Seek(0);
      run.cipher.emplace(Password);
      const auto encryption_header = MakeEncryptionHeader(*run.cipher, first->crc);
      if (out.Write(encryption_header.data(), encryption_header.size()) !=
          encryption_header.size()) {
        run.ShortWrite();
      }
    }
    data = WriteData(run, *source, header.UncompressedSize, store);
    if (run.aes) {
      const std::array<uint8_t, kAesAuthCodeSize> code = run.aes->AuthCode();
      if (out.Write(code.data(), code.size()) != code.size()) run.ShortWrite();
      run.aes.reset();
    }
    // A source that changed between its two readings would leave a check
    // byte that no password matches: such an entry is written again.
    if (!first || (first->crc == data.crc && first->size == data.size)) break;
    if (attempt == kEncryptionAttempts) throw ESourceChanged(name);
    // Progress is set back along with the output, so repeated bytes are not counted twice. A
    // shorter second version leaves a tail, which later writes cover or FinishArchive cuts off.
    done_bytes_ = done_before;
    run.Flushing([&] { out.Seek(data_start); });
    source->Seek(0);
  }
  // The sizes are what was read: a file that changed meanwhile stays consistent.
  header.UncompressedSize = data.size;
  header.CompressedSize = data.compressed;
  if (store) {
    header.CompressionMethod = zip_format::kMethodStored;
    header.InternalAttributes = zip_format::kInternalBinary;
  } else {
    header.CompressionMethod = zip_format::kMethodDeflated;
    header.GeneralFlags |= zip_format::DeflateLevelFlags(PackLevel);
    header.InternalAttributes = data.text ? zip_format::kInternalText : zip_format::kInternalBinary;
  }
  header.Crc32 = data.crc;
  if (aes) {
    // The authentication code stands in for the CRC, which is not stored.
    header.GeneralFlags |= zip_format::kFlagEncrypted;
    header.CompressionMethod = kAesMethod;
    header.VersionNeeded = zip_format::kVersionAes;
    header.Crc32 = 0;
    // Salt, verifier and authentication code lie inside the entry's data but were not counted by
    // WriteData.
    header.CompressedSize += kAesOverhead;
  } else if (!Password.empty()) {
    header.GeneralFlags |= zip_format::kFlagEncrypted;
    header.CompressedSize += kEncryptionHeaderSize;
  }
  // Checked on its own because data over 4 GiB can pack to less, which the check of the end
  // position would let through.
  CheckArchiveLimit(header.UncompressedSize);
  const int64_t end = out.Position();
  CheckArchiveLimit(end);
  // WriteLocal takes LocalHeaderOffset from the stream position, so seeking to the old offset
  // leaves that field as it was. The second seek returns to the end, where the next entry or the
  // central directory goes.
  run.Flushing([&] { out.Seek(header.LocalHeaderOffset); });
  write_local();
  run.Flushing([&] { out.Seek(end); });

  file_source.reset();
  if (OnEndZip) OnEndZip(*this, name, header.UncompressedSize, header.CompressedSize, out.Size());
  run.Joins(header);
  if (!memory) run.added_files.push_back(name);
  return true;
}

}  // namespace quorvex
