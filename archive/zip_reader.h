#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/end_central.h"
#include "archive/sorted_zip.h"
#include "archive/zip_header_info.h"
#include "platform/file_stream.h"
#include "platform/message_box.h"

namespace quorvex {

class Inflater;
class ZipAesKeys;
class ZipCipher;

enum class TUZOverwriteMode { Prompt, Always, Never, ifNewer, ifOlder };
enum class TIncompleteZipMode { izAssumeMulti, izAssumeBad, izAssumeNotAZip };

// Reasons given to OnSkippingFile.
inline constexpr int kSkipWrongPassword = 0;
inline constexpr int kSkipTargetExists = 1;      // reader; the writer: a duplicate name
inline constexpr int kSkipSourceUnreadable = 2;  // writer
inline constexpr int kSkipCannotCreate = 3;
// Writer: a file or folder name of the path holds a "\", which a stored name
// would read as a directory separator; the file is not added under a name
// that is not its own.
inline constexpr int kSkipUnstorableName = 4;
// Reader: an entry of the strong cipher whose authentication code does not
// match its data, which was changed or damaged; nothing of it is written.
inline constexpr int kSkipDamaged = 5;

// The archive reader: opens an archive file of the signature set in force,
// reads its directory (kept while the file's modification time is unchanged)
// and extracts entries to files under DestDir or into a stream.
//
// Install the signature set (SetArchiveSignatures) before setting ZipName.
// Events are optional; by-reference parameters let the owner steer. Errors
// are the exceptions of archive/zip_errors.h; entries that are passed over
// raise nothing and are missing from the returned counts. Not re-entrant and
// not thread-safe: one operation at a time, on one thread.
class TZipReader {
 public:
  TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;
  virtual ~TZipReader();

  // --- Settings -----------------------------------------------------------

  const std::string& ZipName() const { return zip_name_; }
  // A new name forgets the directory, clears the end record (taking the end
  // signature in force) and closes the file. The same name, or one that
  // differs only in letter case and names the same file, changes nothing.
  void SetZipName(const std::string& path);

  const std::string& DestDir() const { return dest_dir_; }
  // Removes one trailing "/".
  void SetDestDir(const std::string& path);

  // Names or wildcard patterns (with "\" separators) of the entries to
  // extract; an item that is the name of an entry (letter case ignored)
  // selects that entry alone, even with wildcard characters in it. Emptied at
  // the end of every extraction.
  std::vector<std::string> FilesList;

  bool DoAll = false;
  bool RecreateDirs = false;
  // A directory, native form: the writer names files relative to it, and the
  // reader leaves it out of the directory parts it rebuilds. Stored with a
  // trailing "/" when not empty.
  const std::string& RootDir() const { return root_dir_; }
  void SetRootDir(const std::string& directory);
  TUZOverwriteMode OverwriteMode = TUZOverwriteMode::Prompt;
  bool ReplaceReadOnly = false;
  bool RetainAttributes = true;
  TZipSortMode SortMode() const { return sort_mode_; }
  void SetSortMode(TZipSortMode mode);
  TIncompleteZipMode IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
  bool KeepZipOpen = false;
  bool DoProcessMessages = true;
  bool FlushFilesOnClose = false;
  // Tried on every encrypted entry; empty tries the cipher's initial keys.
  std::string Password;

  // --- Operations -----------------------------------------------------------

  // Reads the directory now (unless it is current). A file without an end
  // record of the signature set in force, in mode izAssumeMulti, opens as an
  // empty directory without an error.
  void OpenArchive();
  // Extracts the selected entries under DestDir; returns how many were
  // extracted with a matching CRC.
  int ExtractFiles();
  // Extracts the entries that `name` selects into `stream`, one after another
  // from its position; returns how many. 0 for a blank name or no stream.
  int ExtractToStream(Stream* stream, const std::string& name);

  int EntryCount() const { return static_cast<int>(view().Count()); }
  // Accessors in the order of SortMode. Throw EListError for a bad index.
  const TZipHeaderInfo& Entry(int index) const;
  std::string EntryFileName(int index) const { return Entry(index).FileName(); }
  // The entry's time; the current time when the stored value does not convert.
  std::time_t EntryDateTime(int index) const;
  // Read from the central header when not yet in memory.
  std::string EntryComment(int index);

  // The archive comment, read from the file when not yet in memory.
  std::string ZipComment();
  // Where the archive begins in its file, once the directory is read: the
  // lowest local header offset, or the end record's place when there are no
  // entries. More than 0 when something (a program) comes before the archive.
  int64_t ArchiveStart() const;

  // Asks the running operation to stop at its next check.
  void RequestCancel() { cancel_ = true; }

  // --- Owner's hooks --------------------------------------------------------

  // Processes pending window messages; called at the checkpoints while
  // DoProcessMessages is on.
  std::function<void()> PumpMessages;
  // Shows a message box; without it questions get the cautious answer.
  MessageBoxHandler ShowMessage;

