/*
 * Draws random numbers until mkdir creates a directory of that name, and removes the whole tree in
 * the destructor.
 */
#include "platform/work_dir.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace quorvex {
namespace {

uint32_t RandomNumber() {
  std::array<uint8_t, sizeof(uint32_t)> bytes{};
  FillRandom(bytes);
  uint32_t number = 0;
  std::memcpy(&number, bytes.data(), sizeof number);
  return number;
}

}  // namespace

WorkDir::WorkDir() {
  const std::string temporary = TemporaryDirectory();
  for (;;) {
    const std::string path = temporary + std::to_string(RandomNumber());
    // mkdir tests and creates in one step, so a name that is already taken gives EEXIST and leads
    // to another draw.
    if (mkdir(path.c_str(), 0700) == 0) {
      path_ = path + "/";
      return;
    }
    // Copied at once, as building the message may change errno.
    const int error = errno;
    if (error != EEXIST) {
      throw FileError("Cannot create " + path + ": " + std::generic_category().message(error));
    }
  }
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvex
