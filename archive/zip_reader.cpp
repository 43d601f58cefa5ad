/*
 * Loads the directory of a zip file and serves its entries, times and comments. OpenArchive works
 * through OpenAndLoad, which keeps the loaded directory while the file's time and size are
 * unchanged and otherwise calls ReadDirectory; that reads the central headers or, failing that,
 * may rebuild the list from local headers. directory_ holds the entries in file order and view_
 * serves the sorted order, so BuildView has to follow a change of the directory or of the sort
 * mode. The accessors serve what is loaded, so OpenArchive comes first; comments are fetched on
 * demand through separate streams.
 */
#include "archive/zip_reader.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include "archive/ascii.h"
#include "archive/dos_time.h"
#include "archive/inflater.h"
#include "archive/percent.h"
#include "archive/signatures.h"
#include "archive/zip_errors.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

// The recovery scan pumps messages after every this many bytes.
constexpr int64_t kScanPumpInterval = 10240;
// Self-extracting programs hold no entries in their first bytes.
constexpr int64_t kExecutableScanStart = 14000;

bool HasExeExtension(const std::string& path) {
  return path.size() >= 4 &&
         AsciiEqualIgnoreCase(std::string_view(path).substr(path.size() - 4), ".exe");
}

}  // namespace

TZipReader::TZipReader() = default;

TZipReader::~TZipReader() = default;

void TZipReader::SetZipName(const std::string& path) {
  if (path == zip_name_) return;
  // Names that differ only in letter case are one archive where the file
  // system says so; on a case-sensitive one they are two files.
  if (AsciiEqualIgnoreCase(path, zip_name_) && SameFile(path, zip_name_)) return;
  // CloseArchive clears zip_name_ too, so the new name is stored after it.
  CloseArchive();
  zip_name_ = path;
}

void TZipReader::SetDestDir(const std::string& path) {
  dest_dir_ = path;
  if (!dest_dir_.empty() && dest_dir_.back() == '/') dest_dir_.pop_back();
}

void TZipReader::SetRootDir(const std::string& directory) {
  root_dir_ = directory;
  if (!root_dir_.empty() && root_dir_.back() != '/') root_dir_ += '/';
}

void TZipReader::SetSortMode(TZipSortMode mode) {
  if (mode == sort_mode_) return;
  sort_mode_ = mode;
  BuildView();
}

// In ByNone order view() returns directory_ itself, so view_ is left empty rather than holding a
// second list.
void TZipReader::BuildView() {
  view_ = sort_mode_ == TZipSortMode::ByNone ? TSortedZip(TZipSortMode::ByNone)
                                             : TSortedZip::ViewOf(directory_, sort_mode_);
}

void TZipReader::CloseFile() {
  if (file_ == nullptr) return;
  // Moved out first, so that file_ is already null if Close throws.
  std::unique_ptr<FileStream> file = std::move(file_);
  file->Close();
}

void TZipReader::CloseArchive() {
  file_.reset();
  directory_.Clear();
  view_.Clear();
  directory_loaded_ = false;
  end_.Clear();
  recovery_scanned_ = false;
  zip_name_.clear();
}

void TZipReader::AdoptDirectory(TSortedZip directory, const TEndCentral& end) {
  directory_ = std::move(directory);
  end_ = end;
  BuildView();
  directory_loaded_ = false;
  if (const auto status = StatPath(zip_name_)) {
    directory_time_ = status->modified;
    directory_size_ = status->size;
    directory_loaded_ = true;
  }
}

bool TZipReader::DirectoryIsCurrent() const {
  if (!directory_loaded_) return false;
  const auto status = StatPath(zip_name_);
  return status.has_value() && status->modified.tv_sec == directory_time_.tv_sec &&
         status->modified.tv_nsec == directory_time_.tv_nsec && status->size == directory_size_;
}

void TZipReader::CheckCancel() {
  if (!DoProcessMessages) return;
  // Pumping comes before the test because a handler run by it may call RequestCancel. The request
  // is cleared before the throw so that it stops one operation and not the next.
  if (PumpMessages) PumpMessages();
  if (cancel_) {
    cancel_ = false;
    throw EUserCanceled();
  }
}

