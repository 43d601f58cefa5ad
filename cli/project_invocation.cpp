/*
 * Gives the project commands their shared steps: opening the project, checking its protected
 * pages, reading a password and testing or resolving typed text. A password comes from the file
 * option, a hidden prompt or the input stream, in that order of preference, and one that is not
 * empty then passes the same rule check. Failures leave as exceptions.
 */
#include "cli/project_invocation.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "cli/password_file.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/interrupt_watch.h"
#include "platform/terminal_echo.h"
#include "project/password_rules.h"

namespace quorvex {

void ProjectInvocation::OpenProject() const {
  if (!FileExists(Project())) throw FileError("Cannot open " + Project() + ": no such file");
  files.Open(Project());
}

void ProjectInvocation::CheckProtectedPages() const {
  // Compares only the counts: 3 pages with 2 passwords throw, 3 with 3 pass whatever the lines
  // hold.
  if (model.PagesForPasswords.Count() != model.PagePasswords.Count()) {
    throw std::runtime_error("The protected pages of " + Project() +
                             " do not pair up with their passwords");
  }
}

namespace {

// One line typed at the terminal after `prompt`, not shown. Ctrl-C (under
// the command's InterruptWatch) ends the wait with the terminal showing what
// is typed again.
std::string AskHidden(const char* prompt) {
  const StandardInputEchoOff no_echo;
  std::cerr << prompt << std::flush;
  std::string line;
  std::getline(std::cin, line);
  // The Enter key was not echoed either, so the line break is written here.
  std::cerr << "\n";
  // Checked before the line is used, so that input cut short by Ctrl-C is not taken for a
  // password.
  if (InterruptWatch::Requested()) throw std::runtime_error("Interrupted; nothing was changed");
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

// A new password asked for twice at the terminal; throws when the two differ.
std::string AskNewPassword() {
  const std::string password = AskHidden("New password: ");
  if (password.empty()) return password;
  if (AskHidden("Repeat the password: ") != password) {
    throw std::runtime_error("The two passwords typed differ; nothing was changed");
  }
  return password;
}

}  // namespace

std::string ProjectInvocation::ReadPassword() const {
  std::string password;
  if (const auto path = arguments.Value("password-file")) {
    password = ReadPasswordFile(*path);
  } else if (&in == &std::cin && isatty(STDIN_FILENO)) {
    password = AskNewPassword();
  } else {
    // At the end of input this leaves the password empty, which the callers turn into their own
    // error.
    std::getline(in, password);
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
  // The length 3 keeps the NUL in the set; without it the view would end before that character.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace quorvex
