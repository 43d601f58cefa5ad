#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// The file-system services the engine needs, on Linux. Failures that the
// caller must hear about raise FileError (platform/file_stream.h) with the
// path and the system's reason; queries answer "none" instead.
namespace quorvex {

struct FileStatus {
  bool is_directory = false;
  bool is_regular = false;
  int64_t size = 0;
  // Modification time with nanoseconds: two different writes within one
  // second still give different values.
  struct timespec modified {};
  mode_t mode = 0;  // permission bits
  dev_t device = 0;
  ino_t inode = 0;
};

// The status of `path`, following symbolic links; none when it cannot be
// read (missing, no permission).
std::optional<FileStatus> StatPath(const std::string& path);

// True when `path` itself is a symbolic link (whether or not it leads anywhere).
bool IsSymbolicLink(const std::string& path);

// The absolute path of an existing `path` with every link, "." and ".."
// resolved; none when it cannot be resolved (missing, no permission).
std::optional<std::string> RealPath(const std::string& path);

// True when both paths name one existing file (after links).
bool SameFile(const std::string& a, const std::string& b);

bool FileExists(const std::string& path);       // a regular file (after links)
bool DirectoryExists(const std::string& path);  // a directory (after links)

// Sets the modification (and access) time of `path`. Throws FileError.
void SetModificationTime(const std::string& path, std::time_t time);

// The DOS attribute byte of a file: 0x20 for a regular file, 0x10 for a
// directory, plus 0x01 when its owner may not write it. 0x20 when the status
// cannot be read.
uint32_t DosAttributes(const std::string& path);
// Applies the read-only bit of DOS attributes: 0x01 clears every write bit,
// nothing else changes. Throws FileError.
void ApplyDosAttributes(const std::string& path, uint32_t attributes);
// Gives the owner write permission again. Throws FileError.
void MakeWritable(const std::string& path);

// Creates `path` and every missing parent (mode 0777 less the umask). Throws
// FileError when a component cannot be created or is not a directory.
void MakeDirectories(const std::string& path);

// Removes a file; false when it could not be removed (errors are not raised:
// callers use this for clean-up).
bool RemoveFile(const std::string& path);

// Renames `from` over `to` atomically. Throws FileError.
void RenameFile(const std::string& from, const std::string& to);

// Sets the permission bits of `path`. Throws FileError.
void SetPermissions(const std::string& path, mode_t mode);

// Read, write and execute for owner, group and others, as far as the
// process's umask allows: the mode of a new program.
mode_t ExecutablePermissions();

// Read and write for owner, group and others, as far as the process's umask
// allows: the mode of a new data file.
mode_t DataFilePermissions();

// $TMPDIR when it is set and names a directory, else "/tmp"; always ending
// with "/".
std::string TemporaryDirectory();

// Creates a new, uniquely named file in `directory` (which may or may not end
// with "/") whose name starts with `prefix`, exclusively and with mode 0600.
// Returns its open read-write descriptor and its path. Throws FileError.
std::pair<int, std::string> CreateUniqueFile(const std::string& directory,
                                             const std::string& prefix);

// Fills `bytes` from the system's cryptographic random source. Throws
// FileError when the source fails.
void FillRandom(std::span<uint8_t> bytes);

// `path` with its extension (after the last "." of its last component)
// replaced by `extension` (".EXE"), or with `extension` appended when it has
// none.
std::string WithExtension(const std::string& path, std::string_view extension);

// The directory part of a path with its last "/" (e.g. "/a/b/" for "/a/b/c"),
// "" when the path has no "/".
std::string DirectoryOf(const std::string& path);

// The last component of a path: what follows its last "/" (all of it when it
// has none).
std::string FileNameOf(const std::string& path);

}  // namespace quorvex