void TZipReader::ReportPercent(int64_t file_done, int64_t file_total, int64_t done, int64_t total) {
  if (OnFilePercentDone) OnFilePercentDone(*this, RoundedPercent(file_done, file_total));
  if (OnTotalPercentDone) OnTotalPercentDone(*this, RoundedPercent(done, total));
}

// EIncompleteZip ends quietly with an empty directory, while other errors also forget the archive
// name, so SetZipName is needed before another attempt. With a handler set the file is read at
// most twice, and the handler may be asked both times.
void TZipReader::OpenArchive() {
  cancel_ = false;
  bool retried = false;
  for (;;) {
    try {
      OpenAndLoad();
      if (!KeepZipOpen) file_.reset();
      return;
    } catch (const EIncompleteZip&) {
      file_.reset();
      // A handler may have chosen another mode: read once more with it.
      if (!OnInCompleteZip || retried) return;
      retried = true;
    } catch (...) {
      CloseArchive();
      throw;
    }
  }
}

void TZipReader::OpenAndLoad() {
  if (DirectoryIsCurrent()) {
    if (file_ == nullptr) {
      file_ = std::make_unique<FileStream>(zip_name_, FileStream::Mode::kRead);
    }
    return;
  }
  // The path may name another file by now: read the one it names.
  file_ = std::make_unique<FileStream>(zip_name_, FileStream::Mode::kRead);
  ReadDirectory();
}

void TZipReader::ReadDirectory() {
  directory_.Clear();
  view_.Clear();
  directory_loaded_ = false;
  // Taken before the headers are read and saved after: if the file changes in between, the saved
  // time is the older one and DirectoryIsCurrent asks for a new read.
  const auto status = StatPath(zip_name_);
  if (!status) throw FileError("Cannot read " + zip_name_);

  if (!end_.Find(*file_)) {
    TIncompleteZipMode mode = IncompleteZipMode;
    if (OnInCompleteZip) OnInCompleteZip(*this, mode);
    IncompleteZipMode = mode;
    switch (mode) {
      case TIncompleteZipMode::izAssumeNotAZip:
        throw ENotAZipFile();
      case TIncompleteZipMode::izAssumeMulti:
        throw EIncompleteZip();
      case TIncompleteZipMode::izAssumeBad:
        if (!RecoveryScan()) {
          CloseArchive();
          throw EBadZipFile();
        }
        break;
    }
  } else if (end_.ThisDisk != 0) {
    // Sets spread over several volumes are not supported.
    CloseArchive();
    throw EBadZipFile();
  } else if (!ReadCentralDirectory(/*merge=*/false)) {
    if (!RecoveryScan()) {
      CloseArchive();
      throw EBadZipFile();
    }
    // RecoveryScan has set CentralOffset and TotalEntries from what it found, so this pass looks
    // for central headers right behind the last local record and fills in what local headers lack,
    // such as attributes and comment lengths.
    ReadCentralDirectory(/*merge=*/true);
  }
  directory_time_ = status->modified;
  directory_size_ = status->size;
  directory_loaded_ = true;
  BuildView();
}

bool TZipReader::ReadCentralDirectory(bool merge) {
  if (end_.TotalEntries == 0) return true;
  file_->Seek(end_.CentralOffset);
  TSortedZip by_position(TZipSortMode::ByNone);
  if (merge) by_position = TSortedZip::ViewOf(directory_, TZipSortMode::ByNone);
  for (int i = 0; i < end_.TotalEntries; ++i) {
    TZipHeaderInfo entry;
    if (!entry.ReadCentral(*file_)) return merge;  // merging keeps what it found
    if (!merge) {
      directory_.Add(entry);
      continue;
    }
    // A central header completes the scanned entry at the same position.
    const int found = by_position.Find(entry);
    if (found < 0) continue;
    TZipHeaderInfo& scanned = by_position[static_cast<size_t>(found)];
    // The scan saw where the local header really is; the offset in the central header may not
    // agree, so the scanned one survives the overwrite.
    const int64_t local_offset = scanned.LocalHeaderOffset;
    scanned = entry;
    scanned.LocalHeaderOffset = local_offset;
  }
  return true;
}

