#include "cli/password_file.h"

#include <array>
#include <stdexcept>

#include "platform/file_stream.h"

namespace quorvex {

std::string ReadPasswordFile(const std::string& path) {
  FileStream file(path, FileStream::Mode::kRead);
  std::string line;
  std::array<char, 256> block{};
  for (size_t n; (n = file.Read(block.data(), block.size())) > 0;) {
    const std::string_view text(block.data(), n);
    const size_t end = text.find('\n');
    line.append(text.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  if (line.ends_with('\r')) line.pop_back();
  if (line.empty()) throw std::runtime_error("No password in the first line of " + path);
  return line;
}

}  // namespace quorvex
