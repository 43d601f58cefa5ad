#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

// The archive engine's exceptions. Each carries only its message; the texts
// are part of what the user sees and stay exactly as they are (a file's name
// and the system's reason may follow them).
namespace quorvex {

// No end record was found and the archive is taken for part of a set.
class EIncompleteZip : public std::runtime_error {
 public:
  EIncompleteZip() : std::runtime_error("Incomplete Zip File") {}
};

// No end record was found and the file is taken for no archive at all.
class ENotAZipFile : public std::runtime_error {
 public:
  ENotAZipFile() : std::runtime_error("Not a valid zip file!") {}
};

// The directory cannot be read and cannot be recovered.
class EBadZipFile : public std::runtime_error {
 public:
  EBadZipFile() : std::runtime_error("Not a valid zip file!") {}
};

// An entry's compressed data ends before its stated size.
class EFatalUnzipError : public std::runtime_error {
 public:
  EFatalUnzipError() : std::runtime_error("Premature end of file reached") {}
};

// An entry unpacks to more bytes than its stated size.
class EBiggerThanUncompressed : public std::runtime_error {
 public:
  EBiggerThanUncompressed() : std::runtime_error("File is larger than uncompressed size!") {}
};

// zlib could not get the memory to inflate an entry: a std::bad_alloc that
// says so.
class EInflateOutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "*** inflate out of memory ***"; }
};

// The message `text`, then the file's name and the system's reason when they
// are known: "<text> <file>: <reason>".
inline std::string MessageAbout(const char* text, const std::string& file, int error) {
  std::string message = text;
  if (!file.empty()) message += " " + file;
  if (error != 0) message += ": " + std::generic_category().message(error);
  return message;
}

// Extracted data could not be written to its target `file` (empty for a
// stream); `error` is the system's error number, 0 when there is none.
class ECantWriteUCF : public std::runtime_error {
 public:
  explicit ECantWriteUCF(const std::string& file = "", int error = 0)
      : std::runtime_error(MessageAbout("Cant write uncompressed file", file, error)) {}
};

// The archive `file` being written could not take more data; `error` is the
// system's error number, 0 when there is none.
class ENotEnoughRoom : public std::runtime_error {
 public:
  explicit ENotEnoughRoom(const std::string& file = "", int error = 0)
      : std::runtime_error(MessageAbout("Not enough room to write archive", file, error)) {}
};

// A file kept changing while it was being written encrypted: its entry would
// not match its own encryption header.
class ESourceChanged : public std::runtime_error {
 public:
  explicit ESourceChanged(const std::string& file)
      : std::runtime_error("Cannot add " + file +
                           ": it kept changing while it was being written to the archive") {}
};

// The user, or the owner on the user's behalf, stopped the operation.
class EUserCanceled : public std::runtime_error {
 public:
  static constexpr const char* kAborted = "User Aborted Operation";
  static constexpr const char* kZipCanceled = "User canceled Zip operation";

  explicit EUserCanceled(const char* message = kAborted) : std::runtime_error(message) {}
};

// An index accessor was given an index outside the directory.
class EListError : public std::runtime_error {
 public:
  explicit EListError(int index)
      : std::runtime_error("Index " + std::to_string(index) + " is out of range") {}
};

}  // namespace quorvex
