#pragma once

#include <stdexcept>

namespace quorvex::setup {

// A failure that stops an installation; its message is one line for the
// person installing, and nothing of the installation is left behind.
class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The installation password given does not open the package.
class WrongPasswordError : public InstallError {
 public:
  using InstallError::InstallError;
};

}  // namespace quorvex::setup
