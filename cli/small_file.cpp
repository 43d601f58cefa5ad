/*
 * Reads a file into memory under a size limit, tested on the file's status and again on the bytes
 * that arrived.
 */
#include "cli/small_file.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "platform/file_system.h"

namespace quorvex {

std::string ReadSmallFile(const std::string& path, size_t limit, const std::string& what) {
  const std::optional<FileStatus> status = StatPath(path);
  if (!status) throw std::runtime_error(path + " does not exist or cannot be read");
  // Refused before the open below, because opening a named pipe would wait until something writes
  // to it.
  if (!status->is_regular) throw std::runtime_error(path + " is not a file, so not " + what);
  if (static_cast<uint64_t>(status->size) > limit) {
    throw std::runtime_error(path + " is too large for " + what + " (more than " +
                             std::to_string(limit / 1024) + " kB)");
  }
  std::ifstream in(path, std::ios::binary);
  std::string content;
  // Read one byte past the limit: a file that grew meanwhile is refused too.
  content.resize(limit + 1);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // A file shorter than the buffer sets eof and fail together, which is the normal end. Fail
  // without eof is an error, and that includes a file that did not open.
  if (in.bad() || (!in && !in.eof())) throw std::runtime_error("cannot read " + path);
  content.resize(static_cast<size_t>(in.gcount()));
  if (content.size() > limit) {
    throw std::runtime_error(path + " is too large for " + what);
  }
  return content;
}

}  // namespace quorvex
