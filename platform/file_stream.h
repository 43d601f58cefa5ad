#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace quorvex {

// A failure of the file system, with a message that names the file and gives
// the system's reason, e.g. "Cannot open /x/a.qvx: No such file or directory".
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}

  // The system's error number (errno), 0 when there is none.
  int Code() const { return code_; }

 private:
  int code_;
};

// Whether the system's error number means the file system has no room for
// more bytes (disk full, quota, file size limit).
bool IsNoRoomError(int error);

// A file on disk as a buffered stream (128 KiB buffer shared by reads and
// writes). Read errors of the system raise FileError. A write that finds no
// room (disk full, quota, file size limit) returns a short count; other write
// errors raise FileError. The destructor flushes and closes, ignoring errors:
// call Close() to see them. Not thread-safe.
class FileStream final : public Stream {
 public:
  enum class Mode {
    kRead,       // an existing file, read only
    kReadWrite,  // an existing file, read and write
    kCreate,     // a new or truncated file, read and write
  };

  static constexpr size_t kBufferSize = 128 * 1024;

  // Opens `path`; kCreate gives a new file the mode `permissions` (less the
  // umask). Throws FileError.
  FileStream(const std::string& path, Mode mode, mode_t permissions = 0666);
  // Takes over an open descriptor, e.g. from CreateUniqueFile.
  FileStream(int fd, std::string path);
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() override;

  size_t Read(void* buffer, size_t count) override;
  // Returns the number of bytes of this call that reached the buffer or the
  // file before the file system found no room; the position moves past exactly
  // those. Bytes the buffer accepted stay pending while there is no room to
  // write them out: Flush() and Sync() then throw FileError (e.g. "Cannot write
  // <path>: No space left on device") and keep them for another try; Read() and
  // Seek() to another position write them out first and throw the same way;
  // Close() throws too but closes the file, dropping them.
  size_t Write(const void* data, size_t count) override;
  // Position() and Size() count pending writes: Size() is the larger of the
  // file's size and the end of the pending bytes.
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override;
  int64_t Size() const override;

  // Writes pending bytes to the file; throws FileError when they do not all
  // reach it.
  void Flush();
  // Ends the file at the position: pending bytes are written and anything
  // after them is cut off. Throws FileError.
  void Truncate();
  // Flush() and then makes the file's contents durable (fsync).
  void Sync();
  // Flush() and close; later calls do nothing. Throws FileError.
  void Close();

  const std::string& Path() const { return path_; }
  int Descriptor() const { return fd_; }
  // The error number of the last Write that came back short for want of
  // room; 0 when none has.
  int NoRoomError() const { return no_room_error_; }

 private:
  // Writes the pending bytes at their offset. Returns 0, or the errno of the
  // write that failed; the bytes written are then dropped from the buffer and
  // the rest stay pending.
  int WritePending();
  // WritePending(), throwing FileError when it fails.
  void FlushPending();
  // FlushPending() and leaves the buffer empty, ready for read-ahead.
  void EndWrites();

  int fd_;
  std::string path_;
  std::unique_ptr<uint8_t[]> buffer_;
  // The buffer holds either read-ahead or pending writes, both starting at the
  // file offset `buffer_start_`. Pending writes always end at `position_`.
  bool holds_writes_ = false;
  int64_t buffer_start_ = 0;
  size_t buffer_length_ = 0;
  int64_t position_ = 0;
  int no_room_error_ = 0;
};

}  // namespace quorvex
