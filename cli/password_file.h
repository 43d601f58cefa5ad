#pragma once

#include <string>

namespace quorvex {

// The password held in the first line of `path`, without its line end ("\n"
// or "\r\n"). Throws FileError when the file cannot be read, and
// std::runtime_error when that line is empty. Messages never show the password.
std::string ReadPasswordFile(const std::string& path);

}  // namespace quorvex
