#include "cli/project_invocation.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "cli/password_file.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/terminal_echo.h"
#include "project/password_rules.h"

namespace quorvex {

void ProjectInvocation::OpenProject() const {
  if (!FileExists(Project())) throw FileError("Cannot open " + Project() + ": no such file");
  files.Open(Project());
}

void ProjectInvocation::CheckProtectedPages() const {
  if (model.PagesForPasswords.Count() != model.PagePasswords.Count()) {
    throw std::runtime_error("The protected pages of " + Project() +
                             " do not pair up with their passwords");
  }
}

std::string ProjectInvocation::ReadPassword() const {
  std::string password;
  if (const auto path = arguments.Value("password-file")) {
    password = ReadPasswordFile(*path);
  } else {
    // Typed at a terminal, the password is not shown.
    std::optional<StandardInputEchoOff> no_echo;
    if (&in == &std::cin) no_echo.emplace();
    if (no_echo && no_echo->Active()) std::cerr << "Password: " << std::flush;
    std::getline(in, password);
    if (no_echo && no_echo->Active()) std::cerr << "\n";
    if (password.ends_with('\r')) password.pop_back();
  }
  if (password.empty()) return password;
  if (const auto problem = PasswordProblem(password)) throw std::runtime_error(*problem);
  return password;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  return std::filesystem::absolute(path).lexically_normal().string();
}

bool IsOneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace quorvex
