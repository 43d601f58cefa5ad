/*
 * Buffers reads and writes of one descriptor through a single 128 KiB block that holds either
 * read-ahead or pending writes. The offset lives in position_ and is handed to pread and pwrite,
 * so the kernel's own file offset plays no part. Read, a moving Seek and Truncate first write
 * pending bytes out and leave the buffer empty; Write drops read-ahead when it takes the buffer
 * over. Close writes what is left and gives up the descriptor, and the destructor relies on it.
 */
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace quorvex {
namespace {

// Builds the error without throwing it. The caller passes errno in, and the same number supplies
// the message text and FileError::Code().
FileError Failure(const char* verb, const std::string& path, int error) {
  return FileError(
      std::string("Cannot ") + verb + " " + path + ": " + std::generic_category().message(error),
      error);
}

int OpenFlags(FileStream::Mode mode) {
  switch (mode) {
    case FileStream::Mode::kRead:
      return O_RDONLY;
    case FileStream::Mode::kReadWrite:
      return O_RDWR;
    case FileStream::Mode::kCreate:
      return O_RDWR | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

int OpenFile(const std::string& path, FileStream::Mode mode, mode_t permissions) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started with exec. The permissions count only
    // with O_CREAT; the other modes ignore them.
    fd = open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, permissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure(mode == FileStream::Mode::kCreate ? "create" : "open", path, errno);
  return fd;
}

// Reads until `count` bytes or the end of the file. Returns the number read,
// or -1 with errno set.
ssize_t ReadAt(int fd, int64_t offset, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    // pread may return fewer bytes than asked before the end of the file, so each round asks for
    // the rest at the advanced offset.
    const ssize_t n = pread(fd, out + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Bytes read before the failure are not reported; the caller sees only -1.
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Writes `count` bytes and sets `*written` to the number written. Returns 0, or
// the errno of the write that failed.
int WriteAt(int fd, int64_t offset, const uint8_t* data, size_t count, size_t* written) {
  size_t done = 0;
  int error = 0;
  while (done < count) {
    const ssize_t n = pwrite(fd, data + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A regular file that accepts nothing has no room left.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  *written = done;
  return error;
}

}  // namespace

bool IsNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

FileStream::FileStream(const std::string& path, Mode mode, mode_t permissions)
    : FileStream(OpenFile(path, mode, permissions), path) {}

// The stream owns the descriptor from here on and closes it. Its position starts at 0, whatever
// offset the descriptor had.
FileStream::FileStream(int fd, std::string path)
    : fd_(fd), path_(std::move(path)), buffer_(std::make_unique<uint8_t[]>(kBufferSize)) {}

FileStream::~FileStream() {
  // An exception leaving a destructor would terminate the program.
  try {
    Close();
  } catch (const FileError&) {
    // Callers that care call Close() themselves.
  }
}

size_t FileStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  // Pending bytes must reach the file first, or the read could return the old contents and would
  // overwrite them in the shared buffer.
  if (holds_writes_) EndWrites();
  size_t done = 0;
  while (done < count) {
    // Negative after a seek to before the read-ahead, too large after one past it. With 500 bytes
    // buffered from offset 1000 and position 1200, the offset is 200 and up to 300 bytes come from
    // the buffer.
    const int64_t offset = position_ - buffer_start_;
    if (offset >= 0 && offset < static_cast<int64_t>(buffer_length_)) {
      const size_t n = std::min(count - done, buffer_length_ - static_cast<size_t>(offset));
      std::memcpy(out + done, buffer_.get() + offset, n);
      done += n;
      position_ += static_cast<int64_t>(n);
      continue;
    }
    if (count - done >= kBufferSize) {
      // More than a buffer's worth: straight into the caller's memory.
      const ssize_t n = ReadAt(fd_, position_, out + done, count - done);
      if (n < 0) throw Failure("read", path_, errno);
      // ReadAt comes back short only at the end of the file, so there is nothing to loop for
      // afterwards.
      done += static_cast<size_t>(n);
      position_ += n;
      break;
    }
    buffer_length_ = 0;  // a failed read leaves no stale read-ahead
    // Asks for a full buffer however small the request, so that later small reads need no system
    // call.
    const ssize_t n = ReadAt(fd_, position_, buffer_.get(), kBufferSize);
    if (n < 0) throw Failure("read", path_, errno);
    buffer_start_ = position_;
    buffer_length_ = static_cast<size_t>(n);
    if (n == 0) break;
  }
  return done;
}

size_t FileStream::Write(const void* data, size_t count) {
  if (count == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(data);
  // Changing from reading to writing discards the read-ahead and starts the pending range at the
  // current position.
  if (!holds_writes_) {
    holds_writes_ = true;
    buffer_start_ = position_;
    buffer_length_ = 0;
  }
  size_t done = 0;
  while (done < count) {
    int error = 0;
    // With 100 KiB pending, a write of 200 KiB first copies 28 KiB to fill the buffer, then writes
    // those 128 KiB out, and sends the remaining 172 KiB directly to the file.
    if (buffer_length_ == kBufferSize) {
      error = WritePending();
    } else if (buffer_length_ == 0 && count - done >= kBufferSize) {
      // Nothing pending and more than a buffer's worth: straight to the file.
      size_t written;
      error = WriteAt(fd_, position_, in + done, count - done, &written);
      done += written;
      position_ += static_cast<int64_t>(written);
      // Keeps the empty pending range at the position, so bytes buffered next get the right file
      // offset.
      buffer_start_ = position_;
    } else {
      const size_t n = std::min(count - done, kBufferSize - buffer_length_);
      std::memcpy(buffer_.get() + buffer_length_, in + done, n);
      buffer_length_ += n;
      done += n;
      position_ += static_cast<int64_t>(n);
    }
    // Lack of room ends the call with a short count, while other errors throw. A failed flush of
    // the buffer does not lower the count, since those bytes were already accepted.
    if (IsNoRoomError(error)) {
      no_room_error_ = error;
      break;
    }
    if (error != 0) throw Failure("write", path_, error);
  }
  return done;
}

void FileStream::Seek(int64_t position) {
  assert(position >= 0);
  if (position == position_) return;
  // Read-ahead is kept: Read() uses it when the new position falls inside.
  if (holds_writes_) EndWrites();
  // Nothing is checked against the file's size, and no system call is made for the move itself.
  position_ = position;
}

int64_t FileStream::Size() const {
  struct stat status;
  if (fstat(fd_, &status) != 0) throw Failure("read", path_, errno);
  // Pending bytes end at the position, which may still be inside the file: with 1000 bytes on
  // disk, a pending end of 400 gives 1000 and one of 1300 gives 1300.
  const int64_t pending_end = holds_writes_ ? position_ : 0;
  return std::max<int64_t>(status.st_size, pending_end);
}

void FileStream::Flush() {
  // The stream stays in write mode with an empty buffer that starts at the position, so the next
  // Write simply carries on.
  if (holds_writes_) FlushPending();
}

void FileStream::Truncate() {
  if (holds_writes_) EndWrites();
  buffer_length_ = 0;  // read-ahead may lie past the new end
  int result;
  do {
    // A position past the end makes the file longer, filled with zeros.
    result = ftruncate(fd_, position_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw Failure("write", path_, errno);
}

void FileStream::Sync() {
  // fsync covers only what the kernel has been given, so the buffer must go first.
  Flush();
  int result;
  do {
    result = fsync(fd_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw Failure("write", path_, errno);
}

void FileStream::Close() {
  // Makes a second call harmless, including the destructor's after an explicit Close().
  if (fd_ < 0) return;
  // The error is held back rather than thrown, so that the descriptor is closed in any case.
  const int write_error = holds_writes_ ? WritePending() : 0;
  holds_writes_ = false;
  buffer_length_ = 0;
  // The descriptor is gone even when close() reports EINTR: never retry.
  const int close_error = close(std::exchange(fd_, -1)) == 0 || errno == EINTR ? 0 : errno;
  // When both steps fail, the write error is the one reported, as it means lost data.
  if (write_error != 0) throw Failure("write", path_, write_error);
  if (close_error != 0) throw Failure("close", path_, close_error);
}

int FileStream::WritePending() {
  size_t written;
  const int error = WriteAt(fd_, buffer_start_, buffer_.get(), buffer_length_, &written);
  // Moves the unwritten rest to the front. If 600 of 1000 bytes pending at offset 5000 get
  // written, 400 stay pending at 5600 and a later call resumes there.
  std::memmove(buffer_.get(), buffer_.get() + written, buffer_length_ - written);
  buffer_start_ += static_cast<int64_t>(written);
  buffer_length_ -= written;
  return error;
}

void FileStream::FlushPending() {
  if (const int error = WritePending(); error != 0) throw Failure("write", path_, error);
}

void FileStream::EndWrites() {
  // When this throws, the lines below do not run, so the stream stays in write mode and keeps its
  // unwritten bytes.
  FlushPending();
  holds_writes_ = false;
  buffer_length_ = 0;
}

}  // namespace quorvex
