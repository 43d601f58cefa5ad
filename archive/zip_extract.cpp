// Extraction: selecting entries, and unpacking each into a file or a stream.
#include <zlib.h>

#include <array>
#include <optional>

#include "archive/ascii.h"
#include "archive/dos_time.h"
#include "archive/extraction_target.h"
#include "archive/inflater.h"
#include "archive/stored_name.h"
#include "archive/wildcard.h"
#include "archive/zip_aes.h"
#include "archive/zip_crypt.h"
#include "archive/zip_errors.h"
#include "archive/zip_reader.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// The strong cipher's record in the local extra field of the entry laid out
// as `layout`; the file is left at the entry's data.
std::optional<AesExtraField> LocalAesField(Stream& file, const LocalHeaderLayout& layout) {
  // A short read gives no record at all, and the caller then falls back on the one from the
  // central directory. The seek to the data happens either way, because the password check reads
  // on from there.
  std::vector<uint8_t> extra(layout.extra_length);
  file.Seek(layout.extra_start);
  const bool read = file.Read(extra.data(), extra.size()) == extra.size();
  file.Seek(layout.DataStart());
  return read ? FindAesExtra(extra) : std::nullopt;
}

constexpr size_t kInputBlock = 32 * 1024;

// True when `path`, as far as it exists, resolves to a place inside
// `dest_dir` (empty: the root), so that links cannot lead elsewhere.
bool InsideDestination(const std::string& path, const std::string& dest_dir) {
  // A destination that cannot be resolved leaves `base` empty and everything is refused, so
  // Extract makes the destination directory before the first entry.
  const std::string base = RealPath(dest_dir.empty() ? "/" : dest_dir).value_or("");
  if (base.empty()) return false;
  std::string existing = path;
  // The path may not exist yet, so the walk climbs to its nearest existing ancestor and that one
  // is resolved. A trailing slash goes first, so that DirectoryOf moves up a level instead of
  // returning the same directory.
  while (!existing.empty() && existing != "/" && !StatPath(existing)) {
    if (existing.back() == '/') existing.pop_back();
    existing = DirectoryOf(existing);
  }
  const std::string resolved = RealPath(existing.empty() ? "." : existing).value_or("");
  if (base == "/") return !resolved.empty();
  // The character after the prefix has to be a slash. With the base "/out", "/out/a" passes, while
  // "/outside" shares the first four characters but has an "s" where the slash should be.
  return resolved == base ||
         (resolved.size() > base.size() && resolved.compare(0, base.size(), base) == 0 &&
          resolved[base.size()] == '/');
}

}  // namespace

// What one extraction keeps from entry to entry: its target, its counters
// and its buffers.
struct TZipReader::Extraction {
  Stream* stream_target = nullptr;  // null when extracting to files
  // Unpacked bytes written over the whole run, reported against `total`, the stated sizes of the
  // selected files.
  int64_t done = 0;
  int64_t total = 0;
  std::vector<uint8_t> input = std::vector<uint8_t>(kInputBlock);
};

int TZipReader::ExtractFiles() { return Extract(nullptr); }

int TZipReader::ExtractToStream(Stream* stream, const std::string& name) {
  // Returns before FilesList is replaced or an event is raised, so a null stream or a blank name
  // changes nothing.
  if (stream == nullptr || TrimmedBlanks(name).empty()) return 0;
  FilesList = {name};
  return Extract(stream);
}