  // --- Events ---------------------------------------------------------------

  std::function<void(TZipReader& sender, int num_files, int64_t total_bytes, bool& stop_now)>
      OnStartUnZipInfo;
  std::function<void(TZipReader& sender, int file_index, std::string& fname, bool& skip)>
      OnStartUnZip;
  std::function<void(TZipReader& sender, int file_index, const std::string& fname)> OnEndUnZip;
  std::function<void(TZipReader& sender, int percent)> OnFilePercentDone;
  std::function<void(TZipReader& sender, int percent)> OnTotalPercentDone;
  std::function<void(TZipReader& sender, bool& overwrite_it, int file_index,
                     const std::string& fname)>
      OnPromptForOverwrite;
  std::function<void(TZipReader& sender, int reason, const std::string& fname, int file_index,
                     bool& retry)>
      OnSkippingFile;
  std::function<void(TZipReader& sender, int file_index, std::string& new_password)> OnBadPassword;
  std::function<void(TZipReader& sender, uint32_t calc_crc, uint32_t stored_crc, int file_index)>
      OnBadCRC;
  std::function<void(TZipReader& sender, TIncompleteZipMode& mode)> OnInCompleteZip;
  std::function<void(TZipReader& sender, int file_count)> OnUnZipComplete;

 protected:
  // The directory in physical order, and the view in SortMode order.
  TSortedZip& Directory() { return directory_; }
  const TSortedZip& view() const { return sort_mode_ == TZipSortMode::ByNone ? directory_ : view_; }
  TSortedZip& view() { return sort_mode_ == TZipSortMode::ByNone ? directory_ : view_; }
  TEndCentral& EndRecord() { return end_; }

  // Opens the file when it is closed and reads the directory unless it is
  // current.
  void OpenAndLoad();
  FileStream& ArchiveFile() { return *file_; }
  bool ArchiveFileOpen() const { return file_ != nullptr; }
  // Closes the file; the directory stays.
  void CloseFile();
  // Closes the file, forgets the directory, the end record and the name.
  void CloseArchive();
  // Makes `directory` the loaded directory, current for the file as it is now.
  void AdoptDirectory(TSortedZip directory, const TEndCentral& end);

  // While DoProcessMessages is on: pumps messages, then raises EUserCanceled
  // (clearing the request) when a cancel is pending.
  void CheckCancel();
  bool CancelPending() const { return cancel_; }
  void ClearCancel() { cancel_ = false; }

  // The comment of an entry of the loaded directory, read from its central
  // header; "" when it cannot be read.
  std::string ReadEntryComment(const TZipHeaderInfo& entry) const;

  // Percent events after `done` of `total` bytes.
  void ReportPercent(int64_t file_done, int64_t file_total, int64_t done, int64_t total);

 private:
  struct Extraction;

  void ReadDirectory();
  bool ReadCentralDirectory(bool merge);
  bool RecoveryScan();
  void BuildView();
  bool DirectoryIsCurrent() const;

  int Extract(Stream* target);
  // Extracts one entry; returns true when it counts, false when passed over.
  // Sets `retry` when a new password asks for another attempt.
  bool ExtractEntry(Extraction& run, int index, bool& retry);
  // Checks Password (and those OnBadPassword offers) against an encrypted
  // entry's header at the file position; on success `cipher` is ready for the
  // data and CompressedSize no longer counts the header.
  bool CheckPassword(int index, TZipHeaderInfo& entry, std::optional<ZipCipher>& cipher);
  // The same for an entry of the strong cipher, whose salt and password
  // verifier are at the file position: the keys of the password that
  // matches, with the file after the verifier; none when none matches.
  std::optional<ZipAesKeys> CheckAesPassword(int index, const TZipHeaderInfo& entry);
  // Whether the `size` encrypted bytes at the file position match the
  // authentication code behind them; the file position is kept.
  bool AesAuthenticated(const ZipAesKeys& keys, int64_t size, std::span<uint8_t> buffer);
  bool ShouldOverwrite(int index, const TZipHeaderInfo& entry, const std::string& target);
  // Fires OnSkippingFile; returns its Retry.
  bool Skipping(int reason, const std::string& name, int index);

  std::string zip_name_;
  std::string dest_dir_;
  std::string root_dir_;
  TZipSortMode sort_mode_ = TZipSortMode::ByNone;

  std::unique_ptr<FileStream> file_;
  TSortedZip directory_{TZipSortMode::ByNone};
  TSortedZip view_{TZipSortMode::ByNone};
  TEndCentral end_;
  bool directory_loaded_ = false;
  struct timespec directory_time_ {};
  int64_t directory_size_ = 0;
  bool recovery_scanned_ = false;
  bool cancel_ = false;
  // Kept from one extraction to the next: its buffers are large.
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace quorvex
