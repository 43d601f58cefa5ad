/*
 * Tests run in a fixed order and the first that applies gives the reason, so a lone line feed is
 * reported as blanks, not as a line break.
 */
#include "project/password_rules.h"

namespace quorvex {

std::optional<std::string> PasswordProblem(std::string_view password) {
  if (password.empty()) return "A password cannot be empty.";
  if (password.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return "A password cannot be made only of blanks.";
  }
  if (password.find_first_of("\r\n") != std::string_view::npos) {
    return "A password cannot hold a line break.";
  }
  if (password.find('\0') != std::string_view::npos) return "A password cannot hold a NUL byte.";
  // Counts bytes, not characters: 1024 pass, 1025 are refused.
  if (password.size() > kMaxPasswordBytes) {
    return "A password can be at most " + std::to_string(kMaxPasswordBytes) + " bytes long.";
  }
  return std::nullopt;
}

}  // namespace quorvex