// Marks the entries that DoAll or FilesList selects, then passes them to ExtractEntry in the order
// of the view. A null `target` means files under dest_dir_. Returns the number of entries that
// ExtractEntry reported as unpacked; skipped entries and directory entries are not counted.
int TZipReader::Extract(Stream* target) {
  cancel_ = false;
  const bool keep_open = KeepZipOpen;
  // Forced on so that the archive stays open from entry to entry; `finish` restores the caller's
  // setting and drops file_ if it was off.
  KeepZipOpen = true;
  int count = 0;
  // Runs on the normal path and on an exception alike, so the completion event, the cleared
  // FilesList and the reset cancel flag do not depend on how the run ended.
  auto finish = [&] {
    FilesList.clear();
    if (OnUnZipComplete) OnUnZipComplete(*this, count);
    KeepZipOpen = keep_open;
    if (!KeepZipOpen) file_.reset();
    cancel_ = false;
  };
  try {
    OpenAndLoad();
    if (target == nullptr && !dest_dir_.empty() && !DirectoryExists(dest_dir_)) {
      MakeDirectories(dest_dir_);
    }
    TSortedZip& entries = view();
    // An item that is the name of an entry selects that entry alone, even
    // when it holds wildcard characters (names may); any other is a pattern.
    struct Selector {
      std::string text;
      bool exact;
    };
    // FindName needs a view sorted by name, while `entries` keeps its own order for the
    // extraction.
    const TSortedZip by_name = TSortedZip::ViewOf(entries, TZipSortMode::ByName);
    std::vector<Selector> selectors;
    for (const std::string& item : FilesList) {
      selectors.push_back({AsciiLowered(item), by_name.FindName(item) >= 0});
    }
    int num_files = 0;
    int64_t total = 0;
    for (size_t i = 0; i < entries.Count(); ++i) {
      TZipHeaderInfo& entry = entries[i];
      const std::string name = AsciiLowered(entry.StoredName());
      entry.MarkedForExtract = DoAll;
      for (size_t p = 0; !entry.MarkedForExtract && p < selectors.size(); ++p) {
        const Selector& selector = selectors[p];
        entry.MarkedForExtract =
            selector.exact ? selector.text == name : WildcardMatch(selector.text, name);
      }
      // Directory entries take part only when directories are recreated. Even then they stay out
      // of the file count and the byte total announced to the owner.
      if (entry.FileName().empty() && !RecreateDirs) entry.MarkedForExtract = false;
      if (entry.MarkedForExtract && !entry.FileName().empty()) {
        ++num_files;
        total += entry.UncompressedSize;
      }
    }
    bool stop_now = false;
    if (OnStartUnZipInfo) OnStartUnZipInfo(*this, num_files, total, stop_now);
    if (!stop_now) {
      Extraction run;
      run.stream_target = target;
      run.total = total;
      for (size_t i = 0; i < entries.Count(); ++i) {
        if (!entries[i].MarkedForExtract) continue;
        bool retry = false;
        // ExtractEntry asks for another round when a new password was supplied after the data
        // turned out wrong. The entry's size stays in the total for that round and is taken out
        // only when the entry is given up.
        do {
          retry = false;
          if (ExtractEntry(run, static_cast<int>(i), retry)) {
            ++count;
          } else if (!retry) {
            run.total -= entries[i].UncompressedSize;
          }
        } while (retry);
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return count;
}

// Reports a skipped entry and returns the handler's wish to try again, false without a handler.
// Only the loop that creates the target file acts on the answer; the other callers skip
// regardless.
bool TZipReader::Skipping(int reason, const std::string& name, int index) {
  bool retry = false;
  if (OnSkippingFile) OnSkippingFile(*this, reason, name, index, retry);
  return retry;
}

bool TZipReader::ShouldOverwrite(int index, const TZipHeaderInfo& entry,
                                 const std::string& target) {
  switch (OverwriteMode) {
    case TUZOverwriteMode::Always:
      return true;
    case TUZOverwriteMode::Never:
      return false;
    case TUZOverwriteMode::Prompt: {
      if (OnPromptForOverwrite) {
        // Starts as false, so a handler that leaves it alone keeps the existing file. Without a
        // handler or a message box the file is kept as well.
        bool overwrite = false;
        OnPromptForOverwrite(*this, overwrite, index, target);
        return overwrite;
      }
      if (!ShowMessage) return false;
      return ShowMessage(MessageKind::kConfirmation, "File Exists Alert",
                         "Replace existing file " + entry.FileName() + "?",
                         MessageButtons::kYesNo) == MessageAnswer::kYes;
    }
    case TUZOverwriteMode::ifNewer:
    case TUZOverwriteMode::ifOlder: {
      const auto status = StatPath(target);
      // An entry without a valid time counts as written now, and a file whose status cannot be
      // read counts as written at time 0. Both comparisons are strict, so equal times keep the
      // existing file in either mode.
      const std::time_t entry_time =
          TimeFromDosDateTime(entry.DosDateTime).value_or(std::time(nullptr));
      const std::time_t file_time = status ? status->modified.tv_sec : 0;
      return OverwriteMode == TUZOverwriteMode::ifNewer ? entry_time > file_time
                                                        : entry_time < file_time;
    }
  }
  return false;
}

// Tries Password, then whatever OnBadPassword supplies, until the header's check byte matches or
// the password comes back unchanged. On success `cipher` has already consumed the 12 header bytes
// and the file stands at the data. One byte is compared, so about one wrong password in 256
// passes; ExtractEntry catches those by the CRC.
bool TZipReader::CheckPassword(int index, TZipHeaderInfo& entry, std::optional<ZipCipher>& cipher) {
  std::string candidate = Password;
  const uint8_t check = EncryptionCheckByte(entry.GeneralFlags, entry.Crc32, entry.DosDateTime);
  const int64_t header_start = file_->Position();
  for (;;) {
    std::array<uint8_t, kEncryptionHeaderSize> header{};
    // The header is read anew for each attempt, because checking it decrypts the buffer in place.
    // The cipher is also built anew, since its keys have advanced.
    file_->Seek(header_start);
    if (entry.CompressedSize < kEncryptionHeaderSize ||
        file_->Read(header.data(), header.size()) != header.size()) {
      throw EFatalUnzipError();
    }
    ZipCipher attempt(candidate);
    if (CheckEncryptionHeader(attempt, header, check)) {
      cipher = attempt;
      // From here the size covers the data alone: 112 bytes with the header become 100.
      entry.CompressedSize -= kEncryptionHeaderSize;
      return true;
    }
    std::string new_password = candidate;
    if (OnBadPassword) OnBadPassword(*this, index, new_password);
    // Without a handler the password cannot change, so the loop ends after the first attempt.
    if (new_password == candidate) break;
    // Stored in the reader too, so that later entries start with the password given here.
    Password = candidate = new_password;
  }
  Skipping(kSkipWrongPassword, entry.StoredName(), index);
  return false;
}

// Reads the salt and the verifier once, as they are the same for every candidate, and leaves the
// file at the encrypted data. Returns the derived keys, or nothing when no password fits. The size
// check makes sure the entry can also hold the authentication code behind its data.
std::optional<ZipAesKeys> TZipReader::CheckAesPassword(int index, const TZipHeaderInfo& entry) {
  std::array<uint8_t, kAesSaltSize + kAesVerifierSize> head{};
  if (entry.CompressedSize < static_cast<int64_t>(kAesOverhead) ||
      file_->Read(head.data(), head.size()) != head.size()) {
    throw EFatalUnzipError();
  }
  const std::span<const uint8_t, kAesSaltSize> salt(head.data(), kAesSaltSize);
  const std::span<const uint8_t, kAesVerifierSize> verifier(head.data() + kAesSaltSize,
                                                            kAesVerifierSize);
  std::string candidate = Password;
  for (;;) {
    ZipAesKeys keys(candidate, salt);
    if (keys.VerifierMatches(verifier)) return keys;
    std::string new_password = candidate;
    if (OnBadPassword) OnBadPassword(*this, index, new_password);
    if (new_password == candidate) break;
    Password = candidate = new_password;
  }
  Skipping(kSkipWrongPassword, entry.StoredName(), index);
  return std::nullopt;
}

// Runs the `size` encrypted bytes through the authentication and compares the result with the code
// stored behind them. Nothing is decrypted here; the file goes back to the start of the data so
// that ExtractEntry can read it again with a cipher of its own.
bool TZipReader::AesAuthenticated(const ZipAesKeys& keys, int64_t size, std::span<uint8_t> buffer) {
  const int64_t start = file_->Position();
  ZipAesCipher check(keys);
  for (int64_t remaining = size; remaining > 0;) {
    CheckCancel();
    const size_t piece = static_cast<size_t>(std::min<int64_t>(remaining, buffer.size()));
    if (file_->Read(buffer.data(), piece) != piece) throw EFatalUnzipError();
    check.Authenticate(buffer.first(piece));
    remaining -= static_cast<int64_t>(piece);
  }
  std::array<uint8_t, kAesAuthCodeSize> code{};
  if (file_->Read(code.data(), code.size()) != code.size()) throw EFatalUnzipError();
  file_->Seek(start);
  return check.AuthCodeMatches(code);
}

bool TZipReader::ExtractEntry(Extraction& run, int index, bool& retry) {
  // A copy, because the password checks shrink CompressedSize. A retry has to start again from the
  // size in the directory.
  TZipHeaderInfo entry = view()[static_cast<size_t>(index)];
  const bool to_files = run.stream_target == nullptr;

  // The data starts after the local header's own name and extra field.
  const std::optional<LocalHeaderLayout> layout =
      ReadLocalHeaderLayout(*file_, entry.LocalHeaderOffset);
  if (!layout) throw EFatalUnzipError();
  file_->Seek(layout->DataStart());

  std::string fname = entry.StoredName();
  if (to_files && entry.FileName().empty()) {
    // A directory entry: its directory is made, no file is written.
    const std::optional<std::string> directory = ExtractionDirectory(
        dest_dir_, entry.Directory(), RecreateDirs, StoredFormOfPath(RootDir()));
    if (directory && InsideDestination(*directory, dest_dir_)) {
      try {
        MakeDirectories(*directory);
      } catch (const FileError&) {
        Skipping(kSkipCannotCreate, fname, index);
      }
    }
    return false;
  }
  if (to_files) {
    const std::optional<std::string> target = ExtractionTarget(
        dest_dir_, entry.Directory(), entry.FileName(), RecreateDirs, StoredFormOfPath(RootDir()));
    if (!target) {
      Skipping(kSkipCannotCreate, fname, index);
      return false;
    }
    // From here `fname` is the path on disk; for a stream it stays the stored name.
    fname = *target;
  } else if (entry.FileName().empty()) {
    return false;
  }

  bool skip = false;
  if (OnStartUnZip) OnStartUnZip(*this, index, fname, skip);
  if (skip) return false;

  if (to_files) {
    // Nothing is written through a link, nor outside the destination.
    if (!InsideDestination(DirectoryOf(fname), dest_dir_) || IsSymbolicLink(fname)) {
      Skipping(kSkipCannotCreate, fname, index);
      return false;
    }
    try {
      MakeDirectories(DirectoryOf(fname));
    } catch (const FileError&) {
      Skipping(kSkipCannotCreate, fname, index);
      return false;
    }
  }

  std::optional<ZipCipher> cipher;
  std::optional<ZipAesCipher> aes;
  uint16_t method = entry.CompressionMethod;
  // Entries of the strong cipher in its second form carry no CRC: their
  // authentication code, checked before any of their data is used, stands in.
  bool check_crc = true;
  if (entry.Encrypted() && entry.CompressionMethod == kAesMethod) {
    // The local record is preferred to the central one. With no record, or with another key
    // strength, `method` keeps the cipher's own number and ends in the unknown method branch
    // below.
    std::optional<AesExtraField> field = LocalAesField(*file_, *layout);
    if (!field) field = entry.Aes;
    // Other key strengths stay unknown methods.
    if (field && field->strength == kAesStrength256) {
      const std::optional<ZipAesKeys> keys = CheckAesPassword(index, entry);
      if (!keys) return false;
      const int64_t encrypted_size = entry.CompressedSize - static_cast<int64_t>(kAesOverhead);
      if (!AesAuthenticated(*keys, encrypted_size, run.input)) {
        Skipping(kSkipDamaged, entry.StoredName(), index);
        return false;
      }
      aes.emplace(*keys);
      method = field->method;
      check_crc = field->vendor_version == 1;
      // Leaves out salt, verifier and authentication code, so the input routine stops right before
      // the code.
      entry.CompressedSize = encrypted_size;
    }
  } else if (entry.Encrypted() && !CheckPassword(index, entry, cipher)) {
    return false;
  }

  // Asked after the password checks, so no overwrite question comes up for an entry whose password
  // failed.
  if (to_files && FileExists(fname) && !ShouldOverwrite(index, entry, fname)) {
    Skipping(kSkipTargetExists, fname, index);
    return false;
  }

  std::unique_ptr<FileStream> file_target;
  if (to_files) {
    bool made_writable = false;
    for (;;) {
      try {
        file_target = std::make_unique<FileStream>(fname, FileStream::Mode::kCreate);
        break;
      } catch (const FileError&) {
        // Lifting the write protection is tried once per entry. If creating the file still fails,
        // only the handler's retry keeps the loop going.
        if (ReplaceReadOnly && !made_writable && FileExists(fname)) {
          made_writable = true;
          try {
            MakeWritable(fname);
            continue;
          } catch (const FileError&) {
          }
        }
        if (!Skipping(kSkipCannotCreate, fname, index)) return false;
      }
    }
  }
  Stream& out = to_files ? *file_target : *run.stream_target;
  // Where a retry has to rewind the caller's stream to.
  const int64_t out_start = out.Position();

  // Output routine: every block of unpacked data passes through here.
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  int64_t written = 0;
  auto output = [&](std::span<const uint8_t> block) {
    // Tested before writing, so the target does not grow past the stated size. With 100 bytes
    // stated and 90 written, a block of 20 is refused whole.
    if (written + static_cast<int64_t>(block.size()) > entry.UncompressedSize) {
      throw EBiggerThanUncompressed();
    }
    if (out.Write(block.data(), block.size()) != block.size()) {
      if (file_target) throw ECantWriteUCF(fname, file_target->NoRoomError());
      throw ECantWriteUCF();
    }
    if (check_crc) {
      crc = static_cast<uint32_t>(crc32(crc, block.data(), static_cast<uInt>(block.size())));
    }
    written += static_cast<int64_t>(block.size());
    run.done += static_cast<int64_t>(block.size());
    ReportPercent(written, entry.UncompressedSize, run.done, run.total);
  };
  // Input routine: the next block of compressed data, decrypted.
  int64_t remaining = entry.CompressedSize;
  auto input = [&]() -> std::span<const uint8_t> {
    CheckCancel();
    // An entry of 70000 compressed bytes arrives as blocks of 32768, 32768 and 4464. The returned
    // span points into run.input and is overwritten by the next call.
    const size_t size = static_cast<size_t>(std::min<int64_t>(remaining, kInputBlock));
    if (file_->Read(run.input.data(), size) != size) throw EFatalUnzipError();
    remaining -= static_cast<int64_t>(size);
    std::span<uint8_t> block(run.input.data(), size);
    if (cipher) cipher->Decrypt(block);
    // The code was checked in a pass of its own before this one.
    if (aes) aes->DecryptAuthenticated(block);
    return block;
  };

  bool completed = false;
  try {
    switch (method) {
      case zip_format::kMethodStored:
        while (remaining > 0) output(input());
        completed = true;
        break;
      case zip_format::kMethodDeflated: {
        // One inflater serves all entries of the reader; Reset clears what the previous entry left
        // in it.
        if (!inflater_) inflater_ = std::make_unique<Inflater>();
        inflater_->Reset();
        Inflater::Status status = Inflater::Status::kNeedInput;
        while (remaining > 0 && status == Inflater::Status::kNeedInput) {
          status = inflater_->Inflate(input(), output);
        }
        // Running out of input also counts as completed here. Whether the data was whole is
        // decided by the CRC or the size below.
        completed = status != Inflater::Status::kBadData;
        break;
      }
      default:
        if (ShowMessage) {
          ShowMessage(MessageKind::kError, "Zip Error", "Unknown Compression Method",
                      MessageButtons::kOk);
        }
        break;
    }
  } catch (const EBiggerThanUncompressed&) {
    // Only this entry ends: its CRC decides below.
  }

  if (file_target) {
    try {
      if (FlushFilesOnClose) file_target->Sync();
      // Closed before the time is set, because a write still pending could change the modification
      // time again, and before a failed file is removed.
      file_target->Close();
    } catch (const FileError& error) {
      throw ECantWriteUCF(fname, error.Code());
    }
    file_target.reset();
    if (completed) {
      SetModificationTime(
          fname,
          TimeFromDosDateTime(CheckDosDateTime(entry.DosDateTime)).value_or(std::time(nullptr)));
      if (RetainAttributes) ApplyDosAttributes(fname, entry.ExternalAttributes);
    }
  }

  // With a CRC, its match alone decides; an empty entry passes with 0, the CRC of no data. Without
  // one, the method must have completed and the size must be exact, since the authentication code
  // covers the encrypted bytes and not the unpacking.
  if (check_crc ? crc == entry.Crc32 : completed && written == entry.UncompressedSize) {
    if (OnEndUnZip) OnEndUnZip(*this, index, fname);
    return true;
  }
  if (to_files) RemoveFile(fname);
  if (aes) {
    // The password was right and the data authentic: it cannot be unpacked.
    Skipping(kSkipDamaged, entry.StoredName(), index);
  } else if (entry.Encrypted()) {
    // A wrong CRC in an entry of the traditional cipher most likely means a wrong password that
    // passed the one-byte check, so another is asked for.
    std::string new_password = Password;
    if (OnBadPassword) OnBadPassword(*this, index, new_password);
    if (new_password != Password) {
      Password = new_password;
      retry = true;
      // The next attempt writes over the bytes of this one. A file target needs no rewind, as it
      // was removed and is created again.
      if (!to_files) out.Seek(out_start);
      return false;
    }
    Skipping(kSkipWrongPassword, entry.StoredName(), index);
  } else if (OnBadCRC) {
    OnBadCRC(*this, crc, entry.Crc32, index);
  }
  return false;
}

}  // namespace quorvex
