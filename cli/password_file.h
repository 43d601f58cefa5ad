#pragma once

#include <cstddef>
#include <string>

namespace quorvex {

// The longest first line, without its line end, that a password file may have.
inline constexpr size_t kMaxPasswordLineBytes = 4096;

// The password held in the first line of `path`, without its line end ("\n"
// or "\r\n"). `path` may be any readable file but a directory: a regular file,
// a pipe (a FIFO, "<(...)" of the shell, /dev/stdin) or a device. Reads at most
// the first line, and no more than kMaxPasswordLineBytes and its line end, so
// a pipe keeps what follows the line. Throws FileError when the file cannot be
// opened or read, and std::runtime_error when that line is empty or longer.
// Messages never show the password.
std::string ReadPasswordFile(const std::string& path);

}  // namespace quorvex
