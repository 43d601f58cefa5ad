#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// The whole content of the file `path`, which must be a regular file of at
// most `limit` bytes; throws std::runtime_error naming the file (and `what`
// it should be, e.g. "an icon file") when it is missing, not a file, larger
// or unreadable.
std::string ReadSmallFile(const std::string& path, size_t limit, const std::string& what);

}  // namespace quorvex