bool TZipReader::RecoveryScan() {
  if (recovery_scanned_) return false;
  recovery_scanned_ = true;
  directory_.Clear();
  const std::array<uint8_t, 4>& signature = LocalSignatureBytes();
  FileStream& file = *file_;
  const int64_t size = file.Size();
  int64_t position = HasExeExtension(zip_name_) ? kExecutableScanStart : 0;
  if (position > size) return false;
  file.Seek(position);

  // Find the first local signature whose "version needed" looks sane.
  std::array<uint8_t, 4> window{};
  int filled = 0;
  int64_t since_pump = 0;
  for (;;) {
    uint8_t byte = 0;
    if (file.Read(&byte, 1) != 1) return false;
    ++position;
    if (++since_pump >= kScanPumpInterval) {
      since_pump = 0;
      CheckCancel();
    }
    window = {window[1], window[2], window[3], byte};
    if (filled < 4) ++filled;
    if (filled < 4 || window != signature) continue;
    std::array<uint8_t, 2> version{};
    if (file.Read(version.data(), 2) != 2) return false;
    // The version is stored low byte first, so this tests the high byte: version 20 is read as 20,
    // 0 and passes.
    if (version[1] < 10) break;
    file.Seek(position);  // rejected: go on right after the signature
  }

  file.Seek(position - 4);
  for (;;) {
    TZipHeaderInfo entry;
    if (!entry.ReadLocal(file)) break;
    directory_.Add(entry);
    // ReadLocal stops after the name, so the extra field is skipped along with the data. The 16
    // bytes are a descriptor with signature, CRC and two 4-byte sizes. With 10 bytes of extra
    // field, 500 of data and a descriptor the skip is 526.
    int64_t skip = entry.CompressedSize + entry.LocalExtraLength;
    if (entry.HasDataDescriptor()) skip += 16;
    file.Seek(file.Position() + skip);
  }
  end_.ThisDisk = 0;
  // The failed ReadLocal left the stream at the first bytes that are no local header, which is
  // where the central directory is expected.
  end_.CentralOffset = file.Position();
  end_.TotalEntries = static_cast<uint16_t>(directory_.Count());
  return true;
}

const TZipHeaderInfo& TZipReader::Entry(int index) const {
  if (index < 0 || index >= EntryCount()) throw EListError(index);
  return view()[static_cast<size_t>(index)];
}

std::time_t TZipReader::EntryDateTime(int index) const {
  return TimeFromDosDateTime(Entry(index).DosDateTime).value_or(std::time(nullptr));
}

std::string TZipReader::EntryComment(int index) {
  Entry(index);  // checks the index
  TZipHeaderInfo& entry = view()[static_cast<size_t>(index)];
  // The result is kept in the entry, even "" from a failed read, so the file is not asked again
  // until the directory is reloaded.
  if (!entry.Comment().has_value()) entry.SetComment(ReadEntryComment(entry));
  return *entry.Comment();
}

std::string TZipReader::ReadEntryComment(const TZipHeaderInfo& entry) const {
  if (entry.CommentLength == 0) return "";
  // A stream of its own leaves the position of file_ alone and also works while file_ is closed.
  FileStream file(zip_name_, FileStream::Mode::kRead);
  // The comment follows the central header, the name and the extra field: a header at 1000 with an
  // 8-byte name and 4 bytes of extra field has its comment at 1000 + 46 + 8 + 4 = 1058.
  file.Seek(entry.CentralHeaderOffset + zip_format::kCentralHeaderSize + entry.FileNameLength +
            entry.CentralExtraLength);
  std::string comment(entry.CommentLength, '\0');
  if (file.Read(comment.data(), comment.size()) != comment.size()) return "";
  return comment;
}

int64_t TZipReader::ArchiveStart() const {
  if (directory_.Count() == 0) {
    return std::max<int64_t>(0, end_.CommentOffset - zip_format::kEndRecordSize);
  }
  int64_t start = directory_[0].LocalHeaderOffset;
  for (size_t i = 1; i < directory_.Count(); ++i) {
    start = std::min(start, directory_[i].LocalHeaderOffset);
  }
  return start;
}

std::string TZipReader::ZipComment() {
  if (end_.Comment().has_value()) return *end_.Comment();
  if (end_.CommentLength == 0) return "";
  FileStream file(zip_name_, FileStream::Mode::kRead);
  return end_.LoadComment(file) ? *end_.Comment() : "";
}

}  // namespace quorvex
